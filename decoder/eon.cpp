// Enhanced other networks (IEC 62106, groups 14A and 14B): one item about
// another network per group 14A, chosen by its variant code, and the TP/TA
// flags of another network in group 14B. Every item is reported as event 17.
#include <cstring>
#include <iterator>

#include "fields.h"
#include "decoder.h"

namespace {

constexpr unsigned kVariants = ZEL_RDS_EON_VARIANTS;
constexpr uint8_t kPsChars = ZEL_RDS_PS_LEN;
constexpr uint8_t kNoTaState = ZEL_RDS_EON_TA_NONE;
// A 14B state is reported on its third group in a row.
constexpr uint8_t kTaRepeats = 2;
// Mapped frequencies are sent as FM AF codes: 87.5 MHz + code × 100 kHz,
// passed on in 100 kHz units.
constexpr uint16_t kMappedOffset = ZEL_RDS_AF_FM_BASE;
constexpr uint8_t kTpOnBit = ZEL_RDS_TP;
constexpr uint8_t kTaOnBit = ZEL_RDS_TA;

static_assert(sizeof(zel_rds_eon_af) <= sizeof(zel_rds_af_list),
              "the AF(ON) copy is the head of a list record");

uint16_t block_c_value(const uint8_t *blk_c) { return zel::dec::block_value(blk_c); }

zel_rds_eon_evt make_evt(uint16_t pi_on, uint8_t sub_type) {
  zel_rds_eon_evt evt;
  std::memset(static_cast<void *>(&evt), 0, sizeof evt);
  evt.pi_on = pi_on;
  evt.sub_type = sub_type;
  return evt;
}

void raise(zel_rds_ctrl *cb, zel_rds_eon_evt *evt) { zel_rds_raise(cb, ZEL_RDS_EVT_EON, evt); }

}  // namespace

extern "C" {

// The list of another network starts with no count announced (expected 0,
// unlike the own list's 255).
void zel_rds_reset_eon(zel_rds_ctrl *cb) {
  std::memset(cb->eon_ps, 0, sizeof cb->eon_ps);
  cb->eon_pi = 0;
  cb->eon_ta_pi = 0;
  cb->eon_af = zel_rds_af_list{};
  cb->eon_ta_state = kNoTaState;
  cb->eon_ta_count = 0;
}

// Indexed by the 14A variant code; null entries (mapped AM frequencies,
// unallocated and broadcaster variants) raise nothing.
// clang-format off
const zel_rds_eon_handler zel_rds_eon_action[ZEL_RDS_EON_VARIANTS] = {
  zel_rds_eon_ps,          zel_rds_eon_ps,          // 0, 1
  zel_rds_eon_ps,          zel_rds_eon_ps,          // 2, 3
  zel_rds_eon_af_a,                                 // 4
  zel_rds_eon_mapped_freq, zel_rds_eon_mapped_freq, // 5, 6
  zel_rds_eon_mapped_freq, zel_rds_eon_mapped_freq, // 7, 8
  nullptr,                 nullptr,                 // 9, 10
  nullptr,                                          // 11
  zel_rds_eon_link,        zel_rds_eon_pty_ta,      // 12, 13
  zel_rds_eon_pin,         nullptr,                 // 14, 15
};
// clang-format on
static_assert(std::size(zel_rds_eon_action) == kVariants, "one entry per 14A variant");

// Block C, variants 0..3: two characters of PS(ON), segment = variant.
void zel_rds_eon_ps(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on, const uint8_t *blk_c) {
  if (pi_on != cb->eon_pi) std::memset(cb->eon_ps, ' ', kPsChars);
  cb->eon_ps[kPsChars] = 0;
  const unsigned pos = 2u * zel::dec::get_bits<2>(variant, 0);
  cb->eon_ps[pos] = blk_c[1];
  cb->eon_ps[pos + 1] = blk_c[2];
  zel_rds_eon_evt evt = make_evt(pi_on, ZEL_RDS_EON_PS);
  evt.p_ps = cb->eon_ps;
  raise(cb, &evt);
}

// Block C, variant 4: an AF(ON) code pair, always method A.
void zel_rds_eon_af_a(zel_rds_ctrl *cb, uint8_t /*variant*/, uint16_t pi_on, const uint8_t *blk_c) {
  zel_rds_af_list *list = &cb->eon_af;
  if (pi_on != cb->eon_pi) std::memset(list, 0, sizeof *list);
  zel_rds_decode_af_a(list, blk_c + 1);
  if (zel_rds_af_report_due(list) == 0) return;
  zel_rds_af_bound(list);
  zel_rds_eon_evt evt = make_evt(pi_on, ZEL_RDS_EON_AF);
  std::memcpy(&evt.af, list, sizeof evt.af);
  raise(cb, &evt);
  zel_rds_af_mark_reported(list);
}

// Block C, variants 5..8: tuning frequency (MSB), mapped FM frequency (LSB).
void zel_rds_eon_mapped_freq(zel_rds_ctrl *cb, uint8_t /*variant*/, uint16_t pi_on,
                             const uint8_t *blk_c) {
  zel_rds_eon_evt evt = make_evt(pi_on, ZEL_RDS_EON_MAPPED);
  evt.tuned_freq = static_cast<uint16_t>(blk_c[1] + kMappedOffset);
  evt.mapped_freq = static_cast<uint16_t>(blk_c[2] + kMappedOffset);
  raise(cb, &evt);
}

// Block C, variant 12:  LA EG ILS x LLLL LLLLLLLL (linkage set number)
void zel_rds_eon_link(zel_rds_ctrl *cb, uint8_t /*variant*/, uint16_t pi_on, const uint8_t *blk_c) {
  const uint16_t c = block_c_value(blk_c);
  zel_rds_eon_evt evt = make_evt(pi_on, ZEL_RDS_EON_LINK);
  evt.la = static_cast<uint8_t>(zel::dec::get_bits<1>(c, 15));
  evt.eg = static_cast<uint8_t>(zel::dec::get_bits<1>(c, 14));
  evt.ils = static_cast<uint8_t>(zel::dec::get_bits<1>(c, 13));
  evt.lsn_hi = static_cast<uint8_t>(zel::dec::get_bits<4>(c, 8));
  evt.lsn_lo = static_cast<uint8_t>(zel::dec::get_bits<8>(c, 0));
  raise(cb, &evt);
}

// Block C, variant 13:  PPPPP xxxxxxxxxx T (PTY(ON), TA(ON))
void zel_rds_eon_pty_ta(zel_rds_ctrl *cb, uint8_t /*variant*/, uint16_t pi_on,
                        const uint8_t *blk_c) {
  const uint16_t c = block_c_value(blk_c);
  const unsigned pty = zel::dec::get_bits<5>(c, 11);
  zel_rds_eon_evt evt = make_evt(pi_on, ZEL_RDS_EON_PTY);
  evt.p_pty_name = zel_rds_pty_name_tbl[pty * 2u + (cb->pty_names & 1u)];
  raise(cb, &evt);
  evt.ta = static_cast<uint8_t>(zel::dec::get_bits<1>(c, 0));
  evt.sub_type = ZEL_RDS_EON_TA;
  raise(cb, &evt);
}

// Block C, variant 14:  DDDDD HHHHH MMMMMM (PIN(ON), passed as sent)
void zel_rds_eon_pin(zel_rds_ctrl *cb, uint8_t /*variant*/, uint16_t pi_on, const uint8_t *blk_c) {
  const uint16_t c = block_c_value(blk_c);
  zel_rds_eon_evt evt = make_evt(pi_on, ZEL_RDS_EON_PIN);
  evt.day = static_cast<uint8_t>(zel::dec::get_bits<5>(c, 11));
  evt.hour = static_cast<uint8_t>(zel::dec::get_bits<5>(c, 6));
  evt.minute = static_cast<uint8_t>(zel::dec::get_bits<6>(c, 0));
  raise(cb, &evt);
}

// Group 14A. Block B: GGGG V T PPPPP x VVVV (variant); block D: PI(ON).
void zel_rds_read_eon(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC), 0)) return;
  if (!zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD), 0)) return;
  if (zel_rds_evt_enabled(cb, ZEL_RDS_EVT_EON) == 0) return;
  const auto variant =
      static_cast<uint8_t>(zel::dec::get_bits<4>(zel::dec::lsb_of(group, zel::dec::kBlockB), 0));
  const uint16_t pi_on = zel::dec::block_of(group, zel::dec::kBlockD);
  const zel_rds_eon_handler handler = zel_rds_eon_action[variant];
  if (handler != nullptr) handler(cb, variant, pi_on, group + zel::dec::kBlockC);
  // Handlers compare with the network of the previous group 14A, of any variant.
  cb->eon_pi = pi_on;
}

// Group 14B. Block B: GGGG V T PPPPP P A xxx (TP(ON), TA(ON)); block D: PI(ON).
void zel_rds_read_eon_ta(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD), 0)) return;
  const uint8_t b = zel::dec::lsb_of(group, zel::dec::kBlockB);
  const auto state = static_cast<uint8_t>((zel::dec::get_bool(b, 4) ? kTpOnBit : 0u) |
                                          (zel::dec::get_bool(b, 3) ? kTaOnBit : 0u));
  const uint16_t pi_on = zel::dec::block_of(group, zel::dec::kBlockD);
  if (pi_on != cb->eon_ta_pi) {
    cb->eon_ta_pi = pi_on;
    cb->eon_ta_state = kNoTaState;
    cb->eon_ta_count = 0;
  }
  if (state != cb->eon_ta_state) {
    cb->eon_ta_state = state;
    cb->eon_ta_count = 1;
    return;
  }
  if (zel_rds_evt_enabled(cb, ZEL_RDS_EVT_EON) == 0) return;
  // 0 once reported: a state is reported only once while it repeats.
  if (cb->eon_ta_count != 0) ++cb->eon_ta_count;
  if (cb->eon_ta_count <= kTaRepeats) return;
  zel_rds_eon_evt evt = make_evt(cb->eon_ta_pi, ZEL_RDS_EON_TP_TA);
  evt.tp_ta = state;
  raise(cb, &evt);
  cb->eon_ta_count = 0;
}

}  // extern "C"
