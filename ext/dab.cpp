// Cross-referencing DAB within RDS (ODA 0x0093): the ensembles that carry
// the programme, and the services it maps to.
#include "fields.h"
#include "ext.h"

namespace {

constexpr unsigned kMaxError = 0;
// Ensemble frequencies are sent in steps of 16 kHz.
constexpr uint32_t kFreqStepKhz = 16;

}  // namespace

extern "C" {

//   Block B, ensemble:  ........... 0 MM ff   mode M, frequency bits 17..16
//     block C frequency bits 15..0, block D EId
//   Block B, service:   ........... 1 vvvv    variant v
//     block C EId (variant 0) or the variant's data, block D SId
void zel_rdsx_read_dab(zel_rdsx_state *st, const uint8_t *group) {
  if (!zel::dec::cd_ok(group, kMaxError)) return;
  const uint16_t b = zel::dec::block_of(group, zel::dec::kBlockB);
  const uint16_t c = zel::dec::block_of(group, zel::dec::kBlockC);
  const uint16_t d = zel::dec::block_of(group, zel::dec::kBlockD);
  zel_rdsx_dab e{};
  e.service = zel::dec::get_bool(b, 4) ? 1 : 0;
  if (e.service == 0) {
    e.mode = static_cast<uint8_t>(zel::dec::get_bits<2>(b, 2));
    e.freq_khz = (static_cast<uint32_t>(zel::dec::get_bits<2>(b, 0)) << 16 | c) * kFreqStepKhz;
    e.eid = d;
  } else {
    e.variant = static_cast<uint8_t>(zel::dec::get_bits<4>(b, 0));
    e.sid = d;
    if (e.variant == 0) {
      e.eid = c;
    } else {
      e.info = c;
    }
  }
  zel_rdsx_raise(st, ZEL_RDSX_EVT_DAB, &e);
}

}  // extern "C"
