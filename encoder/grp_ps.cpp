// Group 0 (0A with the AF list, 0B without): programme service name with
// its optional code-table designator and scrolling window, TA and M/S flags,
// and the AF list by method A.
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::get_bits;
using zel::enc::kPsTextMax;
using zel::enc::put_bits;
using zel::enc::put_block;
using zel::enc::put_chars;

namespace {

constexpr uint8_t kPsSegments = 4;             // two characters each
constexpr uint8_t kPsSteps = kPsSegments + 1;  // step 0: designator
// A text length of 0 (possible only through Enable) is read as the plain
// eight-character name.
constexpr uint8_t kPsDefaultLen = 8;
constexpr uint8_t kCountdownMask = 0x0F;

// The length of the circular PS text, kept inside the 16 characters.
unsigned ps_len(const zel_rdse_ctrl *cb) {
  const unsigned len = cb->ps.text_len;
  if (len == 0) return kPsDefaultLen;
  return len > kPsTextMax ? kPsTextMax : len;
}

// The segment address that block B carries: 0 for the designator step.
unsigned ps_addr(const zel_rdse_ctrl *cb) { return cb->ps_seg != 0 ? cb->ps_seg - 1u : 0u; }

// A PS transmission has ended: the window moves once the scroll countdown
// has run out, and the countdown restarts from its reload value.
void end_ps_transmission(zel_rdse_ctrl *cb) {
  zel_rdse_upd_feat_mask(cb, ZEL_RDSE_FEAT_PS);
  if ((cb->ps.scroll_delay & kCountdownMask) != 0) return;
  cb->ps_off = static_cast<uint8_t>((cb->ps_off + cb->ps.scroll_step) % ps_len(cb));
  cb->ps.scroll_delay = static_cast<uint8_t>(cb->ps.scroll_delay | (cb->ps.scroll_delay >> 4));
}

// ---- AF list, method A ---------------------------------------------------

// IEC 62106 AF codes: 1..204 = 87.6..107.9 MHz in 100 kHz steps, 224 + n
// announces n frequencies, 205 fills an unused place.
constexpr uint8_t kAfCountBase = ZEL_RDS_AF_COUNT_BASE;
constexpr uint8_t kAfFiller = ZEL_RDS_AF_FILLER;
constexpr unsigned kAfCodeBase = ZEL_RDS_AF_FM_BASE;
constexpr unsigned kAfUnitsPerCode = 10;  // af[] is in 10 kHz

// The AF code of af[af_pos], then the position moves on; a wrap to 0 ends
// the list.
uint8_t next_af_code(zel_rdse_ctrl *cb, unsigned count) {
  const uint8_t code =
      static_cast<uint8_t>(get_bits<8>(cb->af[cb->af_pos] / kAfUnitsPerCode - kAfCodeBase, 0));
  cb->af_pos = static_cast<uint8_t>((cb->af_pos + 1u) % count);
  if (cb->af_pos == 0) zel_rdse_upd_feat_mask(cb, ZEL_RDSE_FEAT_AF);
  return code;
}

}  // namespace

extern "C" {

// Block B, group 0: ... TA MS DI C1 C0 (DI always 0). ta_ms holds TA and MS
// in the order block B carries them.
static_assert(ZEL_RDSE_TA == 2u && ZEL_RDSE_MUSIC == 1u, "ta_ms: TA in bit 1, MS in bit 0");
void zel_rdse_bits_ps(uint8_t *, zel_rdse_ctrl *cb) {
  cb->blk_b_bits = static_cast<uint8_t>(put_bits<2>(ps_addr(cb), 0) | put_bits<2>(cb->ta_ms, 3));
}

// Block D: two PS characters, or the code-table designator in the first
// group of a transmission when that feature is on.
void zel_rdse_blk_ps(uint8_t *out, zel_rdse_ctrl *cb) {
  if (cb->ps_seg >= kPsSteps) cb->ps_seg = 0;
  if (cb->ps_seg == 0) {
    if ((cb->feat_mask & ZEL_RDSE_FEAT_CODE_TABLE) != 0) {
      put_block(out, zel_rdse_code_tab[get_bits<2>(cb->code_table, 0)]);
    } else {
      cb->ps_seg = 1;
    }
  }
  if (cb->ps_seg != 0) {
    const unsigned len = ps_len(cb);
    const unsigned idx = (cb->ps_off + ps_addr(cb) * 2u) % len;
    put_chars(out, cb->ps.text[idx], cb->ps.text[(idx + 1) % len]);
  }
  cb->ps_seg = static_cast<uint8_t>((cb->ps_seg + 1) % kPsSteps);
  if (cb->ps_seg == 0) end_ps_transmission(cb);
}

// Block C of 0A: two AF codes; the list goes out as (224 + n, f0), (f1, f2),
// ..., closing with the filler when n is even; an empty list as (224, 205).
void zel_rdse_blk_af(uint8_t *out, zel_rdse_ctrl *cb) {
  const unsigned count = cb->af_cnt > ZEL_RDSE_AF_MAX ? ZEL_RDSE_AF_MAX : cb->af_cnt;
  // Without frequencies there is no position to continue from; a position
  // left past the table (by a host writing the block) restarts as well.
  if (count == 0 || cb->af_pos >= ZEL_RDSE_AF_MAX) cb->af_pos = 0;

  uint8_t high;
  bool announced = false;  // high byte is the count code of a non-empty list
  if (cb->af_pos != 0) {
    high = next_af_code(cb, count);
  } else {
    high = static_cast<uint8_t>(kAfCountBase + count);
    announced = count != 0;
  }
  uint8_t low;
  if (cb->af_pos != 0 || announced) {
    low = next_af_code(cb, count);
  } else {
    low = kAfFiller;
    zel_rdse_upd_feat_mask(cb, ZEL_RDSE_FEAT_AF);
  }
  put_chars(out, high, low);
}

}  // extern "C"
