// Group 2A: RadioText in segments of four characters, ending at the segment
// whose last character is CR, with the code-table designator in the first
// transmission after the text is set and every fourth one after it.
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::get_bits;
using zel::enc::kCr;
using zel::enc::kRtAbFlag;
using zel::enc::put_bits;
using zel::enc::put_block;
using zel::enc::put_chars;

namespace {

// rt_state: H . F SSSSS (H block C written, F text A/B, S segment counter).
constexpr uint8_t kSecondBlock = 0x80;
constexpr uint8_t kSegMask = 0x1F;
constexpr uint8_t kLastSeg = 16;  // 64 characters in 16 segments
constexpr uint8_t kSegChars = 4;
constexpr uint8_t kDesignatorEvery = 4;  // transmissions
constexpr uint8_t kSpace = 0x20;

unsigned rt_seg(const zel_rdse_ctrl *cb) { return cb->rt_state & kSegMask; }

void set_rt_seg(zel_rdse_ctrl *cb, unsigned seg) {
  cb->rt_state = static_cast<uint8_t>((cb->rt_state & ~kSegMask) | (seg & kSegMask));
}

// Segment counter 0 with the designator feature on opens every fourth
// transmission with the designator group.
bool designator_due(zel_rdse_ctrl *cb) {
  if (rt_seg(cb) != 0 || (cb->feat_mask & ZEL_RDSE_FEAT_CODE_TABLE) == 0) return false;
  cb->rt_cycles = static_cast<uint8_t>(cb->rt_cycles % kDesignatorEvery);
  return cb->rt_cycles == 0;
}

uint8_t visible(uint8_t c) { return c == kCr ? kSpace : c; }

}  // namespace

extern "C" {

// Block B, group 2A: ... F AAAA (text A/B, segment address).
void zel_rdse_bits_rt(uint8_t *, zel_rdse_ctrl *cb) {
  const unsigned seg = rt_seg(cb);
  cb->blk_b_bits = static_cast<uint8_t>(put_bits<4>(seg != 0 ? seg - 1u : 0u, 0) |
                                        put_bits<1>((cb->rt_state & kRtAbFlag) != 0, 4));
}

// Blocks C and D of 2A, told apart by the second-block bit.
void zel_rdse_blk_rt(uint8_t *out, zel_rdse_ctrl *cb) {
  const bool second = (cb->rt_state & kSecondBlock) != 0;
  uint8_t last;
  if (designator_due(cb)) {
    if (!second) {
      put_block(out, zel_rdse_code_tab[get_bits<2>(cb->code_table, 0)]);
    } else {
      put_chars(out, cb->rt_text[2], cb->rt_text[3]);
    }
    last = cb->rt_text[3];
  } else {
    unsigned seg = rt_seg(cb);
    if (seg == 0) seg = 1;
    if (seg > kLastSeg) seg = kLastSeg;  // only a host writing the block gets here
    set_rt_seg(cb, seg);
    const unsigned idx = (seg - 1u) * kSegChars + (second ? 2u : 0u);
    // A CR reaches the receiver only as the fourth character of a segment.
    last = second ? cb->rt_text[idx + 1] : visible(cb->rt_text[idx + 1]);
    put_chars(out, visible(cb->rt_text[idx]), last);
  }

  if (!second) {
    cb->rt_state |= kSecondBlock;
    return;
  }
  cb->rt_state &= static_cast<uint8_t>(~kSecondBlock);
  if (last == kCr || rt_seg(cb) == kLastSeg) {
    set_rt_seg(cb, 0);
    zel_rdse_upd_feat_mask(cb, ZEL_RDSE_FEAT_RT);
    ++cb->rt_cycles;
  } else {
    set_rt_seg(cb, rt_seg(cb) + 1);
  }
}

}  // extern "C"
