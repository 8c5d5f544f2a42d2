// Group 10A: programme type name, eight characters in two segments.
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::kPtynAbFlag;
using zel::enc::put_bits;
using zel::enc::put_chars;

namespace {

// ptyn_state: H . . F . . . S (H block C written, F PTYN A/B, S segment).
constexpr uint8_t kSecondBlock = 0x80;
constexpr uint8_t kSegBit = 0x01;
constexpr unsigned kSegChars = 4;

}  // namespace

extern "C" {

// Block B, group 10A: ... F x x x S (PTYN A/B, segment address).
void zel_rdse_bits_ptyn(uint8_t *, zel_rdse_ctrl *cb) {
  cb->blk_b_bits = static_cast<uint8_t>(put_bits<1>((cb->ptyn_state & kPtynAbFlag) != 0, 4) |
                                        put_bits<1>(cb->ptyn_state & kSegBit, 0));
}

// Blocks C and D of 10A, told apart by the second-block bit.
void zel_rdse_blk_ptyn(uint8_t *out, zel_rdse_ctrl *cb) {
  const bool second = (cb->ptyn_state & kSecondBlock) != 0;
  const unsigned seg = cb->ptyn_state & kSegBit;
  const unsigned idx = seg * kSegChars + (second ? 2u : 0u);
  put_chars(out, cb->ptyn_text[idx], cb->ptyn_text[idx + 1]);
  if (!second) {
    cb->ptyn_state |= kSecondBlock;
    return;
  }
  cb->ptyn_state &= static_cast<uint8_t>(~(kSecondBlock | kSegBit));
  if (seg == 1) {
    zel_rdse_upd_feat_mask(cb, ZEL_RDSE_FEAT_PTYN);
  } else {
    cb->ptyn_state |= kSegBit;
  }
}

}  // extern "C"
