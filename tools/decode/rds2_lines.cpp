#include "decode/rds2_lines.h"

#include "common/block_records.h"
#include "common/json_out.h"
#include "zel_rds.h"

namespace zel::tool {

namespace {}  // namespace

void Rds2Lines::records(uint8_t stream, const uint8_t *records, std::size_t n, std::string &out) {
  if (stream < 1 || stream > 3) return;
  std::vector<uint8_t> &g = open_[stream - 1];
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES) {
    const int slot = block_place(records[i]);
    // A block that does not follow the last one starts the next group.
    const int last = g.empty() ? -1 : block_place(g[g.size() - ZEL_RDS_RECORD_BYTES]);
    if (!g.empty() && slot <= last) write(stream, out);
    g.insert(g.end(), records + i, records + i + ZEL_RDS_RECORD_BYTES);
  }
}

void Rds2Lines::finish(std::string &out) {
  for (uint8_t s = 1; s <= 3; ++s)
    if (!open_[s - 1].empty()) write(s, out);
}

void Rds2Lines::write(uint8_t stream, std::string &out) {
  std::vector<uint8_t> &g = open_[stream - 1];
  bool have[4] = {false, false, false, false};
  uint16_t blk[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= g.size(); i += ZEL_RDS_RECORD_BYTES) {
    const int slot = block_place(g[i]);
    // Uncorrectable blocks count as not received.
    if (slot < 0 || (g[i] & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT == 3) continue;
    have[slot] = true;
    blk[slot] = static_cast<uint16_t>(g[i + 1] << 8 | g[i + 2]);
  }
  g.clear();
  JsonOut j(out);
  j.begin_object().kv("stream", static_cast<long long>(stream)).begin_array("blocks");
  for (int b = 0; b < 4; ++b) {
    if (!have[b]) {
      j.null();
      continue;
    }
    j.hex16(blk[b]);
  }
  j.end_array().end_object().newline();
}

}  // namespace zel::tool
