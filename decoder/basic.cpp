// Basic programme fields: PI, PTY, TP/TA, DI and music/speech, each reported
// once it has been received unchanged three times in a row.
#include <cstring>

#include "fields.h"
#include "decoder.h"

namespace {

// A value is reported on its third reception in a row.
constexpr uint8_t kConfirmations = 3;
constexpr uint8_t kDiComplete = 0x0F;  // all four DI segments known
// No PTY and no TP/TA since Reset: values no station sends, so that the
// first one received counts as a change, PTY 0 and TP 0 TA 0 included.
constexpr uint8_t kNoPty = ZEL_RDS_PTY_NONE;
constexpr uint8_t kNoTpTa = ZEL_RDS_TP_TA_NONE;
constexpr uint8_t kNoTa = kNoTpTa & 0xF0;  // tp_ta bits 7..4 all set: no TA since Reset
constexpr uint8_t kTaBit = ZEL_RDS_TA;     // where tp_ta keeps TA
constexpr uint8_t kMusic = ZEL_RDS_MS_MUSIC;
constexpr uint8_t kSpeech = ZEL_RDS_MS_SPEECH;

template <typename T>
void update(zel_rds_ctrl *cb, uint8_t event, T *member, T value) {
  if (value == *member) {
    // A confirmed value repeating (counter 0) is the steady state: nothing to do.
    if (cb->confirm[event] != 0) zel_rds_confirm(cb, event, member);
  } else {
    *member = value;
    cb->confirm[event] = 1;
  }
}

bool carries_ta(uint8_t grp_type) {
  return grp_type == 0x0A || grp_type == 0x0B || grp_type == 0xFB;
}

}  // namespace

extern "C" {

void zel_rds_reset_basic(zel_rds_ctrl *cb) {
  std::memset(cb->confirm, 0, sizeof cb->confirm);
  cb->pi = 0;
  cb->pty = kNoPty;
  cb->tp_ta = kNoTpTa;
  cb->di = 0;
  cb->di_seg_mask = 0;
  cb->ms = 0;
}

void zel_rds_confirm(zel_rds_ctrl *cb, uint8_t event, void *value) {
  if (event == 0 || event > ZEL_RDS_EVT_MS) return;
  uint8_t &counter = cb->confirm[event];
  // DI is counted only once all four of its segments are known.
  if (counter != 0 && (event != ZEL_RDS_EVT_DI || cb->di_seg_mask == kDiComplete)) ++counter;
  if (counter < kConfirmations) return;
  if (event == ZEL_RDS_EVT_PTY) {
    // pty and pty_names are bounded so that no host write indexes past the table.
    const unsigned pty = cb->pty & 0x1Fu;
    zel_rds_pty_evt evt{};  // zero-initialised: no stack bytes reach the host as padding
    evt.pty = static_cast<uint8_t>(pty);
    evt.p_pty_name = zel_rds_pty_name_tbl[pty * 2u + (cb->pty_names & 1u)];
    zel_rds_raise(cb, event, &evt);
  } else {
    zel_rds_raise(cb, event, value);
  }
  counter = 0;
}

void zel_rds_read_pi_code(zel_rds_ctrl *cb, const uint8_t *group, uint8_t version) {
  if (version == 0) return;
  const bool a_ok =
      zel::dec::block_ok(ZEL_RDS_BLK_A, zel::dec::status_of(group, zel::dec::kBlockA), 0);
  const uint16_t a = zel::dec::block_of(group, zel::dec::kBlockA);
  uint16_t pi = a;
  if (version == 0xA) {
    if (!a_ok) return;
  } else {
    // In version B the third block repeats the PI; it counts only when
    // labelled C (not C') and error-free, and only for a bad or zero block A.
    const bool c_ok =
        zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC), 0);
    if (!a_ok && !c_ok) return;
    if (a_ok && a != 0) {
      pi = a;
    } else if (c_ok) {
      pi = zel::dec::block_of(group, zel::dec::kBlockC);
    } else {
      pi = 0;
    }
  }
  update(cb, ZEL_RDS_EVT_PI, &cb->pi, pi);
}

void zel_rds_read_pty(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_B, zel::dec::status_of(group, zel::dec::kBlockB), 0)) return;
  const uint8_t pty = zel_rds_b_pty(zel::dec::block_of(group, zel::dec::kBlockB));
  update(cb, ZEL_RDS_EVT_PTY, &cb->pty, pty);
}

void zel_rds_read_tp_ta(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_B, zel::dec::status_of(group, zel::dec::kBlockB), 0)) return;
  const uint16_t b = zel::dec::block_of(group, zel::dec::kBlockB);
  const auto tp = static_cast<uint8_t>(zel_rds_b_tp(b) != 0 ? ZEL_RDS_TP : 0);
  uint8_t value;
  if (carries_ta(grp_type)) {
    value = static_cast<uint8_t>(tp | (zel_rds_b_flag(b) != 0 ? kTaBit : 0u));
  } else {
    // Other groups renew TP and carry the last TA (0 when none came yet).
    const uint8_t held = cb->tp_ta & 0xF0;
    value = held == kNoTa ? tp : static_cast<uint8_t>(tp | held);
  }
  update(cb, ZEL_RDS_EVT_TP_TA, &cb->tp_ta, value);
}

void zel_rds_read_di_ms(zel_rds_ctrl *cb, const uint8_t *group) {
  // Block B of 0A/0B/15B: GGGG V T PPPPP TA MS DI C1 C0
  const uint16_t b = zel::dec::block_of(group, zel::dec::kBlockB);
  const unsigned k = 3u - zel::dec::get_bits<2>(b, 0);  // segment c carries d(3-c)
  const unsigned d = zel::dec::get_bits<1>(b, 2);
  const uint8_t bit = static_cast<uint8_t>(1u << k);
  uint8_t di = cb->di;
  if (!(cb->di_seg_mask == kDiComplete && ((di >> k) & 1u) == d)) {
    di = static_cast<uint8_t>((di & ~bit) | (d << k));
    if (cb->di_seg_mask & bit) {  // a segment came again: the collection starts anew
      cb->di_seg_mask = bit;
      cb->di = 0;
      di = static_cast<uint8_t>(d << k);
    } else {
      cb->di_seg_mask = static_cast<uint8_t>(cb->di_seg_mask | bit);
    }
  }
  update(cb, ZEL_RDS_EVT_DI, &cb->di, di);
  const uint8_t ms = zel::dec::get_bool(b, 3) ? kMusic : kSpeech;
  update(cb, ZEL_RDS_EVT_MS, &cb->ms, ms);
}

}  // extern "C"
