// Group 11A: RadioText Plus tags, two per group, taken in turn from the tags
// of the current RadioText (IEC 62106-6).
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::get_bits;
using zel::enc::kRtAbFlag;
using zel::enc::put_bits;
using zel::enc::put_block;

namespace {

constexpr unsigned kSlots = 2;
// The second tag's length field is five bits wide: longer markers are sent
// as the longest it holds.
constexpr uint8_t kSlot1MaxLength = 31;
constexpr unsigned kItemRunning = 1;

// Tag 1: CCCCCC SSSSSS LLLLLL (content type, start, length marker), 18 bits.
uint32_t pack_slot0(const zel_rdse_rtp_tag &t) {
  return put_bits<6>(t.content_type, 12) | put_bits<6>(t.start, 6) | put_bits<6>(t.length, 0);
}

// Tag 2: CCCCCC SSSSSS LLLLL, 17 bits.
uint32_t pack_slot1(const zel_rdse_rtp_tag &t) {
  const uint8_t length = t.length > kSlot1MaxLength ? kSlot1MaxLength : t.length;
  return put_bits<6>(t.content_type, 11) | put_bits<6>(t.start, 5) | put_bits<5>(length, 0);
}

}  // namespace

extern "C" {

// Block B, group 11A: ... T R CCC (item toggle = RadioText A/B, item
// running, content type 1 bits 5..3). Packs the group's two tags first.
void zel_rdse_bits_rtp(uint8_t *, zel_rdse_ctrl *cb) {
  cb->rtp_word[0] = cb->rtp_word[1] = 0;
  const unsigned count = cb->rtp_cnt > ZEL_RDSE_RTP_TAGS ? ZEL_RDSE_RTP_TAGS : cb->rtp_cnt;
  if (count == 0) {
    // No item carries a tag: both tags go out as content type 0 (dummy).
    cb->rtp_pos = 0;
    zel_rdse_upd_feat_mask(cb, ZEL_RDSE_FEAT_RTPLUS);
  }
  for (unsigned slot = 0; slot < kSlots && count != 0; ++slot) {
    if (cb->rtp_pos >= count) cb->rtp_pos = 0;
    const zel_rdse_rtp_tag &t = cb->rtp_tag[cb->rtp_pos];
    cb->rtp_word[slot] = slot == 0 ? pack_slot0(t) : pack_slot1(t);
    cb->rtp_pos = static_cast<uint8_t>((cb->rtp_pos + 1u) % count);
    if (cb->rtp_pos == 0) zel_rdse_upd_feat_mask(cb, ZEL_RDSE_FEAT_RTPLUS);
  }
  cb->blk_b_bits = static_cast<uint8_t>(put_bits<3>(get_bits<3>(cb->rtp_word[0], 15), 0) |
                                        put_bits<1>(kItemRunning, 3) |
                                        put_bits<1>((cb->rt_state & kRtAbFlag) != 0, 4));
}

// Block C: CCC SSSSSS LLLLLL C (tag 1 below its top three bits, then the top
// bit of tag 2's content type).
void zel_rdse_blk_rtp_c(uint8_t *out, zel_rdse_ctrl *cb) {
  put_block(out, put_bits<15>(cb->rtp_word[0], 1) | get_bits<1>(cb->rtp_word[1], 16));
}

// Block D: CCCCC SSSSSS LLLLL (tag 2 below its top bit).
void zel_rdse_blk_rtp_d(uint8_t *out, zel_rdse_ctrl *cb) {
  put_block(out, get_bits<16>(cb->rtp_word[1], 0));
}

}  // extern "C"
