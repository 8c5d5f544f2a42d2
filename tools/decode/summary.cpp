#include "decode/summary.h"

#include <cinttypes>
#include <cstdio>

#include "common/bits_input.h"
#include "common/mpx_input.h"
#include "common/charset.h"
#include "common/rds_info.h"

namespace zel::tool {
namespace {

constexpr std::size_t kNameLen = ZEL_RDS_PS_LEN;

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string mhz_list(const std::vector<long> &khz) {
  std::string s;
  char buf[32];
  for (long f : khz) {
    if (!s.empty()) s += ' ';
    // FM in MHz with one decimal; LF/MF (below 65 MHz) stay in kHz.
    constexpr long kFmLowestKhz = 65000;
    if (f >= kFmLowestKhz) {
      std::snprintf(buf, sizeof buf, "%ld.%ld", f / 1000, f % 1000 / 100);
    } else {
      std::snprintf(buf, sizeof buf, "%ldkHz", f);
    }
    s += buf;
  }
  return s;
}

// Names of applications the tool knows by AID (RDS Forum ODA register).
const char *aid_name(uint16_t aid) {
  switch (aid) {
    case ZEL_RDS_AID_RTPLUS: return "RadioText Plus";
    case ZEL_RDS_AID_TMC: return "RDS-TMC (ALERT-C)";
    case 0xCD47: return "RDS-TMC (ALERT-C)";
    case 0x0093: return "DAB cross-referencing";
    case 0x6552: return "Enhanced RadioText";
    default: return nullptr;
  }
}

void line(std::string &out, const char *label, const std::string &value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-12s ", label);
  out += buf;
  out += value;
  out += '\n';
}

}  // namespace

Stats stats_between(const Stats &from, const Stats &to) {
  Stats d;
  d.lines = to.lines - from.lines;
  d.lost_groups = to.lost_groups - from.lost_groups;
  d.blocks = to.blocks - from.blocks;
  d.missing = to.missing - from.missing;
  for (int i = 0; i < 4; ++i) d.levels[i] = to.levels[i] - from.levels[i];
  for (unsigned i = 0; i < ZEL_RDS_GROUP_TYPES; ++i) d.group_types[i] = to.group_types[i] - from.group_types[i];
  d.bad_lines = to.bad_lines - from.bad_lines;
  d.groups_framed = to.groups_framed - from.groups_framed;
  d.sync = sync_between(from.sync, to.sync);
  d.signal = signal_between(from.signal, to.signal);
  return d;
}

void StationReport::on_event(uint8_t event, const void *payload) {
  if (event >= ZEL_RDS_EVT_COUNT) return;
  ++counts_[event];
  switch (event) {
    case ZEL_RDS_EVT_PI:
      has_pi_ = true;
      pi_ = *static_cast<const uint16_t *>(payload);
      break;
    case ZEL_RDS_EVT_PTY: {
      const auto &e = *static_cast<const zel_rds_pty_evt *>(payload);
      pty_ = e.pty;
      pty_name_ = trimmed(e.p_pty_name);
      break;
    }
    case ZEL_RDS_EVT_TP_TA: {
      const uint8_t v = *static_cast<const uint8_t *>(payload);
      tp_ = v & 1;
      ta_ = (v >> 4) & 1;
      break;
    }
    case ZEL_RDS_EVT_DI:
      di_ = *static_cast<const uint8_t *>(payload);
      break;
    case ZEL_RDS_EVT_MS:
      ms_ = *static_cast<const uint8_t *>(payload);
      break;
    case ZEL_RDS_EVT_AF: {
      const auto &af = *static_cast<const zel_rds_af_list *>(payload);
      af_.clear();
      for (unsigned i = 0; i < af.count && i < ZEL_RDS_AF_MAX; ++i) af_.push_back(af_khz(af.freq[i], af.band[i]));
      af_method_ = af.method == ZEL_RDS_AF_METHOD_A ? 'A' : af.method == ZEL_RDS_AF_METHOD_B ? 'B' : 0;
      break;
    }
    case ZEL_RDS_EVT_PS:
      ps_ = rds_text(static_cast<const zel_rds_name_evt *>(payload)->p_text, kNameLen, ctx_.code_table);
      break;
    case ZEL_RDS_EVT_PTYN:
      ptyn_ = rds_text(static_cast<const zel_rds_name_evt *>(payload)->p_text, kNameLen, ctx_.code_table);
      break;
    case ZEL_RDS_EVT_RT: {
      const auto &e = *static_cast<const zel_rds_rt_evt *>(payload);
      if (e.complete) rt_ = trimmed(rds_text(e.p_text, ZEL_RDS_RT_LEN, ctx_.code_table));
      break;
    }
    case ZEL_RDS_EVT_PIN:
      has_pin_ = true;
      pin_ = *static_cast<const zel_rds_pin *>(payload);
      break;
    case ZEL_RDS_EVT_CT: {
      const std::string iso = iso_clock_time(*static_cast<const zel_rds_ct *>(payload));
      if (!iso.empty()) ct_ = iso;
      break;
    }
    case ZEL_RDS_EVT_ODA:
    case ZEL_RDS_EVT_ODA_TMC: {
      const auto &o = *static_cast<const zel_rds_oda_evt *>(payload);
      oda_.insert({o.aid, o.grp_type});
      break;
    }
    case ZEL_RDS_EVT_SLC: {
      // IEC 62106, group 1A block C: variant 0 carries the extended country
      // code, variant 3 the language code.
      constexpr uint8_t kVariantEcc = 0, kVariantLanguage = 3;
      const auto &s = *static_cast<const zel_rds_slc_evt *>(payload);
      if (s.variant == kVariantEcc) ecc_ = s.ecc;
      if (s.variant == kVariantLanguage) language_ = s.data & 0xFF;
      break;
    }
    case ZEL_RDS_EVT_CODE_TABLE:
      code_tables_.insert(*static_cast<const uint8_t *>(payload));
      break;
    case ZEL_RDS_EVT_EON: {
      const auto &e = *static_cast<const zel_rds_eon_evt *>(payload);
      Network &n = eon_[e.pi_on];
      switch (e.sub_type) {
        case ZEL_RDS_EON_PS: n.ps = rds_text(e.p_ps, kNameLen, ctx_.code_table); break;
        case ZEL_RDS_EON_AF:
          n.af_khz.clear();
          for (unsigned i = 0; i < e.af.num_af && i < ZEL_RDS_AF_MAX; ++i) {
            if (e.af.freq[i] != 0) n.af_khz.push_back(af_khz(e.af.freq[i], e.af.band[i]));
          }
          break;
        case ZEL_RDS_EON_PTY: n.pty = trimmed(e.p_pty_name); break;
        case ZEL_RDS_EON_TA: n.ta = e.ta; break;
        case ZEL_RDS_EON_TP_TA:
          n.tp = e.tp_ta & 1;
          n.ta = (e.tp_ta >> 4) & 1;
          break;
        default: break;
      }
      break;
    }
    case ZEL_RDS_EVT_RTPLUS: {
      oda_.insert({ZEL_RDS_AID_RTPLUS, kGroup3A});
      const auto &r = *static_cast<const zel_rds_rtp *>(payload);
      rtplus_.clear();
      for (unsigned i = 0; i < r.tag_count && i < ZEL_RDS_RTP_TAGS; ++i) {
        const zel_rds_rtp_tag &t = r.tags[i];
        if (t.start >= ZEL_RDS_RT_LEN) continue;
        unsigned n = t.length + 1u;
        if (t.start + n > ZEL_RDS_RT_LEN) n = ZEL_RDS_RT_LEN - t.start;
        const char *name = rtplus_type_name(t.content_type);
        rtplus_.emplace_back(name != nullptr ? name : "?", rds_text(ctx_.rt_text + t.start, n, ctx_.code_table));
      }
      break;
    }
    default:
      break;
  }
}

std::string StationReport::report(const Stats &stats, bool rbds) const {
  std::string out;
  char buf[160];
  if (has_pi_) {
    std::snprintf(buf, sizeof buf, "0x%04X", pi_);
    std::string v = buf;
    const std::string call = rbds ? rbds_call_sign(pi_) : std::string();
    if (!call.empty()) {
      v += "  call sign " + call;
    } else if (!rbds) {
      std::snprintf(buf, sizeof buf, "  country code %X, %s", pi_ >> 12, pi_area(pi_));
      v += buf;
      if (ecc_ >= 0) {
        std::snprintf(buf, sizeof buf, ", ECC 0x%02X", ecc_);
        v += buf;
        if (const char *country = country_name(static_cast<uint8_t>(ecc_), pi_)) v += std::string(" (") + country + ")";
      }
    }
    line(out, "PI", v);
  } else {
    line(out, "PI", "-");
  }
  if (pty_ >= 0) {
    std::snprintf(buf, sizeof buf, "%d %s (%s)", pty_, pty_name_.c_str(), rbds ? "RBDS" : "RDS");
    line(out, "PTY", buf);
  } else {
    line(out, "PTY", "-");
  }
  line(out, "PS", ps_.empty() ? "-" : "\"" + ps_ + "\"");
  line(out, "PTYN", ptyn_.empty() ? "-" : "\"" + ptyn_ + "\"");
  line(out, "RadioText", rt_.empty() ? "-" : "\"" + rt_ + "\"");
  if (!rtplus_.empty()) {
    std::string v;
    for (const auto &item : rtplus_) {
      if (!v.empty()) v += "; ";
      v += item.first + " \"" + item.second + "\"";
    }
    line(out, "RT+", v);
  }
  std::string flags = tp_ < 0 ? std::string("-") : std::string("TP ") + (tp_ ? "on" : "off") + ", TA " + (ta_ ? "on" : "off");
  line(out, "TP/TA", flags);
  if (ms_ > 0) line(out, "Music/speech", ms_ == ZEL_RDS_MS_MUSIC ? "music" : "speech");
  if (di_ >= 0) {
    std::string v;
    static const char *const kDi[4] = {"stereo", "artificial head", "compressed", "dynamic PTY"};
    for (int k = 0; k < 4; ++k) {
      if (di_ >> k & 1) v += (v.empty() ? "" : ", ") + std::string(kDi[k]);
    }
    line(out, "DI", v.empty() ? "mono" : v);
  }
  if (af_.empty()) {
    line(out, "AF", "-");
  } else {
    std::snprintf(buf, sizeof buf, " (method %c)", af_method_ ? af_method_ : '?');
    line(out, "AF", mhz_list(af_) + " MHz" + buf);
  }
  line(out, "Clock time", ct_.empty() ? "-" : ct_);
  if (has_pin_) {
    std::snprintf(buf, sizeof buf, "day %u, %02u:%02u", pin_.day, pin_.hour, pin_.minute);
    line(out, "PIN", buf);
  }
  if (language_ >= 0) {
    std::snprintf(buf, sizeof buf, "0x%02X", language_);
    const char *name = language_name(static_cast<uint8_t>(language_));
    line(out, "Language", name != nullptr ? std::string(name) + " (" + buf + ")" : std::string(buf));
  }
  if (!code_tables_.empty()) {
    std::string v;
    for (int t : code_tables_) v += (v.empty() ? "G" : ", G") + std::to_string(t);
    line(out, "Code tables", v);
  }
  if (eon_.empty()) {
    line(out, "EON", "-");
  } else {
    bool first = true;
    for (const auto &kv : eon_) {
      std::snprintf(buf, sizeof buf, "0x%04X", kv.first);
      std::string v = buf;
      if (!kv.second.ps.empty()) v += " \"" + kv.second.ps + "\"";
      if (!kv.second.pty.empty()) v += " PTY " + kv.second.pty;
      if (kv.second.tp >= 0) v += std::string(" TP ") + (kv.second.tp ? "on" : "off");
      if (kv.second.ta >= 0) v += std::string(" TA ") + (kv.second.ta ? "on" : "off");
      if (!kv.second.af_khz.empty()) v += " AF " + mhz_list(kv.second.af_khz);
      line(out, first ? "EON" : "", v);
      first = false;
    }
  }
  if (oda_.empty()) {
    line(out, "ODA", "-");
  } else {
    std::map<uint16_t, std::string> apps;
    for (const auto &o : oda_) {
      std::string &v = apps[o.first];
      if (o.second != kGroup3A) v += (v.empty() ? "" : ", ") + group_name(o.second);
    }
    bool first = true;
    for (const auto &kv : apps) {
      std::snprintf(buf, sizeof buf, "0x%04X", kv.first);
      std::string v = buf;
      if (const char *name = aid_name(kv.first)) v += std::string(" ") + name;
      if (!kv.second.empty()) v += " in " + kv.second;
      line(out, first ? "ODA" : "", v);
      first = false;
    }
  }
  std::string types;
  for (unsigned t = 0; t < ZEL_RDS_GROUP_TYPES; ++t) {
    if (stats.group_types[t] == 0) continue;
    const std::string name = group_name(zel_rds_group_type_code(zel_rds_group_type_of_index(t)));
    std::snprintf(buf, sizeof buf, "%s%s:%" PRIu64, types.empty() ? "" : " ", name.c_str(), stats.group_types[t]);
    types += buf;
  }
  std::snprintf(buf, sizeof buf, "%" PRIu64 " (%" PRIu64 " lost entirely)", stats.lines, stats.lost_groups);
  line(out, "Groups", buf);
  line(out, "Group types", types.empty() ? "-" : types);
  std::snprintf(buf, sizeof buf,
                "%" PRIu64 " received, %" PRIu64 " missing; error levels 0:%" PRIu64 " 1:%" PRIu64 " 2:%" PRIu64
                " 3:%" PRIu64,
                stats.blocks, stats.missing, stats.levels[0], stats.levels[1], stats.levels[2], stats.levels[3]);
  line(out, "Blocks", buf);
  for (const auto &kv : sync_report(stats.sync)) line(out, kv.first.c_str(), kv.second);
  for (const auto &kv : signal_report(stats.signal, stats.sync)) line(out, kv.first.c_str(), kv.second);
  std::snprintf(buf, sizeof buf, "%" PRIu64, stats.bad_lines);
  line(out, "Bad lines", buf);
  return out;
}

}  // namespace zel::tool
