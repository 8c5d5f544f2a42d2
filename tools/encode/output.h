// Output forms of the encode command: the encoder's groups (8 bytes, blocks
// A to D most significant byte first) written as hex log lines or as block
// records or ASCII bits. A new form (ASCII bits, MPX samples) is one more GroupWriter.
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

// A writer that gathers its output in a buffer written to standard output
// in large pieces.
class BufferedWriter : public GroupWriter {
 public:
  BufferedWriter();
  bool finish() override;

 protected:
  // Writes the buffer once it is large; false once writing failed.
  bool flushed();
  std::string out_;
  bool ok_ = true;
};

// "hex" (the lines decode reads), "blocks" (3-byte block records) or "bits"
// (ASCII 0/1, bits_output.cpp).
std::unique_ptr<GroupWriter> make_group_writer(const std::string &form);
std::unique_ptr<GroupWriter> make_bit_line_writer();

// Appends one group to a buffer of the caller's: a hex line, or its block
// records when blocks (the third block C' in version B).
void append_group(bool blocks, const uint8_t *group, std::string *out);

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_ENCODE_OUTPUT_H
