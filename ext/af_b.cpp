// AF method B (IEC 62106): a list per transmitter, its count code and the
// tuned frequency first, then pairs that each hold the tuned frequency. A
// pair in ascending order names a frequency of the same programme, one in
// descending order a regional variant. The basic decoder reports the first
// kind; this reader keeps both apart.
#include "bits.h"
#include "ext.h"

namespace {

// The AF codes travel in block C, as for the basic decoder.
constexpr unsigned kMaxError = 0;

bool is_fm(uint8_t code) { return code >= 1 && code <= ZEL_RDS_AF_FM_MAX; }
bool is_count(uint8_t code) { return code > ZEL_RDS_AF_COUNT_BASE && code < ZEL_RDS_AF_LFMF; }
uint16_t freq_of(uint8_t code) { return static_cast<uint16_t>((ZEL_RDS_AF_FM_BASE + code) * 10u); }

bool holds(const uint8_t *list, unsigned n, uint8_t code) {
  for (unsigned i = 0; i < n; ++i) {
    if (list[i] == code) return true;
  }
  return false;
}

void report(zel_rdsx_state *st) {
  zel_rdsx_af_b e{};
  e.tuned = freq_of(st->afb_tuned);
  e.num_af = st->afb_expected;
  e.same_count = st->afb_same_count;
  e.regional_count = st->afb_regional_count;
  for (unsigned i = 0; i < e.same_count; ++i) e.same[i] = freq_of(st->afb_same[i]);
  for (unsigned i = 0; i < e.regional_count; ++i) e.regional[i] = freq_of(st->afb_regional[i]);
  zel_rdsx_raise(st, ZEL_RDSX_EVT_AF_B, &e);
}

}  // namespace

extern "C" {

//   Block C of 0A: two AF codes, first in the high byte
void zel_rdsx_read_af_b(zel_rdsx_state *st, const uint8_t *group) {
  if (!zel::block_ok(ZEL_RDS_BLK_C, zel::status_of(group, zel::kBlockC), kMaxError)) return;
  const uint8_t c1 = zel::msb_of(group, zel::kBlockC);
  const uint8_t c2 = zel::lsb_of(group, zel::kBlockC);
  if (is_count(c1)) {
    // A list of one holds only the tuned frequency: nothing to tell apart.
    const bool list = is_fm(c2) && c1 - ZEL_RDS_AF_COUNT_BASE > 1u;
    st->afb_tuned = list ? c2 : 0;
    st->afb_expected = static_cast<uint8_t>(c1 - ZEL_RDS_AF_COUNT_BASE);
    st->afb_same_count = 0;
    st->afb_regional_count = 0;
    return;
  }
  const uint8_t tuned = st->afb_tuned;
  if (tuned == 0) return;
  // A pair without the tuned frequency is method A, or another list whose
  // count pair was lost; LF/MF frequencies are never method B.
  const bool pair_b = (c1 == tuned) != (c2 == tuned) && is_fm(c1) && is_fm(c2);
  if (!pair_b) {
    st->afb_tuned = 0;
    return;
  }
  const uint8_t other = c1 == tuned ? c2 : c1;
  const bool regional = c1 > c2;
  if (!holds(st->afb_same, st->afb_same_count, other) &&
      !holds(st->afb_regional, st->afb_regional_count, other) &&
      1u + st->afb_same_count + st->afb_regional_count < st->afb_expected) {
    if (regional) {
      st->afb_regional[st->afb_regional_count++] = other;
    } else {
      st->afb_same[st->afb_same_count++] = other;
    }
  }
  if (1u + st->afb_same_count + st->afb_regional_count == st->afb_expected) {
    report(st);
    // The next report needs the list's count pair again.
    st->afb_tuned = 0;
  }
}

}  // extern "C"
