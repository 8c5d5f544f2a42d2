// Encoder test fixture: a station enabled with known settings, group
// builders over the encoder's writers, and readable forms of its output.
#ifndef ZELRDS_TESTS_ENC_FIXTURE_H
#define ZELRDS_TESTS_ENC_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encoder.h"
#include "zel_rds.h"
#include "zel_rds_fields.h"

namespace zel::test {

using Bytes = std::vector<uint8_t>;

// Feature bits under short names, for tables of feature masks.
constexpr uint32_t PS = ZEL_RDSE_FEAT_PS;
constexpr uint32_t AF = ZEL_RDSE_FEAT_AF;
constexpr uint32_t RT = ZEL_RDSE_FEAT_RT;
constexpr uint32_t PTYN = ZEL_RDSE_FEAT_PTYN;
constexpr uint32_t CT = ZEL_RDSE_FEAT_CT;
constexpr uint32_t RTP = ZEL_RDSE_FEAT_RTPLUS;
constexpr uint32_t ODA = ZEL_RDSE_FEAT_ODA;
constexpr uint32_t CODE = ZEL_RDSE_FEAT_CODE_TABLE;

// "12 34 04 A8": bytes as the examples of the RDS standard print them.
inline std::string hex(const uint8_t *p, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    if (i != 0) s += ' ';
    s += buf;
  }
  return s;
}
inline std::string hex(const Bytes &b) { return hex(b.data(), b.size()); }

// Every byte of the encoder control block, padding included.
inline Bytes cb_bytes() {
  const auto *p = reinterpret_cast<const uint8_t *>(&zel_rdse_cb);
  return Bytes(p, p + sizeof zel_rdse_cb);
}

// "0A", "2A", "10A", "0B": a group type, and that of an 8-byte group.
inline std::string type_name(zel_rds_group_type t) {
  return std::to_string(t.number) + (t.version_b != 0 ? "B" : "A");
}
inline std::string group_name(const uint8_t *g) { return type_name(zel_rds_out_group_type(g)); }

// The group names of a run of groups, space-separated.
inline std::string group_names(const Bytes &out) {
  std::string s;
  for (std::size_t off = 0; off + ZEL_RDSE_GROUP_BYTES <= out.size(); off += ZEL_RDSE_GROUP_BYTES) {
    if (!s.empty()) s += ' ';
    s += group_name(out.data() + off);
  }
  return s;
}

inline zel_rdse_ps make_ps(const char *text, uint8_t scroll_step = 0, uint8_t delay = 0,
                           uint8_t scroll_on = 0) {
  zel_rdse_ps ps{};
  ps.scroll_on = scroll_on;
  ps.scroll_delay = delay;
  ps.scroll_step = scroll_step;
  const std::size_t n = std::strlen(text);
  ps.text_len = static_cast<uint8_t>(n);
  std::memcpy(ps.text, text, n < sizeof ps.text ? n : sizeof ps.text);
  return ps;
}

// One RadioText item; rtp_type 255 = no tag.
struct RtItem {
  std::string text;
  uint8_t rtp_type;
};

inline uint8_t set_rt(const std::vector<RtItem> &items) {
  zel_rdse_rt rt{};
  rt.count = static_cast<uint16_t>(items.size());
  for (std::size_t i = 0; i < items.size() && i < ZEL_RDSE_RT_ITEMS; ++i) {
    rt.item[i].text = reinterpret_cast<const uint8_t *>(items[i].text.data());
    rt.item[i].len = static_cast<uint16_t>(items[i].text.size());
    rt.item[i].rtp_type = items[i].rtp_type;
  }
  return ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_RT, &rt);
}

inline uint8_t set_af(const std::vector<uint16_t> &freq) {
  zel_rdse_af af{};
  for (std::size_t i = 0; i < freq.size() && i < ZEL_RDSE_AF_MAX; ++i) af.freq[i] = freq[i];
  af.count = static_cast<uint16_t>(freq.size());
  return ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_AF, &af);
}

template <typename T>
uint8_t set_value(uint32_t type, T v) {
  return ZEL_RdsEncSetValue(type, &v);
}

// The encoder enabled for the station of the examples: PI 0x1234, PTY 5,
// TP 1, TA/MS 1, PS "STATION1".
class EncoderTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kPi = 0x1234;

  void SetUp() override { enable(make_ps("STATION1")); }
  void TearDown() override { ZEL_RdsEncDisable(); }

  static void enable(const zel_rdse_ps &ps, uint32_t pty = 5) {
    zel_rdse_enable cfg{};
    cfg.pi = kPi;
    cfg.pty = pty;
    cfg.ps = ps;
    ZEL_RdsEncEnable(&cfg);
    set_value<uint8_t>(ZEL_RDSE_VAL_TP, 1);
    set_value<uint8_t>(ZEL_RDSE_VAL_TA_MS, 1);
  }

  // One group of grp_code built straight by the group builder.
  static Bytes build(uint8_t grp_code, uint16_t room = ZEL_RDSE_GROUP_BYTES) {
    Bytes out(ZEL_RDSE_GROUP_BYTES, 0xEE);
    uint8_t *p = out.data();
    uint16_t remaining = room;
    EXPECT_EQ(zel_rdse_build_grp(&zel_rdse_cb, &p, &remaining, grp_code), ZEL_RDSE_OK);
    return out;
  }
  static std::string build_hex(uint8_t grp_code) { return hex(build(grp_code)); }

  // groups groups from ZEL_RdsEncode; result and count byte are returned.
  static Bytes encode(uint8_t groups, uint8_t mode, uint8_t *result = nullptr,
                      uint8_t *count_after = nullptr) {
    Bytes out(std::size_t{groups} * ZEL_RDSE_GROUP_BYTES, 0);
    uint8_t count = groups;
    const uint8_t r = ZEL_RdsEncode(&count, out.data(), mode);
    if (result != nullptr) *result = r;
    if (count_after != nullptr) *count_after = count;
    return out;
  }

  // Credits of the first n schedule entries.
  static std::vector<int32_t> credits(unsigned n) {
    std::vector<int32_t> c;
    for (unsigned i = 0; i < n; ++i) c.push_back(zel_rdse_cb.sched[i].credit);
    return c;
  }
};

}  // namespace zel::test

#endif  // ZELRDS_TESTS_ENC_FIXTURE_H
