#include "encode/output.h"

#include <cstdio>

#include "common/block_records.h"
#include "common/cli.h"
#include "hex_log/hex_log.h"

namespace zel::tool {
namespace {

constexpr std::size_t kFlushBytes = 1u << 16;

class FormWriter : public BufferedWriter {
 public:
  explicit FormWriter(GroupFormatter format) : format_(format) {}
  bool write(const uint8_t *p) override {
    format_(p, &out_);
    return flushed();
  }

 private:
  GroupFormatter format_;
};

void append_block_records(const uint8_t *p, std::string *out) {
  uint16_t blk[4];
  for (int b = 0; b < 4; ++b) blk[b] = static_cast<uint16_t>(p[2 * b] << 8 | p[2 * b + 1]);
  const bool present[4] = {true, true, true, true};
  const uint8_t level[4] = {0, 0, 0, 0};
  uint8_t rec[ZEL_RDS_GROUP_BYTES];
  const std::size_t n = group_records(blk, present, level, rec);
  out->append(reinterpret_cast<const char *>(rec), n);
}

struct NamedForm {
  const char *name;
  GroupFormatter format;
};
// "hex": the hex log writer shared with the tests and benchmarks.
const NamedForm kForms[] = {
    {"hex", append_hex_line}, {"blocks", append_block_records}, {"bits", append_bit_line}};

}  // namespace

BufferedWriter::BufferedWriter() { out_.reserve(kFlushBytes + 256); }

bool BufferedWriter::finish() {
  if (ok_) ok_ = write_stdout(out_);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) ok_ = false;
  return ok_;
}

bool BufferedWriter::flushed() {
  if (ok_ && out_.size() >= kFlushBytes) ok_ = write_stdout(out_);
  return ok_;
}

GroupFormatter group_formatter(const std::string &form) {
  for (const NamedForm &f : kForms) {
    if (form == f.name) return f.format;
  }
  return nullptr;
}

std::unique_ptr<GroupWriter> make_group_writer(const std::string &form) {
  const GroupFormatter format = group_formatter(form);
  return std::make_unique<FormWriter>(format != nullptr ? format : group_formatter("hex"));
}

}  // namespace zel::tool
