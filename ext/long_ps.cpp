// The long programme service name (group 15A): up to 32 bytes of UTF-8,
// 4 bytes per group at one of 8 segment addresses.
#include "fields.h"
#include "ext.h"

namespace {

// Accepted as the decoder accepts the blocks of a PS.
constexpr unsigned kMaxError = 1;
constexpr unsigned kSegments = ZEL_RDSX_LONG_PS_LEN / 4;

}  // namespace

extern "C" {

//   Block B: ............. aaa   segment address; blocks C and D: 4 bytes
void zel_rdsx_read_long_ps(zel_rdsx_state *st, const uint8_t *group) {
  if (!zel::dec::cd_ok(group, kMaxError)) return;
  const unsigned seg = zel::dec::get_bits<3>(zel::dec::block_of(group, zel::dec::kBlockB), 0);
  const zel_rdsx_text t = {st->lps_text,      &st->lps_mask,    st->lps_last,
                           &st->lps_last_len, &st->lps_repeats, kSegments};
  zel_rdsx_long_ps e{};
  if (zel_rdsx_text_segment(&t, group, seg, &e.len) == 0) return;
  e.repeats = st->lps_repeats;
  for (unsigned i = 0; i < e.len; ++i) e.text[i] = st->lps_last[i];
  zel_rdsx_raise(st, ZEL_RDSX_EVT_LONG_PS, &e);
}

}  // extern "C"
