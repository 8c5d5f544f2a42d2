#include "confirm.h"

#include <algorithm>

namespace zelcli {
namespace {

constexpr std::size_t kNameLen = 8;
constexpr uint8_t kAllPairs = 0x0F;

// Hands a PS or PTYN on with its event number as a constant, so that the
// record (a single pointer) never reaches, even after inlining, the readers
// of the other events, whose records are larger.
void pass_name(EventSink &down, uint8_t event, const uint8_t *text) {
  const zel_rds_name_evt e = {text};
  if (event == ZEL_RDS_EVT_PS) {
    down.on_event(ZEL_RDS_EVT_PS, &e);
  } else if (event == ZEL_RDS_EVT_PTYN) {
    down.on_event(ZEL_RDS_EVT_PTYN, &e);
  }
}

// Group type code from block B: GGGG V ...........
uint8_t group_type(uint16_t b) {
  return static_cast<uint8_t>((b >> 12) << 4 | ((b & 0x0800) != 0 ? 0xB : 0xA));
}

// The code-table designators of IEC 62106 (G0, G1, G2): never text.
bool is_designator(uint16_t pair) { return pair == 0x0F0F || pair == 0x0E0E || pair == 0x1B6E; }

// Character pairs that carry a RadioText: up to its last character that is
// not a space (stations pad with spaces as well as end with a carriage
// return, held as 0).
unsigned rt_pairs(const uint8_t *text) {
  std::size_t len = 0, shown = 0;
  while (len < ZEL_RDS_RT_LEN && text[len] != 0) {
    if (text[len] != ' ') shown = len + 1;
    ++len;
  }
  // The pair holding the carriage return is sent too.
  if (len < ZEL_RDS_RT_LEN && shown == len) shown = len + 1;
  const unsigned pairs = static_cast<unsigned>((shown + 1) / 2);
  return pairs > 0 ? pairs : 1;
}

}  // namespace

void Confirmer::reset() {
  rec_pos_ = -1;
  grouped_ = false;
  std::memset(&ps_, 0, sizeof ps_);
  std::memset(&ptyn_, 0, sizeof ptyn_);
  std::memset(rt_text_, 0, sizeof rt_text_);
  rt_has_ = false;
  std::memset(&rt_hist_, 0, sizeof rt_hist_);
  rt_hist_ab_ = 0;
  toggle_pending_ = false;
  rt_pairs_ = 1;
  std::memset(rt_passed_, 0, sizeof rt_passed_);
  rt_has_passed_ = false;
  std::memset(last_, 0, sizeof last_);
  net_count_ = 0;
  pi_known_ = false;
  ctx_.code_table = 0;
  std::memset(ctx_.rt_text, 0, sizeof ctx_.rt_text);
  ctx_.rt_ab = 0;
  ctx_.rt_complete = false;
  has_rtp_ = false;
  has_af_ = false;
  std::memset(af_codes_, 0, sizeof af_codes_);
  rtp_grp_ = 0;
  rt_gen_ = 0;
  groups_ = 0;
  ct_anchor_.valid = false;
  ct_odd_.valid = false;
  std::memset(tag_gen_, 0, sizeof tag_gen_);
  std::memset(&rtp_hist_, 0, sizeof rtp_hist_);
}

void Confirmer::on_records(const uint8_t *r, std::size_t n) {
  if (grouped_) return;
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES) {
    if ((r[i] & ZEL_RDS_BLK_ID_MASK) == ZEL_RDS_BLK_A) ++groups_;
  }
  // Groups as the library frames them: A, B, C or C', D in a row. A group
  // with a block lost is decoded by nobody, so it is evidence of nothing.
  static const uint8_t kNext[4] = {ZEL_RDS_BLK_A, ZEL_RDS_BLK_B, ZEL_RDS_BLK_C, ZEL_RDS_BLK_D};
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES) {
    const uint8_t id = r[i] & ZEL_RDS_BLK_ID_MASK;
    const uint8_t level = static_cast<uint8_t>((r[i] & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT);
    const uint16_t v = static_cast<uint16_t>(r[i + 1] << 8 | r[i + 2]);
    if (id == ZEL_RDS_BLK_A) {
      rec_pos_ = 0;
    } else if (rec_pos_ >= 1 && rec_pos_ <= 3 &&
               (id == kNext[rec_pos_] || (rec_pos_ == 2 && id == ZEL_RDS_BLK_CP))) {
      // In sequence.
    } else {
      rec_pos_ = -1;
      continue;
    }
    rec_blk_[rec_pos_] = v;
    rec_level_[rec_pos_] = level;
    if (rec_pos_ == 3) {
      on_group(rec_blk_, rec_level_);
      rec_pos_ = -1;
    } else {
      ++rec_pos_;
    }
  }
}

void Confirmer::on_group(const uint16_t *blk, const uint8_t *level) {
  // The library takes block B only when error-free, names from blocks of
  // level 1 at most, EON from error-free blocks C and D.
  if (raw_ || level[1] != 0) return;
  const uint8_t type = group_type(blk[1]);
  switch (type) {
    case 0x0A:
      // AF codes come in block C, taken by the library only when error-free.
      if (level[2] == 0) {
        const uint8_t codes[2] = {static_cast<uint8_t>(blk[2] >> 8), static_cast<uint8_t>(blk[2] & 0xFF)};
        for (uint8_t code : codes) {
          if (af_codes_[code] < 255) ++af_codes_[code];
        }
        if (has_af_) pass_af();
      }
      if (level[3] <= 1) name_evidence(ps_, blk[1] & 3u, blk[3], ZEL_RDS_EVT_PS);
      break;
    case 0x0B:
      if (level[3] <= 1) name_evidence(ps_, blk[1] & 3u, blk[3], ZEL_RDS_EVT_PS);
      break;
    case 0x2A: {
      // Block B: GGGG V T PPPPP F SSSS: F the A/B flag, S the segment.
      const unsigned seg = blk[1] & 0xFu;
      rt_flag((blk[1] & 0x10) != 0 ? 1 : 0);
      if (level[2] <= 1 && !(seg == 0 && is_designator(blk[2]))) rt_evidence(2 * seg, blk[2]);
      if (level[3] <= 1) rt_evidence(2 * seg + 1, blk[3]);
      break;
    }
    case 0x2B: {
      const unsigned seg = blk[1] & 0xFu;
      rt_flag((blk[1] & 0x10) != 0 ? 1 : 0);
      if (level[3] <= 1 && !(seg == 0 && is_designator(blk[3]))) rt_evidence(seg, blk[3]);
      break;
    }
    case 0xAA: {
      const unsigned seg = blk[1] & 1u;
      if (level[2] <= 1) name_evidence(ptyn_, seg * 2, blk[2], ZEL_RDS_EVT_PTYN);
      if (level[3] <= 1) name_evidence(ptyn_, seg * 2 + 1, blk[3], ZEL_RDS_EVT_PTYN);
      break;
    }
    case 0xEA: {
      if (level[2] != 0 || level[3] != 0) break;
      Network *net = network(blk[3], true);
      if (net != nullptr && net->groups < 0xFFFF) ++net->groups;
      const unsigned variant = blk[1] & 0xFu;
      constexpr unsigned kLastPsVariant = 3;
      if (variant <= kLastPsVariant) eon_ps_pair(blk[3], variant, blk[2]);
      break;
    }
    case 0xEB: {
      if (level[3] != 0) break;
      Network *net = network(blk[3], true);
      if (net != nullptr && net->groups < 0xFFFF) ++net->groups;
      break;
    }
    case 0x3A: {
      // Group 3A: the application group type code in block B bits 4..0, the
      // AID in block D.
      constexpr uint16_t kAidRtPlus = 0x4BD7;
      if (level[3] != 0 || blk[3] != kAidRtPlus) break;
      const unsigned a = blk[1] & 0x1Fu;
      rtp_grp_ = a == 0 ? 0 : static_cast<uint8_t>((a >> 1) << 4 | ((a & 1) != 0 ? 0xB : 0xA));
      break;
    }
    default:
      if (type == rtp_grp_ && level[2] == 0 && level[3] == 0) rtplus_evidence(blk);
      break;
  }
}

void Confirmer::rtplus_evidence(const uint16_t *blk) {
  // RT+ group: block B ...... T R CCC, block C CCC SSSSSS LLLLLL C, block D
  // CCCCC SSSSSS LLLLL: two content types, each with start and length.
  const unsigned type1 = (blk[1] & 7u) << 3 | blk[2] >> 13;
  const uint16_t tag1 = static_cast<uint16_t>(((blk[2] >> 7) & 0x3Fu) << 8 | ((blk[2] >> 1) & 0x3Fu));
  const unsigned type2 = (blk[2] & 1u) << 5 | blk[3] >> 11;
  const uint16_t tag2 = static_cast<uint16_t>(((blk[3] >> 5) & 0x3Fu) << 8 | (blk[3] & 0x1Fu));
  // A station with one tag sends it in both places of a group: that is one
  // reception.
  rtp_hist_.note(type1, tag1);
  if (type2 != type1 || tag2 != tag1) rtp_hist_.note(type2, tag2);
  tag_gen_[type1] = rt_gen_ + 1;
  tag_gen_[type2] = rt_gen_ + 1;
}

void Confirmer::name_evidence(NameCheck &check, unsigned pair, uint16_t value, uint8_t event) {
  if (pair == 0 && is_designator(value)) return;
  check.hist.note(pair, value);
  name_check(check, event);
}

void Confirmer::name_check(NameCheck &check, uint8_t event) {
  if (!check.has_candidate) return;
  const unsigned twice = check.hist.twice(check.candidate, 4);
  if (twice > check.best) check.best = static_cast<uint8_t>(twice);
  if (twice == 4) name_pass(check, event);
}

void Confirmer::name_pass(NameCheck &check, uint8_t event) {
  if (check.has_passed && std::memcmp(check.passed, check.candidate, kNameLen) == 0) return;
  std::memcpy(check.passed, check.candidate, sizeof check.passed);
  check.has_passed = true;
  pass_name(down_, event, check.passed);
}

void Confirmer::name_candidate(NameCheck &check, const uint8_t *text, uint8_t event) {
  if (raw_) {
    pass_name(down_, event, text);
    return;
  }
  if (check.has_candidate) {
    unsigned changed_pairs = 0;
    for (unsigned k = 0; k < 4; ++k) {
      if (std::memcmp(check.candidate + 2 * k, text + 2 * k, 2) != 0) ++changed_pairs;
    }
    constexpr unsigned kNewName = 3, kHalf = 2;
    if (changed_pairs >= kNewName && check.best >= kHalf) name_pass(check, event);
  }
  std::memcpy(check.candidate, text, kNameLen);
  check.candidate[kNameLen] = 0;
  check.has_candidate = true;
  check.best = 0;
  name_check(check, event);
}

void Confirmer::radiotext(const zel_rds_rt_evt &e) {
  if (raw_) {
    down_.on_event(ZEL_RDS_EVT_RT, &e);
    return;
  }
  if (e.complete == 0) {
    rt_has_ = false;
    return;
  }
  if (rt_has_ && std::memcmp(rt_text_, e.p_text, ZEL_RDS_RT_LEN) == 0) return;
  std::memcpy(rt_text_, e.p_text, ZEL_RDS_RT_LEN);
  rt_text_[ZEL_RDS_RT_LEN] = 0;
  rt_has_ = true;
  rt_grp_ = e.grp_type;
  rt_pairs_ = rt_pairs(rt_text_);
  rt_check();
}

void Confirmer::rt_flag(uint8_t ab) {
  // A new A/B flag starts a new text: the last one counts if enough of it
  // had come twice. A flag read wrong would end a text that goes on, so the
  // new flag counts once a second group carries it. The pair counts go on:
  // stations that flip the flag with every transmission send the same
  // pairs again.
  if (toggle_pending_) {
    toggle_pending_ = false;
    if (ab == toggle_ab_) {
      if (toggle_ok_) pass_radiotext(toggle_text_);
      rt_hist_ab_ = ab;
      ++rt_gen_;
    }
  }
  if (ab != rt_hist_ab_ && !toggle_pending_) {
    toggle_pending_ = true;
    toggle_ab_ = ab;
    toggle_ok_ = rt_half_twice();
    std::memcpy(toggle_text_, rt_text_, sizeof toggle_text_);
  }
}

void Confirmer::rt_evidence(unsigned pair, uint16_t value) {
  // The library holds a carriage return as 0.
  constexpr uint8_t kCr = 0x0D;
  uint8_t c1 = static_cast<uint8_t>(value >> 8), c2 = static_cast<uint8_t>(value & 0xFF);
  if (c1 == kCr) c1 = 0;
  if (c2 == kCr) c2 = 0;
  rt_hist_.note(pair, static_cast<uint16_t>(c1 << 8 | c2), rt_gen_);
  rt_check();
}

void Confirmer::rt_check() {
  if (rt_has_ && rt_hist_.twice(rt_text_, rt_pairs_) == rt_pairs_) pass_radiotext(rt_text_);
}

bool Confirmer::rt_half_twice() const {
  return rt_has_ && 2 * rt_hist_.twice(rt_text_, rt_pairs_) >= rt_pairs_ && !rt_hist_.misread(rt_text_, rt_pairs_);
}

void Confirmer::flush_radiotext() {
  // The stream ends before the text came twice: half of it will do.
  if (rt_half_twice()) pass_radiotext(rt_text_);
  rt_has_ = false;
}

void Confirmer::pass_radiotext(const uint8_t *text) {
  if (rt_has_passed_ && std::memcmp(rt_passed_, text, ZEL_RDS_RT_LEN) == 0) return;
  std::memcpy(rt_passed_, text, sizeof rt_passed_);
  rt_has_passed_ = true;
  const zel_rds_rt_evt out = {rt_passed_, rt_grp_, 1};
  down_.on_event(ZEL_RDS_EVT_RT, &out);
  pass_rtplus();
}

void Confirmer::finish() {
  if (raw_) return;
  flush_radiotext();
}

Confirmer::Network *Confirmer::network(uint16_t pi, bool create) {
  for (std::size_t i = 0; i < net_count_; ++i) {
    if (nets_[i].pi == pi) return &nets_[i];
  }
  if (!create) return nullptr;
  Network *slot = nullptr;
  if (net_count_ < kNetworks) {
    slot = &nets_[net_count_++];
  } else {
    // A full table holds mostly PIs read wrong once; one of those gives way.
    for (std::size_t i = 0; i < net_count_ && slot == nullptr; ++i) {
      if (nets_[i].groups <= 1) slot = &nets_[i];
    }
    if (slot == nullptr) return nullptr;
  }
  std::memset(static_cast<void *>(slot), 0, sizeof *slot);
  slot->pi = pi;
  return slot;
}

void Confirmer::eon_ps_pair(uint16_t pi, unsigned seg, uint16_t pair) {
  Network *net = network(pi, false);
  if (net == nullptr) return;
  net->ps[2 * seg] = static_cast<uint8_t>(pair >> 8);
  net->ps[2 * seg + 1] = static_cast<uint8_t>(pair & 0xFF);
  net->ps_mask = static_cast<uint8_t>(net->ps_mask | 1u << seg);
  if (net->ps_mask != kAllPairs) return;
  net->ps_mask = 0;
  const bool again = net->has_last_ps && std::memcmp(net->last_ps, net->ps, kNameLen) == 0;
  std::memcpy(net->last_ps, net->ps, kNameLen);
  net->has_last_ps = true;
  if (!again || (net->has_passed_ps && std::memcmp(net->passed_ps, net->ps, kNameLen) == 0)) return;
  std::memcpy(net->passed_ps, net->ps, kNameLen);
  net->passed_ps[kNameLen] = 0;
  net->has_passed_ps = true;
  zel_rds_eon_evt e;
  std::memset(static_cast<void *>(&e), 0, sizeof e);
  e.pi_on = pi;
  e.sub_type = ZEL_RDS_EON_PS;
  e.p_ps = net->passed_ps;
  down_.on_event(ZEL_RDS_EVT_EON, &e);
}

void Confirmer::eon(const zel_rds_eon_evt &e) {
  if (raw_) {
    down_.on_event(ZEL_RDS_EVT_EON, &e);
    return;
  }
  // Names are assembled from the groups themselves (on_group).
  if (e.sub_type == ZEL_RDS_EON_PS || e.sub_type >= 8) return;
  constexpr uint16_t kConfirmingGroups = 1;
  Network *net = network(e.pi_on, false);
  if (net == nullptr || net->groups < kConfirmingGroups) return;
  // Compare only the bytes that the sub-type defines.
  std::size_t n = 4;
  switch (e.sub_type) {
    case ZEL_RDS_EON_AF: n = 4 + sizeof e.af; break;
    case ZEL_RDS_EON_MAPPED: n = offsetof(zel_rds_eon_evt, mapped_freq) + 2; break;
    case ZEL_RDS_EON_PIN: n = offsetof(zel_rds_eon_evt, minute) + 1; break;
    case ZEL_RDS_EON_PTY: n = offsetof(zel_rds_eon_evt, p_pty_name) + sizeof e.p_pty_name; break;
    case ZEL_RDS_EON_TA: n = offsetof(zel_rds_eon_evt, ta) + 1; break;
    case ZEL_RDS_EON_TP_TA: n = offsetof(zel_rds_eon_evt, tp_ta) + 1; break;
    case ZEL_RDS_EON_LINK: n = offsetof(zel_rds_eon_evt, lsn_lo) + 1; break;
    default: break;
  }
  static_assert(sizeof(zel_rds_eon_evt) <= sizeof net->last[0], "room for the largest payload");
  uint8_t copy[sizeof net->last[0]] = {0};
  std::memcpy(copy, &e, n);
  if (net->has_last[e.sub_type] && std::memcmp(net->last[e.sub_type], copy, n) == 0) return;
  std::memcpy(net->last[e.sub_type], copy, n);
  net->has_last[e.sub_type] = true;
  down_.on_event(ZEL_RDS_EVT_EON, &e);
}

bool Confirmer::clock_time_fits(const zel_rds_ct &ct) {
  // Stations send the time once a minute; 11.4 groups a second make 684
  // groups a minute. A time that is off from the last one by more than the
  // groups between them allow is a misread, unless the next time agrees
  // with it (then the last one was).
  constexpr double kGroupsPerMinute = 684.0;
  constexpr double kSlackMinutes = 2.0;
  const double minutes = static_cast<double>(ct.mjd) * 1440.0 + ct.hour * 60.0 + ct.minute;
  auto agrees = [&](const TimeMark &mark) {
    const double expected = mark.minutes + static_cast<double>(groups_ - mark.groups) / kGroupsPerMinute;
    return minutes - expected <= kSlackMinutes && expected - minutes <= kSlackMinutes;
  };
  const TimeMark now = {minutes, groups_, true};
  if (!ct_anchor_.valid || agrees(ct_anchor_) || (ct_odd_.valid && agrees(ct_odd_))) {
    ct_anchor_ = now;
    ct_anchor_.valid = true;
    ct_odd_.valid = false;
    return true;
  }
  ct_odd_ = now;
  ct_odd_.valid = true;
  return false;
}

void Confirmer::pass_af() {
  // A block C with an undetected error adds a frequency the station does
  // not send: the list counts once the code of each of its FM frequencies
  // has come twice.
  constexpr uint8_t kBandFm = 1;
  constexpr long kFmBase = 875;  // AF code = frequency in 100 kHz - 875
  const unsigned n = af_.count < ZEL_RDS_AF_MAX ? af_.count : ZEL_RDS_AF_MAX;
  if (n == 0) return;
  uint32_t entries[ZEL_RDS_AF_MAX];
  for (unsigned i = 0; i < n; ++i) {
    if (af_.band[i] == kBandFm) {
      const long code = af_.freq[i] / 10 - kFmBase;
      if (code < 1 || code > 255 || af_codes_[code] < 2) return;
    }
    entries[i] = static_cast<uint32_t>(af_.band[i]) << 16 | af_.freq[i];
  }
  // The same frequencies in another order are the same list.
  std::sort(entries, entries + n);
  uint8_t key[1 + sizeof entries];
  static_assert(sizeof key <= sizeof last_[0].bytes, "room for the list");
  std::memset(key, 0, sizeof key);
  key[0] = af_.method;
  std::memcpy(key + 1, entries, n * sizeof entries[0]);
  if (!changed(last_[ZEL_RDS_EVT_AF], key, sizeof key)) return;
  down_.on_event(ZEL_RDS_EVT_AF, &af_);
}

void Confirmer::pass_rtplus() {
  // The tags are positions in the RadioText: shown once it is whole, again
  // when the tags or the text change. The library keeps a tag until the
  // item toggle changes, so a tag of an earlier text would point into the
  // new one: only the tags sent while the current text stands are shown.
  if (!has_rtp_ || !ctx_.rt_complete) return;
  // And while the RadioText is the confirmed one, so that the tagged
  // characters are not those of a misread pair.
  if (!rt_has_passed_ || std::memcmp(rt_passed_, ctx_.rt_text, ZEL_RDS_RT_LEN) != 0) return;
  zel_rds_rtp out;
  std::memset(&out, 0, sizeof out);
  out.running = rtp_.running;
  out.toggle = rtp_.toggle;
  for (unsigned i = 0; i < rtp_.tag_count && i < ZEL_RDS_RTP_TAGS; ++i) {
    const zel_rds_rtp_tag &t = rtp_.tags[i];
    if (t.content_type >= 64 || tag_gen_[t.content_type] != rt_gen_ + 1) continue;
    // Like a text, a tag counts once it has come twice.
    const unsigned k = t.content_type;
    if (rtp_hist_.count[k] < 2 || rtp_hist_.value[k] != (t.start << 8 | t.length)) continue;
    out.tags[out.tag_count++] = t;
  }
  // Tags still waiting for their second reception: nothing to show yet.
  if (out.tag_count == 0 && rtp_.tag_count != 0) return;
  uint8_t key[sizeof out + ZEL_RDS_RT_LEN];
  static_assert(sizeof key <= sizeof last_[0].bytes, "room for tags and text");
  std::memcpy(key, &out, sizeof out);
  std::memcpy(key + sizeof out, ctx_.rt_text, ZEL_RDS_RT_LEN);
  if (!changed(last_[ZEL_RDS_EVT_RTPLUS], key, sizeof key)) return;
  down_.on_event(ZEL_RDS_EVT_RTPLUS, &out);
}

bool Confirmer::changed(Last &last, const void *p, std::size_t n) {
  if (last.same(p, n)) return false;
  last.set(p, n);
  return true;
}

void Confirmer::on_event(uint8_t event, const void *payload) {
  switch (event) {
    case ZEL_RDS_EVT_CODE_TABLE:
      ctx_.code_table = *static_cast<const uint8_t *>(payload);
      break;
    case ZEL_RDS_EVT_RT: {
      const auto &e = *static_cast<const zel_rds_rt_evt *>(payload);
      std::memcpy(ctx_.rt_text, e.p_text, ZEL_RDS_RT_LEN);
      ctx_.rt_text[ZEL_RDS_RT_LEN] = 0;
      ctx_.rt_ab = zel_rds_cb.rt_ab != 0 ? 1 : 0;
      ctx_.rt_complete = e.complete != 0;
      radiotext(e);
      if (!raw_) pass_rtplus();
      return;
    }
    default:
      break;
  }
  if (event == ZEL_RDS_EVT_PI) pi_known_ = true;
  switch (event) {
    case ZEL_RDS_EVT_PS:
      name_candidate(ps_, static_cast<const zel_rds_name_evt *>(payload)->p_text, event);
      return;
    case ZEL_RDS_EVT_PTYN:
      name_candidate(ptyn_, static_cast<const zel_rds_name_evt *>(payload)->p_text, event);
      return;
    case ZEL_RDS_EVT_EON:
      eon(*static_cast<const zel_rds_eon_evt *>(payload));
      return;
    default:
      break;
  }
  if (raw_) {
    down_.on_event(event, payload);
    return;
  }
  switch (event) {
    case ZEL_RDS_EVT_AF:
      std::memcpy(&af_, payload, sizeof af_);
      has_af_ = true;
      pass_af();
      return;
    case ZEL_RDS_EVT_CT: {
      // A time heard before the station is identified may be another's:
      // the first groups after tuning in.
      // The PI event may be masked out: the control block tells too (a PI
      // held with its counter back at 0 is a confirmed one).
      if (!pi_known_ && (zel_rds_cb.pi == 0 || zel_rds_cb.confirm[ZEL_RDS_EVT_PI] != 0)) return;
      const auto &ct = *static_cast<const zel_rds_ct *>(payload);
      if (ct.hour > 23 || ct.minute > 59 || !clock_time_fits(ct)) return;
      if (!changed(last_[event], &ct, sizeof ct)) return;
      break;
    }
    case ZEL_RDS_EVT_RTPLUS:
      std::memcpy(&rtp_, payload, sizeof rtp_);
      has_rtp_ = true;
      pass_rtplus();
      return;
    case ZEL_RDS_EVT_SLC:
    case ZEL_RDS_EVT_CODE_TABLE: {
      const std::size_t n = event == ZEL_RDS_EVT_SLC ? sizeof(zel_rds_slc_evt) : 1;
      if (!changed(last_[event], payload, n)) return;
      break;
    }
    case ZEL_RDS_EVT_ODA:
    case ZEL_RDS_EVT_ODA_TMC: {
      // Announcements repeat every few seconds: pass each one on once.
      const auto &o = *static_cast<const zel_rds_oda_evt *>(payload);
      constexpr uint8_t kAnnouncement = 0x3A;
      if (o.grp_type == kAnnouncement) {
        const uint8_t key[4] = {static_cast<uint8_t>(o.aid >> 8), static_cast<uint8_t>(o.aid),
                                static_cast<uint8_t>(o.msg >> 8), static_cast<uint8_t>(o.msg)};
        if (!changed(last_[event], key, sizeof key)) return;
      }
      break;
    }
    default:
      break;
  }
  down_.on_event(event, payload);
}

}  // namespace zelcli
