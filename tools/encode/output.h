// Output forms of the encode command: the encoder's groups (8 bytes, blocks
// A to D most significant byte first) written as hex log lines or as block
// records. A new form (ASCII bits, MPX samples) is one more GroupWriter.
#ifndef ZELRDS_TOOLS_ENCODE_OUTPUT_H
#define ZELRDS_TOOLS_ENCODE_OUTPUT_H

#include <cstdint>
#include <memory>
#include <string>

namespace zelcli {

class GroupWriter {
 public:
  virtual ~GroupWriter() = default;
  // One group; false once the output cannot be written.
  virtual bool write(const uint8_t *group) = 0;
  // Everything still buffered; false when that fails.
  virtual bool finish() = 0;
};

// "hex" (the lines decode reads) or "blocks" (3-byte block records).
std::unique_ptr<GroupWriter> make_group_writer(const std::string &form);

// Appends one group to a buffer of the caller's: a hex line, or its block
// records when blocks (the third block C' in version B).
void append_group(bool blocks, const uint8_t *group, std::string *out);

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_ENCODE_OUTPUT_H
