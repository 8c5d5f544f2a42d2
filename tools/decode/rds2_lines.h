// JSON Lines of the RDS2 streams 1-3 (decode --input mpx at 160 kHz or
// more): each stream's groups as they were received, one line a group,
// {"stream":N,"blocks":["0xD311","0x2409",null,"0x2020"]} (null: a block not
// received). They are not decoded: stream 0 alone goes to the decoder,
// whose state is one per process, and the streams' groups are mostly the
// file transfer's data rather than groups of stream 0's kinds.
#ifndef ZELRDS_TOOLS_DECODE_RDS2_LINES_H
#define ZELRDS_TOOLS_DECODE_RDS2_LINES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::tool {

class Rds2Lines {
 public:
  // Records of stream (1-3); each group whose next group began is written.
  void records(uint8_t stream, const uint8_t *records, std::size_t n, std::string &out);
  // The groups still open, written; a new input starts afresh.
  void finish(std::string &out);

 private:
  void write(uint8_t stream, std::string &out);
  std::vector<uint8_t> open_[3];
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_DECODE_RDS2_LINES_H
