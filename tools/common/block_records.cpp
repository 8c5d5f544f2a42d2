#include "common/block_records.h"

#include "zel_rds_fields.h"

namespace zel::tool {

std::size_t group_records(const uint16_t blk[4], const bool present[4], const uint8_t level[4],
                          uint8_t *out) {
  return group_records(blk, present, level, present[1] && zel_rds_b_version_b(blk[1]) != 0, out);
}

std::size_t group_records(const uint16_t blk[4], const bool present[4], const uint8_t level[4],
                          bool version_b, uint8_t *out) {
  const uint8_t ids[4] = {ZEL_RDS_BLK_A, ZEL_RDS_BLK_B, zel_rds_third_block_id(version_b),
                          ZEL_RDS_BLK_D};
  std::size_t k = 0;
  for (int b = 0; b < 4; ++b) {
    if (!present[b]) continue;
    out[k++] = zel_rds_rec_status(ids[b], level[b]);
    out[k++] = static_cast<uint8_t>(blk[b] >> 8);
    out[k++] = static_cast<uint8_t>(blk[b] & 0xFF);
  }
  return k;
}

void count_records(Stats &st, const uint8_t *p, std::size_t n) {
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES) {
    const uint8_t id = zel_rds_rec_id(p[i]);
    const unsigned level = zel_rds_rec_level(p[i]);
    ++st.blocks;
    ++st.levels[level];
    // Group type from block B as the library reads it: error-free only.
    if (id == ZEL_RDS_BLK_B && level == 0)
      ++st.group_types[zel_rds_b_type_index(zel_rds_rec_value(p + i))];
  }
}

bool GroupAssembler::take(const uint8_t *rec) {
  static const uint8_t kNext[4] = {ZEL_RDS_BLK_A, ZEL_RDS_BLK_B, ZEL_RDS_BLK_C, ZEL_RDS_BLK_D};
  const uint8_t id = zel_rds_rec_id(rec[0]);
  if (id == ZEL_RDS_BLK_A) {
    pos_ = 0;
  } else if (pos_ >= 1 && pos_ <= 3 && (id == kNext[pos_] || (pos_ == 2 && id == ZEL_RDS_BLK_CP))) {
    // In sequence.
  } else {
    pos_ = -1;
    return false;
  }
  blk_[pos_] = zel_rds_rec_value(rec);
  level_[pos_] = zel_rds_rec_level(rec[0]);
  if (pos_ == 3) {
    pos_ = -1;
    return true;
  }
  ++pos_;
  return false;
}

}  // namespace zel::tool
