// `zelrds encode`: station settings from options or a JSON file, checked
// before they reach the encoder, then groups as hex lines or block records.
#include "encode_cmd.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "charset.h"
#include "cli.h"
#include "rds_info.h"

namespace zelcli {
namespace {

constexpr std::size_t kPsLen = 8;
constexpr std::size_t kPsTextMax = 16;
constexpr std::size_t kRtMax = ZEL_RDS_RT_LEN;
constexpr std::size_t kRtItemsMax = ZEL_RDSE_RT_ITEMS;
constexpr std::size_t kSeparatorLen = 3;  // " - " between RadioText items
// Groups sent when neither --groups nor --cycle is given: 100 s of RDS at
// 11.4 groups per second, enough for a receiver to confirm every text.
constexpr long kDefaultGroups = 1140;
constexpr long kMaxGroups = 100000000;
// A cycle ends once every feature has been sent; a guard against one that
// never does.
constexpr int kMaxCycleCalls = 1000;

bool fail(std::string *error, const std::string &msg) {
  *error = msg;
  return false;
}

bool parse_long(const std::string &s, int base, long *v) {
  if (s.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long r = std::strtol(s.c_str(), &end, base);
  if (errno != 0 || end == s.c_str() || *end != '\0') return false;
  *v = r;
  return true;
}

bool parse_ranged(const std::string &name, const std::string &s, long lo, long hi, long *v, std::string *error) {
  if (!parse_long(s, 10, v) || *v < lo || *v > hi) {
    return fail(error, name + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                           ", got '" + s + "'");
  }
  return true;
}

bool rds_bytes(const std::string &name, const std::string &utf8, std::string *out, std::string *error) {
  std::string bad;
  if (!utf8_to_rds(utf8, out, &bad)) return fail(error, name + " holds " + bad);
  return true;
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  std::stringstream ss(s);
  std::string p;
  while (std::getline(ss, p, sep)) parts.push_back(p);
  return parts;
}

// Local time with its offset, "2019-05-04T15:06:00+02:00" (seconds and the
// offset are optional; no offset means UTC), or "now".
bool parse_ct(const std::string &s, zel_rdse_ct *ct, std::string *error) {
  int year, month, day, hour, minute;
  long offset_min = 0;
  if (s == "now") {
    const std::time_t t = std::time(nullptr);
    std::tm local{}, utc{};
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
    offset_min = local.tm_gmtoff / 60;
    year = utc.tm_year + 1900, month = utc.tm_mon + 1, day = utc.tm_mday, hour = utc.tm_hour, minute = utc.tm_min;
    offset_min = offset_min - offset_min % 30;  // RDS sends the offset in half hours
    const long days = mjd_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    ct->mjd = static_cast<uint32_t>(days);
    ct->hour = static_cast<uint8_t>(hour);
    ct->minute = static_cast<uint8_t>(minute);
  } else {
    int second = 0, consumed = 0;
    const char *p = s.c_str();
    if (std::sscanf(p, "%4d-%2d-%2dT%2d:%2d%n", &year, &month, &day, &hour, &minute, &consumed) != 5) {
      return fail(error, "--ct must be 'now' or a time like 2019-05-04T15:06:00+02:00, got '" + s + "'");
    }
    p += consumed;
    if (*p == ':') {
      int n = 0;
      if (std::sscanf(p, ":%2d%n", &second, &n) != 1 || second > 59) return fail(error, "--ct: bad seconds in '" + s + "'");
      p += n;
    }
    if (*p == 'Z') {
      ++p;
    } else if (*p == '+' || *p == '-') {
      const int sign = *p == '-' ? -1 : 1;
      int oh = 0, om = 0, n = 0;
      if (std::sscanf(p + 1, "%2d:%2d%n", &oh, &om, &n) != 2) return fail(error, "--ct: bad offset in '" + s + "'");
      p += 1 + n;
      offset_min = sign * (oh * 60L + om);
    }
    if (*p != '\0') return fail(error, "--ct: unexpected '" + std::string(p) + "' in '" + s + "'");
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hour > 23 || minute > 59) {
      return fail(error, "--ct: no such date or time: '" + s + "'");
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return fail(error, "--ct: no such date: '" + s + "'");
    // UTC = local time - offset.
    long minutes = mjd_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 1440L +
                   hour * 60L + minute - offset_min;
    const long mjd = minutes / 1440;
    minutes -= mjd * 1440;
    // The day number has 17 bits in group 4A: 1858-11-17 to 2217-09-??.
    constexpr long kMaxMjd = (1L << 17) - 1;
    if (minutes < 0 || mjd < 0 || mjd > kMaxMjd) return fail(error, "--ct: date outside what RDS can send: '" + s + "'");
    ct->mjd = static_cast<uint32_t>(mjd);
    ct->hour = static_cast<uint8_t>(minutes / 60);
    ct->minute = static_cast<uint8_t>(minutes % 60);
  }
  // Group 4A: bit 5 the sign of the offset, bits 4..0 half hours (up to 15:30).
  constexpr long kMaxHalfHours = 31;
  const long half = (offset_min < 0 ? -offset_min : offset_min) / 30;
  if ((offset_min % 30) != 0 || half > kMaxHalfHours) {
    return fail(error, "--ct: the local offset must be whole half hours up to 15:30, got '" + s + "'");
  }
  ct->lto = static_cast<uint8_t>((offset_min < 0 ? 0x20 : 0) | half);
  ct->spare = 0;
  return true;
}

struct FeatureName {
  const char *name;
  uint32_t bit;
};
constexpr FeatureName kFeatures[] = {
    {"ps", ZEL_RDSE_FEAT_PS},     {"af", ZEL_RDSE_FEAT_AF},         {"rt", ZEL_RDSE_FEAT_RT},
    {"ptyn", ZEL_RDSE_FEAT_PTYN}, {"ct", ZEL_RDSE_FEAT_CT},         {"rtplus", ZEL_RDSE_FEAT_RTPLUS},
    {"code_table", ZEL_RDSE_FEAT_CODE_TABLE},
};

std::string json_scalar(const nlohmann::json &v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  return v.dump();
}

std::string json_list(const nlohmann::json &v) {
  if (!v.is_array()) return json_scalar(v);
  std::string s;
  for (const auto &e : v) s += (s.empty() ? "" : ",") + json_scalar(e);
  return s;
}

// Fills the settings not given on the command line from a station file.
bool merge_config(EncodeOptions &o, std::string *error, bool *input_error) {
  std::ifstream in(o.config);
  if (!in) {
    *input_error = true;
    return fail(error, "cannot open '" + o.config + "': " + std::strerror(errno));
  }
  nlohmann::json j;
  try {
    in >> j;
  } catch (const nlohmann::json::exception &e) {
    return fail(error, o.config + ": not JSON: " + e.what());
  }
  if (!j.is_object()) return fail(error, o.config + ": a station file holds one JSON object");
  auto set = [](std::string &field, const std::string &v) {
    if (field.empty()) field = v;
  };
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string key = it.key();
    for (char &c : key) c = c == '-' ? '_' : c;
    const nlohmann::json &v = it.value();
    if (v.is_object() && key != "ps_scroll") return fail(error, o.config + ": '" + it.key() + "' cannot be an object");
    if (key == "pi") {
      if (v.is_number_integer()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%lX", static_cast<unsigned long>(v.get<long>()));
        set(o.pi, buf);
      } else {
        set(o.pi, json_scalar(v));
      }
    } else if (key == "pty") {
      set(o.pty, json_scalar(v));
    } else if (key == "tp" || key == "ta") {
      int &flag = key == "tp" ? o.tp : o.ta;
      if (!v.is_boolean()) return fail(error, o.config + ": '" + key + "' must be true or false");
      if (flag < 0) flag = v.get<bool>() ? 1 : 0;
    } else if (key == "ms") {
      set(o.ms, json_scalar(v));
    } else if (key == "ps") {
      set(o.ps, json_scalar(v));
    } else if (key == "ps_scroll") {
      if (v.is_object()) {
        const std::string step = v.contains("step") ? json_scalar(v["step"]) : "";
        set(o.ps_scroll, v.contains("delay") ? step + "," + json_scalar(v["delay"]) : step);
      } else {
        set(o.ps_scroll, json_scalar(v));
      }
    } else if (key == "af") {
      set(o.af, json_list(v));
    } else if (key == "rt") {
      if (!o.rt.empty()) continue;
      const nlohmann::json items = v.is_array() ? v : nlohmann::json::array({v});
      for (const auto &item : items) {
        if (item.is_object()) {
          std::string text = item.value("text", std::string());
          if (item.contains("rtplus")) text += "=" + json_scalar(item["rtplus"]);
          o.rt.push_back(text);
        } else {
          o.rt.push_back(json_scalar(item));
        }
      }
    } else if (key == "ptyn") {
      set(o.ptyn, json_scalar(v));
    } else if (key == "ct") {
      set(o.ct, json_scalar(v));
    } else if (key == "code_table") {
      set(o.code_table, json_scalar(v));
    } else if (key == "features") {
      set(o.features, json_list(v));
    } else {
      return fail(error, o.config + ": unknown setting '" + it.key() + "'");
    }
  }
  return true;
}

bool parse_rt_item(const std::string &arg, StationConfig::Item *item, std::string *error) {
  std::string text = arg;
  const std::size_t eq = arg.rfind('=');
  if (eq != std::string::npos) {
    const std::string type = arg.substr(eq + 1);
    long n = 0;
    const int named = rtplus_type_by_name(type);
    if (parse_long(type, 10, &n)) {
      // Content type 0 is RT+'s dummy class: it tags nothing.
      if (n < 1 || n > 63) return fail(error, "--rt: RT+ content type must be 1..63 or a name, got '" + type + "'");
      item->rtplus = static_cast<uint8_t>(n);
      text = arg.substr(0, eq);
    } else if (named > 0) {
      item->rtplus = static_cast<uint8_t>(named);
      text = arg.substr(0, eq);
    }
  }
  if (text.empty()) return fail(error, "--rt: an item needs some text");
  return rds_bytes("--rt '" + text + "'", text, &item->text, error);
}

bool parse_af(const std::string &list, std::vector<uint16_t> *af, std::string *error) {
  for (const std::string &f : split(list, ',')) {
    char *end = nullptr;
    const double mhz = std::strtod(f.c_str(), &end);
    // FM AF codes 1..204 stand for 87.6..107.9 MHz in 0.1 MHz steps.
    const long code = std::lround((mhz - 87.5) * 10.0);
    if (f.empty() || *end != '\0' || code < 1 || code > 204 || std::fabs((mhz - 87.5) * 10.0 - code) > 1e-6) {
      return fail(error, "--af: frequencies are 87.6 to 107.9 MHz in steps of 0.1, got '" + f + "'");
    }
    const uint16_t freq = static_cast<uint16_t>((code + 875) * 10);
    for (uint16_t g : *af) {
      if (g == freq) return fail(error, "--af: " + f + " MHz is listed twice");
    }
    af->push_back(freq);
  }
  if (af->size() > ZEL_RDSE_AF_MAX) return fail(error, "--af: at most 25 frequencies, got " + std::to_string(af->size()));
  return true;
}

}  // namespace

bool build_station(const EncodeOptions &given, StationConfig *st, std::string *error, bool *input_error) {
  EncodeOptions o = given;
  *input_error = false;
  if (!o.config.empty() && !merge_config(o, error, input_error)) return false;
  long v = 0;
  if (o.pi.empty()) return fail(error, "--pi is required (the station's PI code, for example 0xD311)");
  {
    std::string hex = o.pi;
    if (hex.size() > 2 && (hex.compare(0, 2, "0x") == 0 || hex.compare(0, 2, "0X") == 0)) hex = hex.substr(2);
    // PI 0 identifies no programme, and a receiver never confirms it.
    if (hex.empty() || hex.size() > 4 || !parse_long(hex, 16, &v) || v == 0) {
      return fail(error, "--pi must be a hex code 0x0001 to 0xFFFF, got '" + o.pi + "'");
    }
    st->pi = static_cast<uint16_t>(v);
  }
  if (!o.pty.empty()) {
    if (!parse_ranged("--pty", o.pty, 0, 31, &v, error)) return false;
    st->pty = static_cast<uint8_t>(v);
  }
  st->tp = o.tp == 1;
  st->ta = o.ta == 1;
  if (!o.ms.empty()) {
    if (o.ms != "music" && o.ms != "speech") return fail(error, "--ms must be music or speech, got '" + o.ms + "'");
    st->music = o.ms == "music";
  }
  std::string ps;
  if (!rds_bytes("--ps", o.ps.empty() ? std::string("ZELRDS") : o.ps, &ps, error)) return false;
  if (!o.ps_scroll.empty()) {
    const std::vector<std::string> parts = split(o.ps_scroll, ',');
    if (parts.empty() || parts.size() > 2) return fail(error, "--ps-scroll takes STEP or STEP,DELAY, got '" + o.ps_scroll + "'");
    if (!parse_ranged("--ps-scroll step", parts[0], 1, kPsTextMax, &v, error)) return false;
    st->scroll_step = static_cast<uint8_t>(v);
    if (parts.size() == 2) {
      if (!parse_ranged("--ps-scroll delay", parts[1], 0, 15, &v, error)) return false;
      st->scroll_delay = static_cast<uint8_t>(v);
    }
    if (ps.size() < kPsLen || ps.size() > kPsTextMax) {
      return fail(error, "--ps with --ps-scroll takes 8 to 16 characters, got " + std::to_string(ps.size()));
    }
    st->scroll = true;
  } else {
    if (ps.size() > kPsLen) {
      return fail(error, "--ps takes at most 8 characters (16 with --ps-scroll), got " + std::to_string(ps.size()));
    }
    ps.resize(kPsLen, ' ');
  }
  st->ps = ps;
  if (!o.af.empty() && !parse_af(o.af, &st->af, error)) return false;
  if (o.rt.size() > kRtItemsMax) return fail(error, "--rt: at most 4 items, got " + std::to_string(o.rt.size()));
  std::size_t rt_len = 0;
  bool tagged = false;
  for (const std::string &arg : o.rt) {
    StationConfig::Item item;
    if (!parse_rt_item(arg, &item, error)) return false;
    rt_len += item.text.size() + (st->rt.empty() ? 0 : kSeparatorLen);
    tagged = tagged || item.rtplus != 255;
    st->rt.push_back(item);
  }
  if (rt_len > kRtMax) {
    return fail(error, "--rt: the items joined by ' - ' take " + std::to_string(rt_len) + " characters, at most 64 fit");
  }
  if (!o.ptyn.empty()) {
    if (!rds_bytes("--ptyn", o.ptyn, &st->ptyn, error)) return false;
    if (st->ptyn.size() > kPsLen) return fail(error, "--ptyn takes at most 8 characters, got " + std::to_string(st->ptyn.size()));
    st->ptyn.resize(kPsLen, ' ');
    st->has_ptyn = true;
  }
  if (!o.ct.empty()) {
    if (!parse_ct(o.ct, &st->ct, error)) return false;
    st->has_ct = true;
  }
  if (!o.code_table.empty()) {
    if (!parse_ranged("--code-table", o.code_table, 0, 2, &v, error)) return false;
    st->code_table = static_cast<int>(v);
  }
  st->features = ZEL_RDSE_FEAT_PS;
  if (o.features.empty()) {
    if (!st->af.empty()) st->features |= ZEL_RDSE_FEAT_AF;
    if (!st->rt.empty()) st->features |= ZEL_RDSE_FEAT_RT;
    if (tagged) st->features |= ZEL_RDSE_FEAT_RTPLUS;
    if (st->has_ptyn) st->features |= ZEL_RDSE_FEAT_PTYN;
    if (st->has_ct) st->features |= ZEL_RDSE_FEAT_CT;
    if (st->code_table >= 0) st->features |= ZEL_RDSE_FEAT_CODE_TABLE;
  } else {
    for (const std::string &name : split(o.features, ',')) {
      if (name.empty()) continue;
      uint32_t bit = 0;
      for (const FeatureName &f : kFeatures) {
        if (name == f.name) bit = f.bit;
      }
      if (bit == 0) return fail(error, "--features: unknown feature '" + name + "' (ps, af, rt, ptyn, ct, rtplus, code_table)");
      st->features |= bit;
    }
  }
  return true;
}

bool encode_station(const StationConfig &st, long groups, bool cycle, std::vector<uint8_t> *out, std::string *error) {
  zel_rdse_enable en;
  std::memset(&en, 0, sizeof en);
  en.pi = st.pi;
  en.pty = st.pty;
  en.ps.scroll_on = st.scroll ? 1 : 0;
  en.ps.scroll_delay = st.scroll_delay;
  en.ps.scroll_step = st.scroll_step;
  en.ps.text_len = static_cast<uint8_t>(st.ps.size());
  std::memcpy(en.ps.text, st.ps.data(), st.ps.size());
  ZEL_RdsEncEnable(&en);

  uint8_t result = 0;
  auto set = [&result](uint32_t type, const void *value) {
    if (result == 0) result = ZEL_RdsEncSetValue(type, value);
  };
  const uint8_t tp = st.tp ? 1 : 0;
  // TA in bit 1, music/speech in bit 0 (1 = music).
  const uint8_t ta_ms = static_cast<uint8_t>((st.ta ? 2 : 0) | (st.music ? 1 : 0));
  set(ZEL_RDSE_VAL_TP, &tp);
  set(ZEL_RDSE_VAL_TA_MS, &ta_ms);
  if (!st.af.empty()) {
    zel_rdse_af af;
    std::memset(&af, 0, sizeof af);
    af.count = static_cast<uint16_t>(st.af.size());
    std::memcpy(af.freq, st.af.data(), st.af.size() * sizeof st.af[0]);
    set(ZEL_RDSE_FEAT_AF, &af);
  }
  if (!st.rt.empty()) {
    zel_rdse_rt rt;
    std::memset(&rt, 0, sizeof rt);
    rt.count = static_cast<uint16_t>(st.rt.size());
    for (std::size_t i = 0; i < st.rt.size(); ++i) {
      rt.item[i].text = reinterpret_cast<const uint8_t *>(st.rt[i].text.data());
      rt.item[i].len = static_cast<uint16_t>(st.rt[i].text.size());
      rt.item[i].rtp_type = st.rt[i].rtplus;
    }
    set(ZEL_RDSE_FEAT_RT, &rt);
  }
  if (st.has_ptyn) set(ZEL_RDSE_FEAT_PTYN, st.ptyn.data());
  if (st.has_ct) set(ZEL_RDSE_FEAT_CT, &st.ct);
  if (st.code_table >= 0) {
    const uint8_t table = static_cast<uint8_t>(st.code_table);
    set(ZEL_RDSE_FEAT_CODE_TABLE, &table);
  }
  if (result != ZEL_RDSE_OK) return fail(error, "the encoder refused a setting (result " + std::to_string(result) + ")");
  ZEL_RdsEncSetFeatMask(st.features);

  constexpr uint8_t kBatch = 255;  // the most groups one call writes
  uint8_t buf[kBatch * ZEL_RDSE_GROUP_BYTES];
  if (!cycle) {
    long left = groups;
    while (left > 0) {
      uint8_t count = static_cast<uint8_t>(left < kBatch ? left : kBatch);
      const uint8_t want = count;
      const uint8_t r = ZEL_RdsEncode(&count, buf, ZEL_RDSE_MODE_CONTINUOUS);
      if (r != ZEL_RDSE_FULL) return fail(error, "the encoder stopped (result " + std::to_string(r) + ")");
      out->insert(out->end(), buf, buf + want * ZEL_RDSE_GROUP_BYTES);
      left -= want;
    }
    return true;
  }
  for (int call = 0; call < kMaxCycleCalls; ++call) {
    uint8_t count = kBatch;
    const uint8_t r = ZEL_RdsEncode(&count, buf, ZEL_RDSE_MODE_CYCLE);
    if (r == ZEL_RDSE_OK) {
      out->insert(out->end(), buf, buf + count * ZEL_RDSE_GROUP_BYTES);
      return true;
    }
    if (r != ZEL_RDSE_FULL) return fail(error, "the encoder stopped (result " + std::to_string(r) + ")");
    out->insert(out->end(), buf, buf + sizeof buf);
  }
  return fail(error, "the cycle did not end within " + std::to_string(kMaxCycleCalls * kBatch) + " groups");
}

void add_encode_command(CLI::App &app, EncodeOptions &o) {
  CLI::App *cmd = app.add_subcommand("encode", "Encode a station's groups (hex lines or block records) to standard output");
  cmd->add_option("--config", o.config, "Station settings as a JSON object with the option names (pi, ps, rt, ...)");
  cmd->add_option("--pi", o.pi, "Programme identification, hex 0x0001..0xFFFF (required)");
  cmd->add_option("--pty", o.pty, "Programme type 0..31");
  cmd->add_flag_callback("--tp", [&o] { o.tp = 1; }, "Traffic programme flag");
  cmd->add_flag_callback("--ta", [&o] { o.ta = 1; }, "Traffic announcement flag");
  cmd->add_option("--ms", o.ms, "music (default) or speech");
  cmd->add_option("--ps", o.ps, "Programme service name, up to 8 characters (8..16 with --ps-scroll)");
  cmd->add_option("--ps-scroll", o.ps_scroll, "Scroll the PS text: STEP[,DELAY] characters per move, every DELAY rounds of 11 groups");
  cmd->add_option("--af", o.af, "Alternative frequencies in MHz, comma-separated (87.6..107.9, up to 25)");
  cmd->add_option("--rt", o.rt,
                  "RadioText item, optionally tagged for RT+ as ITEM=TYPE (1..63 or a name such as\n"
                  "item.title, item.artist); up to 4, joined by ' - ', 64 characters in all")
      ->allow_extra_args(false);
  cmd->add_option("--ptyn", o.ptyn, "Programme type name, up to 8 characters");
  cmd->add_option("--ct", o.ct, "Clock time: now, or local time like 2019-05-04T15:06:00+02:00");
  cmd->add_option("--code-table", o.code_table, "Designate code table 0..2 (G0, G1, G2) before texts");
  cmd->add_option("--features", o.features,
                  "Groups to send: ps, af, rt, ptyn, ct, rtplus, code_table (default: those given)");
  cmd->add_option("--groups", o.groups, "Number of groups in continuous mode (default 1140, 100 s)")
      ->check(CLI::Range(1L, kMaxGroups));
  cmd->add_flag("--cycle", o.cycle, "One complete cycle: every feature's content sent once");
  cmd->add_option("--output", o.output, "hex (default: the line format decode reads) or blocks")
      ->check(CLI::IsMember({"hex", "blocks"}));
  cmd->footer(
      "Examples:\n"
      "  zelrds encode --pi 0xD311 --ps 'BAYERN 1' --af 87.8,94.2 --rt 'Mein BAYERN 1'\n"
      "  zelrds encode --pi 0x1234 --rt 'Song=item.title' --rt 'Artist=item.artist' --ct now | zelrds decode\n"
      "  zelrds encode --config station.json --cycle --output blocks > station.rds\n\n"
      "Exit status: 0 success, 64 bad option or value, 65 bad station file, 66 station file\n"
      "not readable, 74 the output cannot be written.");
}

int run_encode(const EncodeOptions &o) {
  if (o.cycle && o.groups != 0) {
    error_message("--groups and --cycle exclude each other");
    return kExitUsage;
  }
  StationConfig st;
  std::string error;
  bool input_error = false;
  if (!build_station(o, &st, &error, &input_error)) {
    error_message(error);
    if (input_error) return kExitInput;
    // A value given on the command line is a usage error; one read from a
    // station file is bad data.
    return o.config.empty() ? kExitUsage : kExitData;
  }
  std::vector<uint8_t> groups;
  if (!encode_station(st, o.groups != 0 ? o.groups : kDefaultGroups, o.cycle, &groups, &error)) {
    error_message(error);
    return kExitData;
  }
  std::string out;
  constexpr std::size_t kFlushBytes = 1u << 16;
  out.reserve(kFlushBytes + 64);
  const bool blocks = o.output == "blocks";
  bool ok = true;
  for (std::size_t g = 0; g + ZEL_RDSE_GROUP_BYTES <= groups.size() && ok; g += ZEL_RDSE_GROUP_BYTES) {
    const uint8_t *p = groups.data() + g;
    if (blocks) {
      // Block B bit 11 set: version B, whose third block is C'.
      const bool version_b = (p[2] & 0x08) != 0;
      static const uint8_t kBlocks[4] = {0, 1, 2, 3};
      constexpr uint8_t kBlockCp = 4;
      for (int b = 0; b < 4; ++b) {
        uint8_t status;
        zel_rdse_add_blk_tag(&status, b == 2 && version_b ? kBlockCp : kBlocks[b]);
        out.push_back(static_cast<char>(status));
        out.push_back(static_cast<char>(p[2 * b]));
        out.push_back(static_cast<char>(p[2 * b + 1]));
      }
    } else {
      char line[24];
      std::snprintf(line, sizeof line, "%02X%02X %02X%02X %02X%02X %02X%02X\n", p[0], p[1], p[2], p[3], p[4], p[5],
                    p[6], p[7]);
      out += line;
    }
    if (out.size() >= kFlushBytes) ok = write_stdout(out);
  }
  if (ok) ok = write_stdout(out);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) ok = false;
  if (!ok) {
    error_message(std::string("cannot write the output: ") + std::strerror(errno));
    return kExitIo;
  }
  return kExitOk;
}

}  // namespace zelcli
