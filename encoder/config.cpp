// Encoder control block and configuration: Enable, Disable, the feature mask
// and the values, including the RadioText assembled from items with RT+ tags.
#include <cstring>

#include "fields.h"
#include "encoder.h"

zel_rdse_ctrl zel_rdse_cb;

namespace {

using zel::enc::kCr;
using zel::enc::kPsTextMax;
using zel::enc::kPtynAbFlag;
using zel::enc::kRtAbFlag;

constexpr uint8_t kRtpNoTag = ZEL_RDSE_RTP_NO_TAG;
constexpr uint8_t kPtyNameLen = sizeof(zel_rdse_ctrl{}.ptyn_text);
constexpr uint8_t kCodeTableMax = sizeof zel_rdse_code_tab / sizeof zel_rdse_code_tab[0] - 1;

// Items are joined by " - " (as broadcasters commonly write "Artist - Title").
constexpr uint8_t kSeparator[] = {' ', '-', ' '};
constexpr unsigned kSeparatorLen = sizeof kSeparator;
constexpr unsigned kRtLen = sizeof(zel_rdse_ctrl{}.rt_text);
// An item ending past this position leaves no room for a separator: the
// text is full.
constexpr unsigned kRtLastSeparatorPos = kRtLen - kSeparatorLen;

// The scroll delay is held as reload value (bits 7..4) and countdown (3..0),
// both starting at the configured delay.
uint8_t scroll_delay_pair(uint8_t delay) { return static_cast<uint8_t>(delay | (delay << 4)); }

void set_ps(zel_rdse_ctrl *cb, const zel_rdse_ps &ps) {
  cb->ps = ps;
  cb->ps.scroll_delay = scroll_delay_pair(ps.scroll_delay);
}

template <typename T>
T read_value(const void *value) {
  T v;
  std::memcpy(&v, value, sizeof v);  // the host's record may be unaligned
  return v;
}

// RT+ length marker: the characters after the first (IEC 62106-6), so an
// item of n characters is tagged n - 1.
uint8_t rtp_length_marker(unsigned n) { return static_cast<uint8_t>(n - 1); }

// The text is built aside first: an item may point into the control block's
// own RadioText (a host re-sending the current text to toggle A/B).
void assemble_rt(zel_rdse_ctrl *cb, const zel_rdse_rt &rt) {
  uint8_t text[kRtLen];
  zel_rdse_rtp_tag tag[ZEL_RDSE_RTP_TAGS] = {};
  std::memset(text, kCr, sizeof text);

  unsigned pos = 0;
  unsigned tags = 0;
  for (unsigned i = 0; i < rt.count && pos < kRtLen && i < ZEL_RDSE_RT_ITEMS; ++i) {
    const zel_rdse_rt_item &item = rt.item[i];
    unsigned n = item.text != nullptr ? item.len : 0;
    if (pos + n > kRtLen) n = kRtLen - pos;
    if (item.rtp_type != kRtpNoTag && n > 0) {
      tag[tags] = {item.rtp_type, static_cast<uint8_t>(pos), rtp_length_marker(n)};
      ++tags;
    }
    if (n > 0) std::memcpy(text + pos, item.text, n);
    pos += n;
    if (pos > kRtLastSeparatorPos) {
      pos = kRtLen;
    } else if (i + 1 < rt.count) {
      std::memcpy(text + pos, kSeparator, kSeparatorLen);
      pos += kSeparatorLen;
    }
  }

  const uint8_t old_ab = cb->rt_state & kRtAbFlag;
  std::memcpy(cb->rtp_tag, tag, sizeof cb->rtp_tag);
  cb->rtp_cnt = static_cast<uint8_t>(tags);
  cb->rtp_pos = 0;
  std::memset(cb->rtp_word, 0, sizeof cb->rtp_word);
  std::memcpy(cb->rt_text, text, sizeof cb->rt_text);
  cb->rt_cycles = 0;
  // A new text toggles the A/B flag and starts again at segment counter 0.
  cb->rt_state = old_ab == 0 ? kRtAbFlag : 0;
}

void set_af(zel_rdse_ctrl *cb, const zel_rdse_af &af) {
  const uint16_t n = af.count > ZEL_RDSE_AF_MAX ? ZEL_RDSE_AF_MAX : af.count;
  std::memcpy(cb->af, af.freq, n * sizeof af.freq[0]);
  cb->af_cnt = n;
}

void set_ptyn(zel_rdse_ctrl *cb, const uint8_t *text) {
  constexpr uint8_t kHighNibble = 0xF0;
  std::memmove(cb->ptyn_text, text, kPtyNameLen);  // text may be ptyn_text itself
  cb->ptyn_state = (cb->ptyn_state & kHighNibble) == 0 ? kPtynAbFlag : 0;
}

}  // namespace

extern "C" {

void ZEL_RdsEncEnable(const zel_rdse_enable *cfg) {
  if (cfg == nullptr) return;
  zel_rdse_ctrl *cb = &zel_rdse_cb;
  const zel_rdse_enable c = *cfg;  // cfg may point into the control block
  std::memset(cb, 0, sizeof *cb);
  cb->enabled = 1;
  cb->pi = c.pi;
  cb->pty = static_cast<uint8_t>(c.pty);
  set_ps(cb, c.ps);
}

void ZEL_RdsEncDisable(void) { std::memset(&zel_rdse_cb, 0, sizeof zel_rdse_cb); }

void ZEL_RdsEncSetFeatMask(uint32_t feat_mask) {
  zel_rdse_ctrl *cb = &zel_rdse_cb;
  if (cb->enabled == 0) return;
  std::memset(cb->sched, 0, sizeof cb->sched);
  cb->cur = 0;
  cb->feat_mask = static_cast<uint16_t>(feat_mask & ZEL_RDSE_FEAT_KEPT);
  cb->pending = cb->feat_mask;
  // The unmasked argument: bit 0x200 adds the 3A entry to this build only.
  zel_rdse_init_sched_cb(cb, feat_mask >> 4);
}

uint8_t ZEL_RdsEncSetValue(uint32_t type, const void *value) {
  zel_rdse_ctrl *cb = &zel_rdse_cb;
  switch (type) {
    case ZEL_RDSE_VAL_PI:
    case ZEL_RDSE_VAL_PTY:
    case ZEL_RDSE_VAL_TP:
    case ZEL_RDSE_FEAT_PS:
    case ZEL_RDSE_FEAT_AF:
    case ZEL_RDSE_FEAT_RT:
    case ZEL_RDSE_FEAT_PTYN:
    case ZEL_RDSE_FEAT_CT:
    case ZEL_RDSE_VAL_TA_MS:
    case ZEL_RDSE_VAL_AUX:
    case ZEL_RDSE_FEAT_CODE_TABLE: break;
    default: return ZEL_RDSE_UNKNOWN;
  }
  if (value == nullptr) return ZEL_RDSE_RANGE;

  switch (type) {
    case ZEL_RDSE_VAL_PI: cb->pi = read_value<uint16_t>(value); break;
    case ZEL_RDSE_VAL_PTY: cb->pty = static_cast<uint8_t>(read_value<uint32_t>(value)); break;
    case ZEL_RDSE_VAL_TP: cb->tp = read_value<uint8_t>(value); break;
    case ZEL_RDSE_FEAT_PS: {
      const auto ps = read_value<zel_rdse_ps>(value);
      // The PS writers index the text modulo its length.
      if (ps.text_len == 0 || ps.text_len > kPsTextMax) return ZEL_RDSE_RANGE;
      set_ps(cb, ps);
      cb->ps_off = 0;  // ps_seg is kept: the transmission goes on with the new text
      break;
    }
    case ZEL_RDSE_FEAT_AF: set_af(cb, read_value<zel_rdse_af>(value)); break;
    case ZEL_RDSE_FEAT_RT: assemble_rt(cb, read_value<zel_rdse_rt>(value)); break;
    case ZEL_RDSE_FEAT_PTYN: set_ptyn(cb, static_cast<const uint8_t *>(value)); break;
    case ZEL_RDSE_FEAT_CT: cb->ct = read_value<zel_rdse_ct>(value); break;
    case ZEL_RDSE_VAL_TA_MS: cb->ta_ms = read_value<uint8_t>(value); break;
    case ZEL_RDSE_VAL_AUX: cb->aux = read_value<uint8_t>(value); break;
    default: {  // ZEL_RDSE_FEAT_CODE_TABLE
      const auto table = read_value<uint8_t>(value);
      if (table > kCodeTableMax) return ZEL_RDSE_RANGE;
      cb->code_table = table;
      break;
    }
  }
  return ZEL_RDSE_OK;
}

}  // extern "C"
