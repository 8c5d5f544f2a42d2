#include "common/block_records.h"

#include "decoder/bits.h"

namespace zel::tool {

std::size_t group_records(const uint16_t blk[4], const bool present[4], const uint8_t level[4], uint8_t *out) {
  // Block B: GGGG V ...........: V the version (1 = B).
  return group_records(blk, present, level, present[1] && zel::get_bool(blk[1], 11), out);
}

std::size_t group_records(const uint16_t blk[4], const bool present[4], const uint8_t level[4], bool version_b,
                          uint8_t *out) {
  const uint8_t ids[4] = {ZEL_RDS_BLK_A, ZEL_RDS_BLK_B,
                          static_cast<uint8_t>(version_b ? ZEL_RDS_BLK_CP : ZEL_RDS_BLK_C), ZEL_RDS_BLK_D};
  std::size_t k = 0;
  for (int b = 0; b < 4; ++b) {
    if (!present[b]) continue;
    out[k++] = static_cast<uint8_t>(ids[b] | ((level[b] << ZEL_RDS_ERR_SHIFT) & ZEL_RDS_ERR_MASK));
    out[k++] = static_cast<uint8_t>(blk[b] >> 8);
    out[k++] = static_cast<uint8_t>(blk[b] & 0xFF);
  }
  return k;
}

void count_records(Stats &st, const uint8_t *p, std::size_t n) {
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES) {
    const uint8_t id = p[i] & ZEL_RDS_BLK_ID_MASK;
    const unsigned level = (p[i] & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT;
    ++st.blocks;
    ++st.levels[level];
    // Group type from block B as the library reads it: error-free only.
    if (id == ZEL_RDS_BLK_B && level == 0) ++st.group_types[zel::get_bits<5>(p[i + 1], 3)];
  }
}

bool GroupAssembler::take(const uint8_t *rec) {
  static const uint8_t kNext[4] = {ZEL_RDS_BLK_A, ZEL_RDS_BLK_B, ZEL_RDS_BLK_C, ZEL_RDS_BLK_D};
  const uint8_t id = rec[0] & ZEL_RDS_BLK_ID_MASK;
  if (id == ZEL_RDS_BLK_A) {
    pos_ = 0;
  } else if (pos_ >= 1 && pos_ <= 3 && (id == kNext[pos_] || (pos_ == 2 && id == ZEL_RDS_BLK_CP))) {
    // In sequence.
  } else {
    pos_ = -1;
    return false;
  }
  blk_[pos_] = zel::block_value(rec);
  level_[pos_] = static_cast<uint8_t>((rec[0] & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT);
  if (pos_ == 3) {
    pos_ = -1;
    return true;
  }
  ++pos_;
  return false;
}

}  // namespace zel::tool
