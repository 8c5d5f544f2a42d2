// RadioText (groups 2A, 2B): up to 64 characters, four per 2A group (blocks
// C and D) or two per 2B group (block D), in 16 segments. One buffer serves
// both versions; a per-pair memory of error levels keeps a worse reception
// from overwriting a better one. Every group that stores a pair reports the
// whole buffer.
#include <cstddef>
#include <cstring>

#include "fields.h"
#include "decoder.h"

namespace {

constexpr uint8_t kCarriageReturn = ZEL_RDS_CR;  // ends a text shorter than the buffer
constexpr uint8_t kAbFlag = ZEL_RDS_RT_AB;       // block B bit 4, held as it stands
constexpr uint8_t kNothingReceived = 0xFF;       // error-level entry after a clear
constexpr uint32_t kRtComplete = 0xFFFFFFFFu;
constexpr unsigned kSegments = 16;
constexpr unsigned kHighHalf = 16;  // block D bits of a 2A text start here
constexpr uint8_t kGroup2A = 0x2A;
constexpr uint8_t kGroup2B = 0x2B;

// Comparison types of zel_rds_cmp_blk_quality.
constexpr uint8_t kTypeBlockC2A = 1;
constexpr uint8_t kTypeBlockD2A = 2;
constexpr uint8_t kTypeBlockD2B = 3;

// Block B, groups 2A/2B: the text A/B flag (as kAbFlag or 0) and the segment.
uint8_t ab_flag(const uint8_t *group) {
  return zel_rds_b_flag(zel::dec::lsb_of(group, zel::dec::kBlockB)) != 0 ? kAbFlag : 0;
}
unsigned rt_segment(const uint8_t *group) {
  return zel_rds_b_rt_segment(zel::dec::lsb_of(group, zel::dec::kBlockB));
}

uint8_t error_level(const uint8_t *block) { return zel_rds_rec_level(block[0]); }

// Mask bits first..15 of one half; none when first is 16.
uint32_t segments_from(unsigned first) { return (0xFFFFu << first) & 0xFFFFu; }

bool has_return(const uint8_t *pair) {
  return pair[0] == kCarriageReturn || pair[1] == kCarriageReturn;
}

// A carriage return is stored as 0, so that the buffer reads as a string
// ending there.
void store_pair(zel_rds_ctrl *cb, unsigned place, const uint8_t *pair) {
  for (unsigned i = 0; i < 2; ++i) {
    cb->rt_text[place + i] = pair[i] == kCarriageReturn ? 0 : pair[i];
  }
}

// A new text: the flag changed, so nothing of the old one counts.
void clear_text(zel_rds_ctrl *cb, uint8_t ab) {
  cb->rt_ab = ab;
  cb->rt_seg_mask = 0;
  std::memset(cb->rt_text, ' ', ZEL_RDS_RT_LEN);
  std::memset(cb->rt_blk_err, kNothingReceived, sizeof cb->rt_blk_err);
}

// Entry k of the error-level memory that guards a block; the block's
// characters are 2k and 2k+1.
unsigned entry_of(uint8_t type, unsigned seg) {
  if (type == kTypeBlockC2A) return 2u * seg;
  if (type == kTypeBlockD2A) return 2u * seg + 1u;
  return seg;
}

// The parts a taken block marks as received. A carriage return ends the
// text, so every place after it counts as received too.
uint32_t received_bits(uint8_t type, unsigned seg, bool ends_text) {
  const uint32_t later_c = segments_from(seg + 1);          // block C of the later segments
  const uint32_t from_d = segments_from(seg) << kHighHalf;  // block D from this segment on
  if (type == kTypeBlockC2A) {
    return (1u << seg) | (ends_text ? segments_from(seg) | from_d : 0u);
  }
  if (type == kTypeBlockD2A) return (1u << (kHighHalf + seg)) | (ends_text ? later_c | from_d : 0u);
  // A 2B segment stands for both blocks of a 2A segment.
  const uint32_t low = (1u << seg) | (ends_text ? later_c : 0u);
  return low | (low << kHighHalf);
}

// One text block of a group: where it stands and how it is judged.
struct TextBlock {
  std::size_t offset;  // in the group record
  uint8_t id;
  uint8_t type;     // comparison type
  bool opens_text;  // its segment-0 pair may designate a code table
};
constexpr TextBlock kBlockC2A = {zel::dec::kBlockC, ZEL_RDS_BLK_C, kTypeBlockC2A, true};
constexpr TextBlock kBlockD2A = {zel::dec::kBlockD, ZEL_RDS_BLK_D, kTypeBlockD2A, false};
constexpr TextBlock kBlockD2B = {zel::dec::kBlockD, ZEL_RDS_BLK_D, kTypeBlockD2B, true};

// Returns true when the block's pair was stored.
bool read_block(zel_rds_ctrl *cb, const uint8_t *group, unsigned seg, const TextBlock &blk) {
  const uint8_t *rec = group + blk.offset;
  if (!zel::dec::block_ok(blk.id, rec[0], 1)) return false;
  const uint8_t *pair = rec + 1;
  // Only the first two characters of a text may designate a code table; a
  // designator is neither judged nor stored.
  if (blk.opens_text && seg == 0 && zel_rds_chk_code_table(cb, pair) != ZEL_RDS_NO_CODE_TABLE) {
    return false;
  }
  if (zel_rds_cmp_blk_quality(rec, cb, static_cast<uint8_t>(seg), blk.type) == 0) return false;
  cb->rt_seg_mask |= received_bits(blk.type, seg, has_return(pair));
  store_pair(cb, 2u * entry_of(blk.type, seg), pair);
  return true;
}

}  // namespace

extern "C" {

void zel_rds_reset_rt(zel_rds_ctrl *cb) {
  clear_text(cb, 0);
  cb->rt_text[ZEL_RDS_RT_LEN] = 0;
}

uint8_t zel_rds_cmp_blk_quality(const uint8_t *block, zel_rds_ctrl *cb, uint8_t index,
                                uint8_t type) {
  // Outside the three block kinds and 16 segments there is no entry to judge by.
  if (index >= kSegments || type < kTypeBlockC2A || type > kTypeBlockD2B) return 0;
  const unsigned k = entry_of(type, index);
  const unsigned place = 2u * k;
  const uint8_t level = error_level(block);
  uint8_t &entry = cb->rt_blk_err[k];
  const uint8_t take = level <= entry ? 1 : 0;
  uint8_t next = level;
  // The same doubtful pair received twice at the same level is trusted as
  // much as one level better. The comparison is with the pair as received:
  // a carriage return, stored as 0, never matches.
  if (level == entry && level != 0 && block[1] == cb->rt_text[place] &&
      block[2] == cb->rt_text[place + 1]) {
    next = static_cast<uint8_t>(level - 1);
  }
  entry = next;
  return take;
}

void zel_rds_read_rt(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type) {
  if (grp_type != kGroup2A && grp_type != kGroup2B) return;
  const uint8_t ab = ab_flag(group);
  // The flag clears the buffer before any block is judged, so a new text
  // starts clean even when the rest of this group is unusable.
  if (ab != cb->rt_ab) clear_text(cb, ab);
  const unsigned seg = rt_segment(group);
  bool stored = false;
  if (grp_type == kGroup2A) {
    const bool c = read_block(cb, group, seg, kBlockC2A);
    const bool d = read_block(cb, group, seg, kBlockD2A);  // whatever became of block C
    stored = c || d;
  } else {
    stored = read_block(cb, group, seg, kBlockD2B);
  }
  if (!stored) return;
  cb->rt_text[ZEL_RDS_RT_LEN] = 0;  // whatever a host wrote there
  zel_rds_rt_evt evt{};             // zero-initialised: no stack bytes reach the host as padding
  evt.p_text = cb->rt_text;
  evt.grp_type = grp_type;
  evt.complete = static_cast<uint8_t>(cb->rt_seg_mask == kRtComplete);
  zel_rds_raise(cb, ZEL_RDS_EVT_RT, &evt);
}

}  // extern "C"
