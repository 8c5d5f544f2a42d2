// RadioText (groups 2A, 2B): up to 64 characters, four per 2A group (blocks
// C and D) or two per 2B group (block D), in 16 segments. One buffer serves
// both versions; a per-pair memory of error levels keeps a worse reception
// from overwriting a better one. Every group that stores a pair reports the
// whole buffer.
#include <cstring>

#include "bits.h"
#include "decoder.h"

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;  // ends a text shorter than the buffer
constexpr uint8_t kAbFlag = 0x10;           // block B bit 4, held as it stands
constexpr uint8_t kNothingReceived = 0xFF;  // error-level entry after a clear
constexpr uint32_t kRtComplete = 0xFFFFFFFFu;
constexpr unsigned kSegments = 16;
constexpr unsigned kHighHalf = 16;  // block D bits of a 2A text start here
constexpr uint8_t kGroup2A = 0x2A;
constexpr uint8_t kGroup2B = 0x2B;

// Comparison types of zel_rds_cmp_blk_quality.
constexpr uint8_t kTypeBlockC2A = 1;
constexpr uint8_t kTypeBlockD2A = 2;
constexpr uint8_t kTypeBlockD2B = 3;

// Block B, groups 2A/2B: GGGG V T PPPPP AB C3 C2 C1 C0
uint8_t ab_flag(const uint8_t *group) {
  return static_cast<uint8_t>(zel::lsb_of(group, zel::kBlockB) & kAbFlag);
}
unsigned rt_segment(const uint8_t *group) {
  return zel::get_bits<4>(zel::lsb_of(group, zel::kBlockB), 0);
}

uint8_t error_level(const uint8_t *block) {
  return static_cast<uint8_t>(zel::get_bits<2>(block[0], ZEL_RDS_ERR_SHIFT));
}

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

// Block C of a 2A group: characters 4s, 4s+1. Returns true when stored.
bool read_block_c(zel_rds_ctrl *cb, const uint8_t *group, unsigned seg) {
  const uint8_t *rec = group + zel::kBlockC;
  if (!zel_rds_blk_quality(ZEL_RDS_BLK_C, rec[0], 1)) return false;
  const uint8_t *pair = rec + 1;
  // Only the first two characters of a text may designate a code table.
  if (seg == 0 && zel_rds_chk_code_table(cb, pair) != ZEL_RDS_NO_CODE_TABLE) return false;
  if (zel_rds_cmp_blk_quality(rec, cb, static_cast<uint8_t>(seg), kTypeBlockC2A) == 0) {
    return false;
  }
  uint32_t bits = 1u << seg;
  // A return here ends the text: block D of this segment and every later
  // segment count as received.
  if (has_return(pair)) bits |= segments_from(seg) | (segments_from(seg) << kHighHalf);
  cb->rt_seg_mask |= bits;
  store_pair(cb, 4u * seg, pair);
  return true;
}

// Block D of a 2A group: characters 4s+2, 4s+3. Returns true when stored.
bool read_block_d(zel_rds_ctrl *cb, const uint8_t *group, unsigned seg) {
  const uint8_t *rec = group + zel::kBlockD;
  if (!zel_rds_blk_quality(ZEL_RDS_BLK_D, rec[0], 1)) return false;
  if (zel_rds_cmp_blk_quality(rec, cb, static_cast<uint8_t>(seg), kTypeBlockD2A) == 0) {
    return false;
  }
  const uint8_t *pair = rec + 1;
  uint32_t bits = 1u << (kHighHalf + seg);
  if (has_return(pair)) bits |= segments_from(seg + 1) | (segments_from(seg) << kHighHalf);
  cb->rt_seg_mask |= bits;
  store_pair(cb, 4u * seg + 2u, pair);
  return true;
}

// Block D of a 2B group: characters 2s, 2s+1, marked in both halves.
bool read_version_b(zel_rds_ctrl *cb, const uint8_t *group, unsigned seg) {
  const uint8_t *rec = group + zel::kBlockD;
  if (!zel_rds_blk_quality(ZEL_RDS_BLK_D, rec[0], 1)) return false;
  const uint8_t *pair = rec + 1;
  if (seg == 0 && zel_rds_chk_code_table(cb, pair) != ZEL_RDS_NO_CODE_TABLE) return false;
  if (zel_rds_cmp_blk_quality(rec, cb, static_cast<uint8_t>(seg), kTypeBlockD2B) == 0) {
    return false;
  }
  uint32_t low = 1u << seg;
  if (has_return(pair)) low |= segments_from(seg + 1);
  cb->rt_seg_mask |= low | (low << kHighHalf);
  store_pair(cb, 2u * seg, pair);
  return true;
}

}  // namespace

extern "C" {

uint8_t zel_rds_cmp_blk_quality(const uint8_t *block, zel_rds_ctrl *cb, uint8_t index,
                                uint8_t type) {
  // Outside the three block kinds and 16 segments there is no entry to judge by.
  if (index >= kSegments || type < kTypeBlockC2A || type > kTypeBlockD2B) return 0;
  unsigned k = index;  // entry k guards characters 2k and 2k+1
  if (type == kTypeBlockC2A) k = 2u * index;
  if (type == kTypeBlockD2A) k = 2u * index + 1u;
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
    const bool c = read_block_c(cb, group, seg);
    const bool d = read_block_d(cb, group, seg);  // judged whatever became of block C
    stored = c || d;
  } else {
    stored = read_version_b(cb, group, seg);
  }
  if (!stored) return;
  zel_rds_rt_evt evt{cb->rt_text, grp_type, static_cast<uint8_t>(cb->rt_seg_mask == kRtComplete)};
  zel_rds_raise(cb, ZEL_RDS_EVT_RT, &evt);
}

}  // extern "C"
