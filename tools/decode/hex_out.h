// `zelrds decode --output hex`: the groups as the decoder receives them, one
// a line in the hex form of RDS Spy and redsea (hex_log/hex_log.h): four
// blocks, "----" for a block not received or not usable (error level 3,
// uncorrectable), so that any input (hex, bits, block records, MPX) comes
// out as a group log that redsea and the hex reader read back.
#ifndef ZELRDS_TOOLS_DECODE_HEX_OUT_H
#define ZELRDS_TOOLS_DECODE_HEX_OUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "hex_log/hex_log.h"

namespace zel::tool {

class HexGroupWriter {
 public:
  explicit HexGroupWriter(std::string &out) : out_(out) {}

  // One group slot of a log (a line): its records, one line unless no
  // block of it is usable.
  void slot(const uint8_t *records, std::size_t n);
  // Records of a stream that shows no group slots (bits, MPX, block
  // records): a group begins at a block A, and at any block that does not
  // come later in the group than the one before it.
  void stream(const uint8_t *records, std::size_t n);
  // Ends the stream: the group begun is written. Groups of which no block
  // is usable are never written.
  void finish();

 private:
  void take(const uint8_t *record);
  void emit();

  std::string &out_;
  HexGroup group_;
  int last_place_ = -1;  // the place (0 A .. 3 D) of the last block taken; -1: none
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_DECODE_HEX_OUT_H
