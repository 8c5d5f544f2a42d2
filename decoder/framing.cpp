// Block stream framing: 3-byte block records {status, MSB, LSB} are framed
// into groups by the block identity of their status bytes alone. A group is
// a block A followed by exactly three records before the next block A or the
// end of the buffer; an incomplete group at the end of a buffer is carried
// over (at most 24 bytes) and joined with the records that begin the next.
#include <cstring>

#include "fields.h"
#include "decoder.h"

namespace {

constexpr uint16_t kRecord = ZEL_RDS_RECORD_BYTES;
constexpr uint16_t kGroup = ZEL_RDS_GROUP_BYTES;
// The joined carry-over may grow to 23 bytes, not 24: a join that would
// fill the buffer drops the carry-over instead.
constexpr unsigned kMaxJoined = 23;

bool is_block_a(uint8_t status) { return zel_rds_rec_id(status) == ZEL_RDS_BLK_A; }

void drop_carry_over(zel_rds_ctrl *cb) {
  cb->part_len = 0;
  std::memset(cb->part_grp, 0, sizeof cb->part_grp);
}

// Offset of the first block-A record among the whole records below len, or
// len when there is none.
// True when a whole group stands at p: a block A, three other records, then
// a block A or the end of the buffer. This is the group that
// zel_fm_get_a_group would find at p, and nearly every group of a clean
// stream, so the search is spared.
bool group_at(const uint8_t *p, uint16_t remaining) {
  if (remaining < kGroup || !is_block_a(p[0])) return false;
  for (uint16_t off = kRecord; off < kGroup; off = static_cast<uint16_t>(off + kRecord)) {
    if (is_block_a(p[off])) return false;
  }
  return remaining < kGroup + kRecord || is_block_a(p[kGroup]);
}

uint16_t first_block_a(const uint8_t *p, uint16_t len) {
  for (uint16_t off = 0; off + kRecord <= len; off = static_cast<uint16_t>(off + kRecord)) {
    if (is_block_a(p[off])) return off;
  }
  return len;
}

}  // namespace

extern "C" {

void zel_rds_reset_framing(zel_rds_ctrl *cb) {
  cb->decode_status = ZEL_RDS_OK;
  drop_carry_over(cb);
}

uint8_t zel_rds_blk_quality(uint8_t id, uint8_t status, uint8_t max_level) {
  return zel::dec::block_ok(id, status, max_level);
}

uint8_t zel_fm_get_group_type(zel_rds_ctrl * /*cb*/, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_B, zel::dec::status_of(group, zel::dec::kBlockB), 0))
    return 0;
  return zel_rds_group_type_code(zel_rds_rec_group_type(group + zel::dec::kBlockB));
}

uint8_t zel_fm_get_a_group(zel_rds_ctrl *cb, uint8_t **cursor, uint16_t *remaining) {
  if (*remaining == 0) return 0;
  uint8_t *p = *cursor;
  // Only whole records are looked at; a partial record at the end is no block.
  uint16_t rem = static_cast<uint16_t>(*remaining - *remaining % kRecord);
  while (rem >= kRecord && !is_block_a(p[0])) {
    p += kRecord;
    rem = static_cast<uint16_t>(rem - kRecord);
  }
  while (rem >= kRecord) {
    uint16_t run = kRecord;
    while (run + kRecord <= rem && !is_block_a(p[run])) run = static_cast<uint16_t>(run + kRecord);
    if (run == kGroup) {
      *remaining = static_cast<uint16_t>(*remaining - (p - *cursor));
      *cursor = p;
      return 1;
    }
    if (run < rem) {  // the run ends at another block A: a block lost or repeated
      p += run;
      rem = static_cast<uint16_t>(rem - run);
      continue;
    }
    // The run reaches the end of the buffer: carry it over. A run longer
    // than the carry-over buffer can never be joined into a group, so it is
    // dropped instead of cut.
    if (cb->part_len + run <= ZEL_RDS_PART_BYTES) {
      std::memcpy(cb->part_grp + cb->part_len, p, run);
      cb->part_len = static_cast<uint8_t>(cb->part_len + run);
    } else {
      drop_carry_over(cb);
    }
    break;
  }
  *cursor = nullptr;
  *remaining = 0;
  return 0;
}

uint8_t ZEL_FmRDSDecode(uint8_t app_id, uint8_t *data, uint16_t len) {
  zel_rds_ctrl *cb = &zel_rds_cb;
  if (app_id != cb->app_id || cb->suspended != 0 || cb->busy != 0) return ZEL_RDS_CALL_REFUSED;
  cb->decode_status = ZEL_RDS_OK;
  len = static_cast<uint16_t>(len - len % kRecord);  // trailing bytes form no record
  if (len == 0) return cb->decode_status;
  cb->busy = 1;

  uint8_t *rest = data;
  uint16_t left = len;
  const uint8_t *group = nullptr;
  bool from_carry_over = false;

  if (cb->part_len != 0 && data != nullptr) {
    const uint16_t off = first_block_a(data, len);
    if (off != 0 && cb->part_len + off <= kMaxJoined) {
      std::memcpy(cb->part_grp + cb->part_len, data, off);
      cb->part_len = static_cast<uint8_t>(cb->part_len + off);
      rest = off < len ? data + off : nullptr;
      left = static_cast<uint16_t>(len - off);
      const uint16_t q = first_block_a(cb->part_grp, cb->part_len);
      if (q < cb->part_len && cb->part_len - q >= kGroup) {
        group = cb->part_grp + q;
        from_carry_over = true;
      }
    }
  }

  uint8_t *cursor = rest;
  uint16_t remaining = left;
  if (group == nullptr) {
    if (cb->part_len != 0 && rest != nullptr) drop_carry_over(cb);
    if (rest != nullptr && zel_fm_get_a_group(cb, &cursor, &remaining)) group = cursor;
  }

  while (group != nullptr) {
    zel_rds_dispatch_grp(cb, group);
    if (from_carry_over) {
      drop_carry_over(cb);
      from_carry_over = false;
      if (rest == nullptr) break;
      cursor = rest;
      remaining = left;
    } else {
      cursor += kGroup;
      remaining = static_cast<uint16_t>(remaining - kGroup);
    }
    if (group_at(cursor, remaining)) {
      group = cursor;
    } else {
      group = zel_fm_get_a_group(cb, &cursor, &remaining) ? cursor : nullptr;
    }
  }

  cb->busy = 0;
  return cb->decode_status;
}

}  // extern "C"
