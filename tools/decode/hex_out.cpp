#include "decode/hex_out.h"

#include "common/block_records.h"
#include "zel_rds.h"

namespace zel::tool {
namespace {

constexpr uint8_t kUncorrectable = 3;

}  // namespace

void HexGroupWriter::take(const uint8_t *record) {
  const int place = block_place(record[0]);
  if (place < 0) return;
  if (place <= last_place_) emit();
  last_place_ = place;
  const auto level = static_cast<uint8_t>((record[0] & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT);
  group_.present[place] = level != kUncorrectable;
  group_.blk[place] = static_cast<uint16_t>(record[1] << 8 | record[2]);
}

void HexGroupWriter::emit() {
  // A group of which nothing is usable is no line (as redsea writes).
  const bool any = group_.present[0] || group_.present[1] || group_.present[2] || group_.present[3];
  if (any) append_hex_line(group_.blk, group_.present, &out_);
  // Every block of the next group starts as not received.
  group_ = HexGroup();
  last_place_ = -1;
}

void HexGroupWriter::slot(const uint8_t *records, std::size_t n) {
  // A line's records are its blocks in order: one group.
  emit();
  stream(records, n);
  emit();
}

void HexGroupWriter::stream(const uint8_t *records, std::size_t n) {
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES)
    take(records + i);
}

void HexGroupWriter::finish() { emit(); }

}  // namespace zel::tool
