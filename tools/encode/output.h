// Output forms of the encode command: the encoder's groups (8 bytes, blocks
// A to D most significant byte first) written as hex log lines or as block
// records or ASCII bits. A new form (MPX samples) is one more GroupWriter.
#ifndef ZELRDS_TOOLS_ENCODE_OUTPUT_H
#define ZELRDS_TOOLS_ENCODE_OUTPUT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zel::tool {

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

// Appends one group in a text or record form to a buffer of the caller's;
// the encode command and the live loop write through the same formatters.
using GroupFormatter = void (*)(const uint8_t *group, std::string *out);
// The same with a state of its own (the MPX signal, mpx_output.h).
using GroupAppender = std::function<void(const uint8_t *group, std::string *out)>;

// The formatter of "hex" (the lines decode reads), "blocks" (3-byte block
// records, the third block C' in version B) or "bits" (ASCII 0/1,
// bits_output.cpp); nullptr for any other form.
GroupFormatter group_formatter(const std::string &form);
void append_bit_line(const uint8_t *group, std::string *out);

// A buffered writer of one of the forms group_formatter knows.
std::unique_ptr<GroupWriter> make_group_writer(const std::string &form);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_ENCODE_OUTPUT_H
