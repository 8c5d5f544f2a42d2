// The decoder's invariants, checked after every call and inside every
// callback. Each check states something the decoder promises its host: a
// payload within its record, a text with its terminator, a list without
// duplicates, a refused call without effect.
#include "decoder_checks.h"

#include <cstddef>
#include <cstring>

#include "decoder.h"
#include "harness.h"

namespace zel::fuzz {
namespace {

// The registration the checks expect, and the call in progress.
struct Watch {
  uint8_t app_id = 0;
  uint32_t evt_mask = 0;
  uint8_t pty_names = 0;
  EventSink sink = nullptr;
  bool in_decode = false;
  bool in_register = false;
  uint8_t register_app = 0;  // app_id of the Register call in progress
  bool register_seen = false;
  uint8_t register_status = 0;
  Reentry reentry = Reentry::kNone;
  uint8_t raising = 0;  // event whose callback runs; its counter stands at 3
  bool trusted = true;  // false once the host wrote into the block
};

Watch g_watch;
zel_rds_ctrl g_before;  // snapshot for the calls that must change nothing

constexpr uint16_t kAidTmc = ZEL_RDS_AID_TMC;  // events 18
constexpr uint16_t kAidTmcAlt = ZEL_RDS_AID_TMC_ALT;
constexpr uint16_t kAidRtPlus = ZEL_RDS_AID_RTPLUS;
constexpr uint8_t kNoTpTa = ZEL_RDS_TP_TA_NONE;

bool same_block(const zel_rds_ctrl &a, const zel_rds_ctrl &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool valid_tp_ta(uint8_t v) { return (v & ~(ZEL_RDS_TP | ZEL_RDS_TA)) == 0; }

// The mask bit of an event: 1..15 use bit e-1, 17..19 bit e-2, 0 and 16 none.
bool mask_allows(uint8_t event) {
  if (event == ZEL_RDS_EVT_REGISTER || event == ZEL_RDS_EVT_CODE_TABLE) return true;
  const unsigned bit = event < ZEL_RDS_EVT_CODE_TABLE ? event - 1u : event - 2u;
  return ((g_watch.evt_mask >> bit) & 1u) != 0;
}

bool is_pty_name(const char *p, uint8_t set) {
  for (unsigned pty = 0; pty < 32; ++pty) {
    if (zel_rds_pty_name_tbl[pty * 2 + set] == p) return true;
  }
  return false;
}

bool terminated_text(const uint8_t *text, std::size_t len) { return text[len] == 0; }

// Group type codes that the fixed features own never reach an application.
bool fixed_feature(uint8_t code) {
  static const uint8_t kFixed[] = {0x0A, 0x0B, 0x1A, 0x1B, 0x2A, 0x2B,
                                   0x3A, 0x4A, 0xAA, 0xEA, 0xEB, 0xFB};
  for (uint8_t c : kFixed) {
    if (c == code) return true;
  }
  return false;
}

bool valid_grp_code(uint8_t code) {
  const unsigned version = code & 0x0Fu;
  return version == 0xA || version == 0xB;
}

void check_rtp(const zel_rds_rtp &rtp) {
  ZF_CHECK(rtp.tag_count <= ZEL_RDS_RTP_TAGS);
  ZF_CHECK(rtp.running <= 1 && rtp.toggle <= 1);
  for (unsigned i = 0; i < ZEL_RDS_RTP_TAGS; ++i) {
    const zel_rds_rtp_tag &t = rtp.tags[i];
    if (i < rtp.tag_count) {
      ZF_CHECK(t.content_type >= 1 && t.content_type <= 63);
      ZF_CHECK(t.start <= 63 && t.length <= 63);
      for (unsigned j = 0; j < i; ++j) ZF_CHECK(rtp.tags[j].content_type != t.content_type);
    } else {
      ZF_CHECK(t.content_type == 0 && t.start == 0 && t.length == 0);
    }
  }
}

void check_pin(const zel_rds_pin &pin) {
  ZF_CHECK(pin.day <= 31 && pin.hour <= 23 && pin.minute <= 59);
}

void check_ct(const zel_rds_ct &ct) {
  ZF_CHECK(ct.mjd < (1u << 17));
  ZF_CHECK(ct.hour <= 31 && ct.minute <= 63 && ct.offset_sign <= 1 && ct.offset <= 31);
}

void check_oda_registry(const zel_rds_ctrl &cb) {
  bool free_seen = false;
  for (unsigned i = 0; i < ZEL_RDS_ODA_ENTRIES; ++i) {
    const uint8_t grp = cb.oda_reg[i].grp;
    if (grp == 0) {
      free_seen = true;
      continue;
    }
    ZF_CHECK(!free_seen);  // occupied entries stand in front of the free ones
    ZF_CHECK(valid_grp_code(grp));
    for (unsigned j = 0; j < i; ++j) ZF_CHECK(cb.oda_reg[j].grp != grp);
  }
}

void check_oda_event(uint8_t event, const zel_rds_oda_evt &e) {
  const zel_rds_ctrl &cb = zel_rds_cb;
  ZF_CHECK(e.aid != 0);
  const bool dab = e.aid == kAidTmc || e.aid == kAidTmcAlt;
  ZF_CHECK(dab == (event == ZEL_RDS_EVT_ODA_TMC));
  if (e.grp_type == 0x3A) {
    ZF_CHECK(e.aid != kAidRtPlus);  // an RT+ announcement raises nothing
    return;
  }
  ZF_CHECK(valid_grp_code(e.grp_type) && !fixed_feature(e.grp_type));
  ZF_CHECK(zel_rds_oda_lookup(&cb, e.grp_type) == e.aid);
  ZF_CHECK(e.data.addr <= 31);
  if ((e.grp_type & 0x0Fu) == 0xB) ZF_CHECK(e.data.blk_c == 0);
  if (e.aid == kAidRtPlus) ZF_CHECK(((g_watch.evt_mask >> 17) & 1u) == 0);
}

void check_eon_event(const zel_rds_eon_evt &e) {
  const zel_rds_ctrl &cb = zel_rds_cb;
  switch (e.sub_type) {
    case ZEL_RDS_EON_PS: ZF_CHECK(e.p_ps == cb.eon_ps && terminated_text(cb.eon_ps, 8)); break;
    case ZEL_RDS_EON_AF: {
      ZF_CHECK(std::memcmp(&e.af, &cb.eon_af, sizeof e.af) == 0);
      ZF_CHECK(e.af.method == 0);
      break;
    }
    case ZEL_RDS_EON_MAPPED:
      ZF_CHECK(e.tuned_freq >= ZEL_RDS_AF_FM_BASE && e.tuned_freq <= ZEL_RDS_AF_FM_BASE + 255);
      ZF_CHECK(e.mapped_freq >= ZEL_RDS_AF_FM_BASE && e.mapped_freq <= ZEL_RDS_AF_FM_BASE + 255);
      break;
    case ZEL_RDS_EON_PIN: ZF_CHECK(e.day <= 31 && e.hour <= 31 && e.minute <= 63); break;
    case ZEL_RDS_EON_PTY: ZF_CHECK(is_pty_name(e.p_pty_name, g_watch.pty_names)); break;
    case ZEL_RDS_EON_TA: ZF_CHECK(e.ta <= 1); break;
    case ZEL_RDS_EON_TP_TA: ZF_CHECK(valid_tp_ta(e.tp_ta) && e.pi_on == cb.eon_ta_pi); break;
    case ZEL_RDS_EON_LINK: ZF_CHECK(e.la <= 1 && e.eg <= 1 && e.ils <= 1 && e.lsn_hi <= 15); break;
    default: ZF_FAIL("EON sub-type beyond 7");
  }
}

void check_payload(uint8_t event, void *payload) {
  const zel_rds_ctrl &cb = zel_rds_cb;
  ZF_CHECK(payload != nullptr);
  switch (event) {
    case ZEL_RDS_EVT_PI: ZF_CHECK(payload == &cb.pi); break;
    case ZEL_RDS_EVT_PTY: {
      const auto *e = static_cast<const zel_rds_pty_evt *>(payload);
      ZF_CHECK(e->pty <= 31 && e->pty == cb.pty);
      ZF_CHECK(e->p_pty_name == zel_rds_pty_name_tbl[e->pty * 2 + g_watch.pty_names]);
      ZF_CHECK(std::strlen(e->p_pty_name) == 8);
      break;
    }
    case ZEL_RDS_EVT_TP_TA: ZF_CHECK(payload == &cb.tp_ta && valid_tp_ta(cb.tp_ta)); break;
    case ZEL_RDS_EVT_DI: ZF_CHECK(payload == &cb.di && cb.di <= 15 && cb.di_seg_mask == 15); break;
    case ZEL_RDS_EVT_MS: ZF_CHECK(payload == &cb.ms && (cb.ms == 1 || cb.ms == 2)); break;
    case ZEL_RDS_EVT_AF:
      ZF_CHECK(payload == &cb.af);
      check_af_list(cb.af);
      break;
    case ZEL_RDS_EVT_PS: {
      const auto *e = static_cast<const zel_rds_name_evt *>(payload);
      ZF_CHECK(e->p_text == cb.ps_text && cb.ps_mask == 0xFF && terminated_text(cb.ps_text, 8));
      break;
    }
    case ZEL_RDS_EVT_PTYN: {
      const auto *e = static_cast<const zel_rds_name_evt *>(payload);
      ZF_CHECK(e->p_text == cb.ptyn_text && cb.ptyn_mask == 0xFF &&
               terminated_text(cb.ptyn_text, 8));
      break;
    }
    case ZEL_RDS_EVT_RT: {
      const auto *e = static_cast<const zel_rds_rt_evt *>(payload);
      ZF_CHECK(e->p_text == cb.rt_text && terminated_text(cb.rt_text, ZEL_RDS_RT_LEN));
      ZF_CHECK(e->grp_type == 0x2A || e->grp_type == 0x2B);
      ZF_CHECK(e->complete == (cb.rt_seg_mask == 0xFFFFFFFFu ? 1 : 0));
      break;
    }
    case ZEL_RDS_EVT_PIN:
      ZF_CHECK(payload == &cb.pin);
      check_pin(cb.pin);
      break;
    case ZEL_RDS_EVT_CT:
      ZF_CHECK(payload == &cb.ct);
      check_ct(cb.ct);
      break;
    case ZEL_RDS_EVT_ODA:
    case ZEL_RDS_EVT_ODA_TMC:
      check_oda_event(event, *static_cast<const zel_rds_oda_evt *>(payload));
      break;
    case ZEL_RDS_EVT_TDC: {
      const auto *e = static_cast<const zel_rds_tdc_evt *>(payload);
      ZF_CHECK(e->chan <= 31 && (e->len == 4 || e->len == 2));
      if (e->len == 2) ZF_CHECK(e->data[2] == 0 && e->data[3] == 0);
      break;
    }
    case ZEL_RDS_EVT_EWS:
      ZF_CHECK(static_cast<const zel_rds_seg_data *>(payload)->addr <= 31);
      break;
    case ZEL_RDS_EVT_SLC: {
      const auto *e = static_cast<const zel_rds_slc_evt *>(payload);
      ZF_CHECK(e->variant <= 7 && e->variant != 5);
      if (e->variant == 0) {
        ZF_CHECK(e->paging <= 15);
      } else {
        ZF_CHECK(e->data <= 0xFFF);
      }
      break;
    }
    case ZEL_RDS_EVT_CODE_TABLE: ZF_CHECK(payload == &cb.code_table && cb.code_table <= 2); break;
    case ZEL_RDS_EVT_EON: check_eon_event(*static_cast<const zel_rds_eon_evt *>(payload)); break;
    case ZEL_RDS_EVT_RTPLUS:
      ZF_CHECK(payload == &cb.rtp);
      check_rtp(cb.rtp);
      break;
    default: ZF_FAIL("event number beyond 19");
  }
}

// What holds at every delivery even after the host wrote into the block:
// counts within their arrays, texts with their 0 byte, names from the table.
void check_delivery(uint8_t event, const void *payload) {
  switch (event) {
    case ZEL_RDS_EVT_PTY: {
      const char *name = static_cast<const zel_rds_pty_evt *>(payload)->p_pty_name;
      ZF_CHECK(is_pty_name(name, 0) || is_pty_name(name, 1));
      break;
    }
    case ZEL_RDS_EVT_AF: {
      const auto &l = *static_cast<const zel_rds_af_list *>(payload);
      ZF_CHECK(l.count <= ZEL_RDS_AF_MAX && l.num_af <= ZEL_RDS_AF_MAX && l.sample_len <= 4);
      break;
    }
    case ZEL_RDS_EVT_PS:
    case ZEL_RDS_EVT_PTYN:
      ZF_CHECK(terminated_text(static_cast<const zel_rds_name_evt *>(payload)->p_text, 8));
      break;
    case ZEL_RDS_EVT_RT:
      ZF_CHECK(
          terminated_text(static_cast<const zel_rds_rt_evt *>(payload)->p_text, ZEL_RDS_RT_LEN));
      break;
    case ZEL_RDS_EVT_CODE_TABLE:
      ZF_CHECK(*static_cast<const uint8_t *>(payload) < ZEL_RDS_CODE_TABLES);
      break;
    case ZEL_RDS_EVT_EON: {
      const auto &e = *static_cast<const zel_rds_eon_evt *>(payload);
      ZF_CHECK(e.sub_type < ZEL_RDS_EON_SUB_TYPES);
      if (e.sub_type == ZEL_RDS_EON_PS) ZF_CHECK(terminated_text(e.p_ps, 8));
      if (e.sub_type == ZEL_RDS_EON_AF) ZF_CHECK(e.af.num_af <= ZEL_RDS_AF_MAX);
      if (e.sub_type == ZEL_RDS_EON_PTY) {
        ZF_CHECK(is_pty_name(e.p_pty_name, 0) || is_pty_name(e.p_pty_name, 1));
      }
      break;
    }
    case ZEL_RDS_EVT_RTPLUS: {
      const auto &r = *static_cast<const zel_rds_rtp *>(payload);
      ZF_CHECK(r.tag_count <= ZEL_RDS_RTP_TAGS);
      for (const zel_rds_rtp_tag &t : r.tags) {
        ZF_CHECK(t.start < ZEL_RDS_RT_LEN && t.content_type <= 63 && t.length <= 63);
      }
      break;
    }
    default: break;
  }
}

void reenter() {
  const Reentry kind = g_watch.reentry;
  g_watch.reentry = Reentry::kNone;
  if (kind == Reentry::kDecodeAndReset) {
    // Refused while a buffer is being decoded, without any effect.
    std::memcpy(&g_before, &zel_rds_cb, sizeof g_before);
    uint8_t group[ZEL_RDS_GROUP_BYTES] = {0x00, 0x12, 0x34, 0x10, 0x00, 0x00,
                                          0x20, 0x00, 0x00, 0x30, 0x00, 0x00};
    ZF_CHECK(ZEL_FmRDSDecode(g_watch.app_id, group, sizeof group) == ZEL_RDS_CALL_REFUSED);
    ZF_CHECK(ZEL_FmRDSResetDecoder(g_watch.app_id) == ZEL_RDS_CALL_REFUSED);
    ZF_CHECK(same_block(g_before, zel_rds_cb));
  } else if (kind == Reentry::kRegisterAgain) {
    checked_register(g_watch.pty_names, g_watch.evt_mask, g_watch.app_id);
  } else if (kind == Reentry::kInitAndRegister) {
    // Init clears everything, the guard too, so that a decode from this
    // callback is taken; once the callback returns the decode in progress
    // holds the guard again.
    ZEL_FmRDSInitDecoder();
    checked_register(g_watch.pty_names, g_watch.evt_mask, g_watch.app_id);
    uint8_t group[ZEL_RDS_GROUP_BYTES] = {0x00, 0x12, 0x34, 0x10, 0x20, 0x00,
                                          0x20, 0x41, 0x42, 0x30, 0x43, 0x44};
    checked_decode(g_watch.app_id, group, sizeof group);
    g_watch.in_decode = true;  // the outer call goes on
  }
}

void checking_cback(uint8_t event, void *payload, uint8_t app_id) {
  ZF_CHECK(event < ZEL_RDS_EVT_COUNT);
  if (event == ZEL_RDS_EVT_REGISTER) {
    ZF_CHECK(g_watch.in_register && !g_watch.register_seen);
    ZF_CHECK(app_id == g_watch.register_app && payload != nullptr);
    g_watch.register_seen = true;
    g_watch.register_status = *static_cast<const uint8_t *>(payload);
    ZF_CHECK(g_watch.register_status <= 1);
    return;
  }
  ZF_CHECK(g_watch.in_decode);  // every other event comes from a decode
  ZF_CHECK(payload != nullptr);
  check_delivery(event, payload);
  if (!g_watch.trusted) {
    if (g_watch.reentry != Reentry::kNone) reenter();
    return;
  }
  ZF_CHECK(app_id == g_watch.app_id && zel_rds_cb.app_id == app_id);
  ZF_CHECK(mask_allows(event));
  check_payload(event, payload);
  const uint8_t outer = g_watch.raising;
  g_watch.raising = event;
  check_decoder_state(zel_rds_cb);
  g_watch.raising = outer;
  if (g_watch.sink != nullptr) g_watch.sink(event, payload);
  if (g_watch.reentry != Reentry::kNone) reenter();
}

}  // namespace

void check_af_list(const zel_rds_af_list &list) {
  ZF_CHECK(list.count <= ZEL_RDS_AF_MAX);
  ZF_CHECK(list.method <= 2 && list.sample_len <= 4 && list.sample_len % 2 == 0);
  ZF_CHECK(list.reported <= 1 && list.lfmf_next <= 1 && list.report_due <= 1);
  ZF_CHECK(list.mismatch <= 5);
  ZF_CHECK(list.num_af <= 255 && list.expected <= 255 && list.tuned_code <= 255);
  for (unsigned i = 0; i < ZEL_RDS_AF_MAX; ++i) {
    const uint16_t f = list.freq[i];
    if (i >= list.count) {
      ZF_CHECK(f == 0 && list.band[i] == 0);  // empty slots hold nothing
      continue;
    }
    switch (list.band[i]) {
      // FM codes 1..204 only: codes 224..250 are never listed.
      case ZEL_RDS_BAND_FM: ZF_CHECK(f >= 8760 && f <= 10790 && f % 10 == 0); break;
      case ZEL_RDS_BAND_LF: ZF_CHECK(f >= ZEL_RDS_AF_LF_BASE_KHZ && f <= 279); break;
      case ZEL_RDS_BAND_MF:
        ZF_CHECK(f >= ZEL_RDS_AF_MF_BASE_KHZ &&
                 f <= ZEL_RDS_AF_MF_BASE_KHZ + ZEL_RDS_AF_LFMF_STEP_KHZ * (ZEL_RDS_AF_FM_MAX - 16));
        break;
      default: ZF_FAIL("AF entry without a band");
    }
    for (unsigned j = 0; j < i; ++j) ZF_CHECK(list.freq[j] != f);
  }
}

void check_decoder_state(const zel_rds_ctrl &cb) {
  if (!g_watch.trusted) return;
  ZF_CHECK(cb.app_id == g_watch.app_id && cb.evt_mask == g_watch.evt_mask);
  ZF_CHECK(cb.pty_names == g_watch.pty_names && cb.pty_names <= 1);
  ZF_CHECK(cb.busy == (g_watch.in_decode ? 1 : 0));
  ZF_CHECK(cb.decode_status == ZEL_RDS_OK);
  // Carry-over: whole records from a block A, zeros behind them.
  ZF_CHECK(cb.part_len <= ZEL_RDS_PART_BYTES && cb.part_len % ZEL_RDS_RECORD_BYTES == 0);
  if (cb.part_len != 0) ZF_CHECK((cb.part_grp[0] & ZEL_RDS_BLK_ID_MASK) == ZEL_RDS_BLK_A);
  for (unsigned i = cb.part_len; i < ZEL_RDS_PART_BYTES; ++i) ZF_CHECK(cb.part_grp[i] == 0);
  // Basic fields.
  ZF_CHECK(cb.confirm[0] == 0);
  for (unsigned e = 1; e <= 5; ++e) ZF_CHECK(cb.confirm[e] <= (e == g_watch.raising ? 3 : 2));
  ZF_CHECK(cb.pty <= 32 && (valid_tp_ta(cb.tp_ta) || cb.tp_ta == kNoTpTa));
  ZF_CHECK(cb.di <= 15 && cb.di_seg_mask <= 15 && cb.ms <= 2 && cb.code_table <= 2);
  check_pin(cb.pin);
  check_ct(cb.ct);
  // Texts keep their terminators.
  ZF_CHECK(terminated_text(cb.rt_text, ZEL_RDS_RT_LEN) && terminated_text(cb.ps_text, 8));
  ZF_CHECK(terminated_text(cb.ptyn_text, 8) && terminated_text(cb.eon_ps, 8));
  for (uint8_t level : cb.rt_blk_err) ZF_CHECK(level <= 3 || level == 0xFF);
  ZF_CHECK(cb.rt_ab == 0 || cb.rt_ab == 0x10);
  ZF_CHECK(cb.ps_grp == 0 || cb.ps_grp == 0x0A || cb.ps_grp == 0x0B);
  check_af_list(cb.af);
  check_af_list(cb.eon_af);
  ZF_CHECK(cb.eon_af.method == 0);  // lists of other networks are method A only
  check_oda_registry(cb);
  ZF_CHECK(valid_tp_ta(cb.eon_ta_state) || cb.eon_ta_state == 0xFF);
  // The count reaches 3 for the report of sub-type 6 and is cleared after it.
  ZF_CHECK(cb.eon_ta_count <= (g_watch.raising == ZEL_RDS_EVT_EON ? 3 : 2));
  check_rtp(cb.rtp);
}

void start_decoder(uint8_t pty_names, uint32_t evt_mask, uint8_t app_id, EventSink sink) {
  ZF_CHECK(ZEL_RdsVersion() ==
           ((ZEL_RDS_VERSION_MAJOR << 16) | (ZEL_RDS_VERSION_MINOR << 8) | ZEL_RDS_VERSION_PATCH));
  g_watch = Watch{};
  g_watch.sink = sink;
  ZEL_FmRDSInitDecoder();
  checked_register(pty_names, evt_mask, app_id);
  checked_reset(app_id);
}

void checked_register(uint8_t pty_names, uint32_t evt_mask, uint8_t app_id) {
  const bool free = zel_rds_cb.app_id == 0 || zel_rds_cb.app_id == app_id;
  std::memcpy(&g_before, &zel_rds_cb, sizeof g_before);
  const Watch outer = g_watch;
  g_watch.in_register = true;
  g_watch.register_app = app_id;
  g_watch.register_seen = false;
  const uint8_t status = ZEL_FmRDSRegister(pty_names, evt_mask, checking_cback, app_id);
  ZF_CHECK(g_watch.register_seen && g_watch.register_status == status);
  g_watch.in_register = outer.in_register;
  g_watch.register_app = outer.register_app;
  g_watch.register_seen = outer.register_seen;
  if (!free) {
    ZF_CHECK(status == ZEL_RDS_REFUSED && same_block(g_before, zel_rds_cb));
    return;
  }
  ZF_CHECK(status == ZEL_RDS_OK);
  g_watch.app_id = app_id;
  g_watch.evt_mask = evt_mask;
  g_watch.pty_names = pty_names != 0 ? 1 : 0;
  // Everything but the registration is 0 again (the re-entry guard aside).
  ZF_CHECK(zel_rds_cb.part_len == 0 && zel_rds_cb.pi == 0 && zel_rds_cb.suspended == 0);
}

namespace {

// Reset and Decode refuse another handle, a held decoder, and a call made
// while a buffer is being decoded.
bool refuses(uint8_t app_id) {
  return app_id != zel_rds_cb.app_id || zel_rds_cb.suspended != 0 || zel_rds_cb.busy != 0;
}

}  // namespace

void checked_reset(uint8_t app_id) {
  const bool refused = refuses(app_id);
  std::memcpy(&g_before, &zel_rds_cb, sizeof g_before);
  const uint8_t r = ZEL_FmRDSResetDecoder(app_id);
  if (refused) {
    ZF_CHECK(r == ZEL_RDS_CALL_REFUSED && same_block(g_before, zel_rds_cb));
    return;
  }
  ZF_CHECK(r == ZEL_RDS_OK);
  const zel_rds_ctrl &cb = zel_rds_cb;
  ZF_CHECK(cb.pty == 32 && cb.tp_ta == kNoTpTa && cb.eon_ta_state == 0xFF);
  ZF_CHECK(cb.af.expected == 255 && cb.part_len == 0 && cb.ps_text[0] == ' ');
  check_decoder_state(cb);
}

uint8_t checked_decode(uint8_t app_id, uint8_t *data, uint16_t len) {
  const bool refused = refuses(app_id);
  std::memcpy(&g_before, &zel_rds_cb, sizeof g_before);
  g_watch.in_decode = true;
  const uint8_t r = ZEL_FmRDSDecode(app_id, data, len);
  g_watch.in_decode = false;
  g_watch.reentry = Reentry::kNone;
  // Refused, empty and null calls raise no event, so no callback has
  // replaced the snapshot.
  if (refused) {
    ZF_CHECK(r == ZEL_RDS_CALL_REFUSED && same_block(g_before, zel_rds_cb));
    return r;
  }
  ZF_CHECK(r == ZEL_RDS_OK);
  if ((len < ZEL_RDS_RECORD_BYTES || data == nullptr) && g_watch.trusted) {
    ZF_CHECK(same_block(g_before, zel_rds_cb));  // nothing to decode, nothing changes
  }
  check_decoder_state(zel_rds_cb);
  return r;
}

void set_suspended(uint8_t value) { zel_rds_cb.suspended = value; }

void scribble(std::size_t offset, uint8_t value) {
  const std::size_t cback_at = offsetof(zel_rds_ctrl, p_cback);
  offset %= sizeof zel_rds_cb;
  if (offset >= cback_at && offset < cback_at + sizeof zel_rds_cb.p_cback) return;
  reinterpret_cast<uint8_t *>(&zel_rds_cb)[offset] = value;
  g_watch.trusted = false;
}

void reenter_at_next_event(Reentry kind) { g_watch.reentry = kind; }

}  // namespace zel::fuzz
