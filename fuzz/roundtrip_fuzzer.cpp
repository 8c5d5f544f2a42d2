// Round trip: station settings chosen by the input are encoded, the groups
// turned into block records and decoded, and the decoder must end up with
// the values that were set: PI, PTY, TP/TA, music/speech, the programme
// service name, the AF list (as a set), the RadioText joined from its items,
// the PTY name, clock time, the code table and the RadioText Plus tags.
// The expected RadioText and tags are worked out here from the items, so
// the encoder's assembly is checked too.
// The same station encoded again in other portions must give the same
// groups.
//
// Values stay within the widths the host must respect (PTY 0..31, printable
// characters, AF codes 1..204, ...): the round trip checks the meaning of
// the groups, the other harnesses their robustness.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "decoder_checks.h"
#include "encoder_checks.h"
#include "fuzz_input.h"
#include "harness.h"
#include "zel_rds_fields.h"

namespace {

constexpr uint8_t kApp = 5;
constexpr unsigned kGroupsWanted = 1020;  // enough for every feature to go round many times
constexpr unsigned kMaxEncodeCalls = 64;
constexpr uint8_t kCr = 0x0D;
constexpr std::size_t kRtLen = ZEL_RDS_RT_LEN;

struct Settings {
  zel_rdse_enable cfg{};
  uint8_t tp = 0;
  uint8_t ta_ms = 0;
  uint32_t features = 0;
  std::vector<uint16_t> af;  // distinct FM frequencies
  zel_rdse_rt rt{};
  std::vector<uint8_t> rt_texts[ZEL_RDSE_RT_ITEMS];
  uint8_t ptyn[8] = {};
  zel_rdse_ct ct{};
  uint8_t code_table = 0;
  uint8_t mode = ZEL_RDSE_MODE_CONTINUOUS;
  std::size_t chunk_records = 4;
  std::vector<uint8_t> counts;  // count bytes of a second encoding
};

// What the decoder reported while it ran.
struct Seen {
  bool event[ZEL_RDS_EVT_COUNT] = {};
  bool rt_complete = false;
};
Seen g_seen;

void sink(uint8_t event, const void *payload) {
  g_seen.event[event] = true;
  if (event == ZEL_RDS_EVT_RT && static_cast<const zel_rds_rt_evt *>(payload)->complete != 0) {
    g_seen.rt_complete = true;
  }
}

// ZF_VERBOSE=1 shows what was set and what came back when a check fails.
bool verbose() { return std::getenv("ZF_VERBOSE") != nullptr; }

uint8_t printable(zel::fuzz::Input &in) { return static_cast<uint8_t>(0x20 + in.u8() % 95); }

Settings read_settings(zel::fuzz::Input &in) {
  Settings s;
  s.cfg.pi = in.u16();
  s.cfg.pty = in.u8() % 32u;
  s.cfg.ps.scroll_on = in.u8() & 1u;
  s.cfg.ps.scroll_delay = in.u8() % 16u;
  s.cfg.ps.scroll_step = 0;  // the window stays at the start of the text
  s.cfg.ps.text_len = static_cast<uint8_t>(1 + in.u8() % 16u);
  for (uint8_t &c : s.cfg.ps.text) c = printable(in);
  s.tp = in.u8() & 1u;
  s.ta_ms = in.u8() & 3u;
  static const uint32_t kFeatures[] = {
      ZEL_RDSE_FEAT_AF,     ZEL_RDSE_FEAT_RT,  ZEL_RDSE_FEAT_PTYN,      ZEL_RDSE_FEAT_CT,
      ZEL_RDSE_FEAT_RTPLUS, ZEL_RDSE_FEAT_ODA, ZEL_RDSE_FEAT_CODE_TABLE};
  const uint8_t which = in.u8();
  s.features = ZEL_RDSE_FEAT_PS;
  for (unsigned i = 0; i < sizeof kFeatures / sizeof kFeatures[0]; ++i) {
    if (((which >> i) & 1u) != 0) s.features |= kFeatures[i];
  }
  const unsigned n_af = in.u8() % 26u;
  for (unsigned i = 0; i < n_af; ++i) {
    const uint16_t f = static_cast<uint16_t>((875u + 1u + in.u8() % 204u) * 10u);
    bool dup = false;
    for (uint16_t g : s.af) dup = dup || g == f;
    if (!dup) s.af.push_back(f);
  }
  s.rt.count = in.u8() % 6u;  // a fifth item is left out
  for (unsigned i = 0; i < ZEL_RDSE_RT_ITEMS; ++i) {
    std::vector<uint8_t> &t = s.rt_texts[i];
    t.resize(in.u8() % 71u);
    for (uint8_t &c : t) c = printable(in);
    s.rt.item[i].text = t.empty() ? nullptr : t.data();
    s.rt.item[i].len = static_cast<uint16_t>(t.size());
    const uint8_t type = in.u8();
    s.rt.item[i].rtp_type = (type & 0x80u) != 0 ? 255 : static_cast<uint8_t>(type % 64u);
  }
  for (uint8_t &c : s.ptyn) c = printable(in);
  s.ct.mjd = in.u32() % (1u << 17);
  s.ct.hour = in.u8() % 24u;
  s.ct.minute = in.u8() % 60u;
  s.ct.lto = in.u8() % 64u;
  s.code_table = in.u8() % 4u;
  s.mode = in.u8() & 1u;
  s.chunk_records = 1 + in.u8() % 64u;
  const unsigned calls = 1 + in.u8() % 8u;
  for (unsigned i = 0; i < calls; ++i) s.counts.push_back(static_cast<uint8_t>(1 + in.u8() % 255u));
  return s;
}

// The RadioText as the encoder assembles it: items joined by " - ", cut at
// 64 characters, and one RT+ tag per item with a content type.
struct Text {
  uint8_t chars[kRtLen];
  std::size_t len = 0;  // characters before the carriage-return fill
  std::vector<zel_rds_rtp_tag> tags;
};

Text expected_text(const zel_rdse_rt &rt) {
  Text t;
  std::memset(t.chars, kCr, sizeof t.chars);
  std::size_t pos = 0;
  for (unsigned i = 0; i < rt.count && pos <= kRtLen - 1 && i < ZEL_RDSE_RT_ITEMS; ++i) {
    std::size_t n = rt.item[i].len;
    if (pos + n > kRtLen) n = kRtLen - pos;
    // The RT+ length marker counts the characters after the first; an
    // empty item gets no tag.
    if (rt.item[i].rtp_type != 255 && n != 0) {
      t.tags.push_back(zel_rds_rtp_tag{rt.item[i].rtp_type, static_cast<uint8_t>(pos),
                                       static_cast<uint8_t>(n - 1)});
    }
    if (n != 0) std::memcpy(t.chars + pos, rt.item[i].text, n);
    pos += n;
    if (pos > kRtLen - 3) break;
    if (i + 1u < rt.count) {
      std::memcpy(t.chars + pos, " - ", 3);
      pos += 3;
    }
  }
  t.len = pos < kRtLen ? pos : kRtLen;
  for (std::size_t i = 0; i < t.len; ++i) {
    if (t.chars[i] == kCr) t.len = i;
  }
  return t;
}

// The text the decoder holds: the characters, then spaces up to the fourth
// character of the last segment, where the carriage return ends it.
std::string decoded_text(const Text &t) {
  std::string s(reinterpret_cast<const char *>(t.chars), t.len);
  if (t.len < kRtLen) s.resize((t.len + 1 + 3) / 4 * 4 - 1, ' ');
  return s;
}

void configure(const Settings &s) {
  zel::fuzz::checked_enable(&s.cfg);
  zel::fuzz::checked_set_value(ZEL_RDSE_VAL_TP, &s.tp);
  zel::fuzz::checked_set_value(ZEL_RDSE_VAL_TA_MS, &s.ta_ms);
  zel_rdse_af af{};
  for (std::size_t i = 0; i < s.af.size(); ++i) af.freq[i] = s.af[i];
  af.count = static_cast<uint16_t>(s.af.size());
  ZF_CHECK(zel::fuzz::checked_set_value(ZEL_RDSE_FEAT_AF, &af) == ZEL_RDSE_OK);
  ZF_CHECK(zel::fuzz::checked_set_value(ZEL_RDSE_FEAT_RT, &s.rt) == ZEL_RDSE_OK);
  ZF_CHECK(zel::fuzz::checked_set_value(ZEL_RDSE_FEAT_PTYN, s.ptyn) == ZEL_RDSE_OK);
  ZF_CHECK(zel::fuzz::checked_set_value(ZEL_RDSE_FEAT_CT, &s.ct) == ZEL_RDSE_OK);
  ZF_CHECK(zel::fuzz::checked_set_value(ZEL_RDSE_FEAT_CODE_TABLE, &s.code_table) == ZEL_RDSE_OK);
  zel::fuzz::checked_set_feat_mask(s.features);
}

// The station's groups, asked for count bytes in turn (the last one
// repeated) until enough have come.
std::vector<uint8_t> encode(const Settings &s, const std::vector<uint8_t> &counts) {
  std::vector<uint8_t> groups;
  configure(s);
  for (std::size_t call = 0;
       call < kMaxEncodeCalls && groups.size() < kGroupsWanted * ZEL_RDSE_GROUP_BYTES; ++call) {
    const uint8_t count = counts[call < counts.size() ? call : counts.size() - 1];
    const uint8_t r = zel::fuzz::checked_encode(count, s.mode, &groups);
    ZF_CHECK(r == ZEL_RDSE_OK || r == ZEL_RDSE_FULL);
  }
  return groups;
}

// Block records as a receiver hands them over: the third block of a
// version-B group is C'.
std::vector<uint8_t> to_records(const std::vector<uint8_t> &groups) {
  std::vector<uint8_t> rec;
  for (std::size_t g = 0; g + ZEL_RDSE_GROUP_BYTES <= groups.size(); g += ZEL_RDSE_GROUP_BYTES) {
    const bool version_b = zel_rds_out_group_type(&groups[g]).version_b != 0;
    for (uint8_t blk = 0; blk < 4; ++blk) {
      uint8_t status = 0;
      zel_rdse_add_blk_tag(&status, blk == 2 && version_b ? 4 : blk);
      rec.push_back(status);
      rec.push_back(groups[g + 2u * blk]);
      rec.push_back(groups[g + 2u * blk + 1]);
    }
  }
  return rec;
}

bool sent(const std::vector<uint8_t> &groups, unsigned group_num) {
  for (std::size_t g = 0; g + ZEL_RDSE_GROUP_BYTES <= groups.size(); g += ZEL_RDSE_GROUP_BYTES) {
    if (zel_rds_out_group_type(&groups[g]).number == group_num) return true;
  }
  return false;
}

void check_decoded(const Settings &s, const std::vector<uint8_t> &groups) {
  const zel_rds_ctrl &cb = zel_rds_cb;
  const bool on_af = (s.features & ZEL_RDSE_FEAT_AF) != 0;
  ZF_CHECK(cb.pi == s.cfg.pi && cb.pty == s.cfg.pty);
  ZF_CHECK(cb.tp_ta == (s.tp | ((s.ta_ms >> 1) << 4)) && cb.ms == ((s.ta_ms & 1u) != 0 ? 2 : 1));

  // Programme service name: the window of the circular text at offset 0.
  ZF_CHECK(g_seen.event[ZEL_RDS_EVT_PS] && cb.ps_grp == (on_af ? 0x0A : 0x0B));
  for (unsigned i = 0; i < 8; ++i) ZF_CHECK(cb.ps_text[i] == s.cfg.ps.text[i % s.cfg.ps.text_len]);

  const uint8_t table = s.code_table == 3 ? 0 : s.code_table;  // table 3 repeats G0's designator
  const bool designators = (s.features & ZEL_RDSE_FEAT_CODE_TABLE) != 0;
  ZF_CHECK(g_seen.event[ZEL_RDS_EVT_CODE_TABLE] == designators);
  ZF_CHECK(cb.code_table == (designators ? table : 0));

  if (on_af) {
    const std::set<uint16_t> want(s.af.begin(), s.af.end());
    std::set<uint16_t> got;
    for (unsigned i = 0; i < cb.af.count; ++i) got.insert(cb.af.freq[i]);
    if (verbose()) {
      std::fprintf(stderr, "AF set:");
      for (uint16_t f : s.af) std::fprintf(stderr, " %u", f);
      std::fprintf(stderr, "\nAF decoded (method %u):", cb.af.method);
      for (unsigned i = 0; i < cb.af.count; ++i) std::fprintf(stderr, " %u", cb.af.freq[i]);
      std::fprintf(stderr, "\n");
    }
    ZF_CHECK(got == want && cb.af.count == s.af.size());
    if (!s.af.empty()) ZF_CHECK(g_seen.event[ZEL_RDS_EVT_AF] && cb.af.method == 1);
  } else {
    ZF_CHECK(cb.af.count == 0 && !g_seen.event[ZEL_RDS_EVT_AF]);
  }

  const Text text = expected_text(s.rt);
  if ((s.features & ZEL_RDSE_FEAT_RT) != 0) {
    ZF_CHECK(sent(groups, 2) && g_seen.rt_complete);
    const std::string got(reinterpret_cast<const char *>(cb.rt_text));
    const std::string want = decoded_text(text);
    // A designator group repeats characters 2 and 3 as they stand, so in a
    // text of at most two characters the carriage-return fill may end the
    // string at character 2.
    const bool short_text = designators && text.len <= 2;
    if (verbose())
      std::fprintf(stderr, "RT set:     [%s]\nRT decoded: [%s]\n", want.c_str(), got.c_str());
    ZF_CHECK(got == want || (short_text && got == want.substr(0, 2)));
  }
  if ((s.features & ZEL_RDSE_FEAT_PTYN) != 0) {
    ZF_CHECK(sent(groups, 10) && g_seen.event[ZEL_RDS_EVT_PTYN]);
    ZF_CHECK(std::memcmp(cb.ptyn_text, s.ptyn, 8) == 0);
  }
  if ((s.features & ZEL_RDSE_FEAT_CT) != 0) {
    ZF_CHECK(sent(groups, 4) && g_seen.event[ZEL_RDS_EVT_CT]);
    ZF_CHECK(cb.ct.mjd == s.ct.mjd && cb.ct.hour == s.ct.hour && cb.ct.minute == s.ct.minute);
    ZF_CHECK(cb.ct.offset_sign == (s.ct.lto >> 5) && cb.ct.offset == (s.ct.lto & 31u));
  }
  // RT+ in continuous mode: in a cycle the 11A groups may all go out before
  // the announcement that lets the decoder read them.
  if ((s.features & ZEL_RDSE_FEAT_RTPLUS) != 0 && s.mode == ZEL_RDSE_MODE_CONTINUOUS) {
    std::set<uint8_t> types;
    bool comparable = true;
    std::set<std::vector<uint8_t>> want;
    for (const zel_rds_rtp_tag &t : text.tags) {
      // Slot 2 has a 5-bit length; a type twice keeps only one tag.
      comparable = comparable && t.length <= 31 && types.insert(t.content_type).second;
      if (t.content_type != 0) want.insert({t.content_type, t.start, t.length});
    }
    if (comparable) {
      ZF_CHECK(sent(groups, 3) && sent(groups, 11) && g_seen.event[ZEL_RDS_EVT_RTPLUS]);
      std::set<std::vector<uint8_t>> got;
      for (unsigned i = 0; i < cb.rtp.tag_count; ++i) {
        const zel_rds_rtp_tag &t = cb.rtp.tags[i];
        got.insert({t.content_type, t.start, t.length});
      }
      if (verbose()) {
        for (const auto &t : want) std::fprintf(stderr, "RT+ set: %u %u %u\n", t[0], t[1], t[2]);
        for (const auto &t : got) std::fprintf(stderr, "RT+ decoded: %u %u %u\n", t[0], t[1], t[2]);
      }
      ZF_CHECK(got == want && cb.rtp.running == 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  const Settings s = read_settings(in);
  const std::vector<uint8_t> groups = encode(s, {255});
  // The groups a station sends do not depend on how many the host asks
  // for at a time.
  const std::vector<uint8_t> again = encode(s, s.counts);
  const std::size_t common = groups.size() < again.size() ? groups.size() : again.size();
  ZF_CHECK(common > 0 && std::memcmp(groups.data(), again.data(), common) == 0);
  std::vector<uint8_t> records = to_records(groups);

  g_seen = Seen{};
  zel::fuzz::start_decoder(0, ZEL_RDS_MASK_ALL, kApp, sink);
  const std::size_t chunk = s.chunk_records * ZEL_RDS_RECORD_BYTES;
  for (std::size_t off = 0; off < records.size(); off += chunk) {
    const std::size_t n = records.size() - off < chunk ? records.size() - off : chunk;
    std::vector<uint8_t> buf(records.begin() + static_cast<std::ptrdiff_t>(off),
                             records.begin() + static_cast<std::ptrdiff_t>(off + n));
    zel::fuzz::checked_decode(kApp, buf.data(), static_cast<uint16_t>(n));
  }
  check_decoded(s, groups);
  return 0;
}
