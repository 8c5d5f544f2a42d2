// A host that breaks the rules: a callback that never returns, and writes
// into the control blocks, which the interface reserves to the library
// (`suspended` aside). Whatever the host wrote, no event carries a count
// beyond its array or a text without its 0 byte, and no credit overflows.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "decoder.h"
#include "enc_fixture.h"
#include "fixture.h"

namespace {

using zel::test::Group;
using zel::test::Recorder;
using zel::test::Stream;

constexpr uint8_t kApp = 1;
constexpr uint16_t kPi = 0xD3A2;

// ---- A callback that leaves by longjmp ----------------------------------

std::jmp_buf g_escape;

void escaping_cback(uint8_t event, void *, uint8_t) {
  if (event != ZEL_RDS_EVT_REGISTER) std::longjmp(g_escape, 1);
}

// One group 2A: raises event 9 at once.
std::vector<uint8_t> one_radiotext_group() {
  return Stream().group(kPi, zel::test::block_b(2, false, 0, 0, 0), 0x4142, 0x4344).bytes();
}

// Decodes with the escaping callback registered; true when it escaped.
bool decode_escaping(std::vector<uint8_t> bytes) {
  if (setjmp(g_escape) != 0) return true;
  ZEL_FmRDSDecode(kApp, bytes.data(), static_cast<uint16_t>(bytes.size()));
  return false;
}

TEST(HostileHost, CallbackLongjmpingOutOfDecodeLeftTheGuardSetForGood) {
  ZEL_FmRDSInitDecoder();
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, escaping_cback, kApp), ZEL_RDS_OK);
  ASSERT_EQ(ZEL_FmRDSResetDecoder(kApp), ZEL_RDS_OK);
  ASSERT_TRUE(decode_escaping(one_radiotext_group()));
  // The decoder cannot tell an escaped callback from one still running.
  std::vector<uint8_t> bytes = one_radiotext_group();
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, bytes.data(), static_cast<uint16_t>(bytes.size())),
            ZEL_RDS_CALL_REFUSED);
  EXPECT_EQ(ZEL_FmRDSResetDecoder(kApp), ZEL_RDS_CALL_REFUSED);

  ZEL_FmRDSInitDecoder();  // the way back: a start from nothing
  const zel_rds_ctrl cleared{};
  EXPECT_EQ(std::memcmp(&zel_rds_cb, &cleared, sizeof cleared), 0);
  Recorder::clear();
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, kApp), ZEL_RDS_OK);
  ASSERT_EQ(ZEL_FmRDSResetDecoder(kApp), ZEL_RDS_OK);
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, bytes.data(), static_cast<uint16_t>(bytes.size())), ZEL_RDS_OK);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_RT).size(), 1u);
  EXPECT_EQ(zel_rds_cb.busy, 0);
}

// Init from inside a callback clears the decoded state, yet the decode in
// progress keeps its guard: a later callback of the same call is refused
// re-entry as before.
uint8_t g_inner_result;

TEST(HostileHost, InitInsideACallbackKeepsTheDecodeInProgressGuarded) {
  ZEL_FmRDSInitDecoder();
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, kApp), ZEL_RDS_OK);
  ASSERT_EQ(ZEL_FmRDSResetDecoder(kApp), ZEL_RDS_OK);
  Recorder::clear();
  g_inner_result = 0;
  Recorder::hook() = [](uint8_t event) {
    if (event != ZEL_RDS_EVT_RT) return;
    if (Recorder::of(ZEL_RDS_EVT_RT).size() == 1) {
      ZEL_FmRDSInitDecoder();
      ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, kApp);
    } else {
      g_inner_result = ZEL_FmRDSResetDecoder(kApp);
    }
  };
  std::vector<uint8_t> bytes =
      Stream()
          .group(kPi, zel::test::block_b(2, false, 0, 0, 0), 0x4142, 0x4344)
          .group(kPi, zel::test::block_b(2, false, 0, 0, 1), 0x4546, 0x4748)
          .bytes();
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, bytes.data(), static_cast<uint16_t>(bytes.size())), ZEL_RDS_OK);
  Recorder::hook() = nullptr;
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_RT).size(), 2u) << "the outer call went on";
  EXPECT_EQ(g_inner_result, ZEL_RDS_CALL_REFUSED);
  EXPECT_EQ(zel_rds_cb.busy, 0);
}

// ---- Decoder control block written by the host ----------------------------

// What every delivered payload promises, checked inside the callback.
struct Delivery {
  unsigned events = 0;
  unsigned broken = 0;
};
Delivery g_delivery;

bool terminated(const uint8_t *text, std::size_t len) { return text[len] == 0; }

bool af_in_bounds(const zel_rds_af_list &l) {
  return l.count <= ZEL_RDS_AF_MAX && l.num_af <= ZEL_RDS_AF_MAX && l.sample_len <= 4;
}

bool rtp_in_bounds(const zel_rds_rtp &r) {
  if (r.tag_count > ZEL_RDS_RTP_TAGS) return false;
  for (const zel_rds_rtp_tag &t : r.tags) {
    if (t.start >= ZEL_RDS_RT_LEN || t.content_type > 63 || t.length > 63) return false;
  }
  return true;
}

bool pty_name_in_table(const char *p) {
  for (const char *name : zel_rds_pty_name_tbl) {
    if (name == p) return true;
  }
  return false;
}

bool delivery_ok(uint8_t event, const void *payload) {
  switch (event) {
    case ZEL_RDS_EVT_AF: return af_in_bounds(*static_cast<const zel_rds_af_list *>(payload));
    case ZEL_RDS_EVT_PS:
    case ZEL_RDS_EVT_PTYN:
      return terminated(static_cast<const zel_rds_name_evt *>(payload)->p_text, ZEL_RDS_PS_LEN);
    case ZEL_RDS_EVT_RT:
      return terminated(static_cast<const zel_rds_rt_evt *>(payload)->p_text, ZEL_RDS_RT_LEN);
    case ZEL_RDS_EVT_PTY:
      return pty_name_in_table(static_cast<const zel_rds_pty_evt *>(payload)->p_pty_name);
    case ZEL_RDS_EVT_RTPLUS: return rtp_in_bounds(*static_cast<const zel_rds_rtp *>(payload));
    case ZEL_RDS_EVT_CODE_TABLE: return *static_cast<const uint8_t *>(payload) < 3;
    case ZEL_RDS_EVT_EON: {
      const auto &e = *static_cast<const zel_rds_eon_evt *>(payload);
      if (e.sub_type == ZEL_RDS_EON_PS) return terminated(e.p_ps, ZEL_RDS_PS_LEN);
      if (e.sub_type == ZEL_RDS_EON_AF) return e.af.num_af <= ZEL_RDS_AF_MAX;
      if (e.sub_type == ZEL_RDS_EON_PTY) return pty_name_in_table(e.p_pty_name);
      return e.sub_type < ZEL_RDS_EON_SUB_TYPES;
    }
    default: return event < ZEL_RDS_EVT_COUNT;
  }
}

void checking_cback(uint8_t event, void *payload, uint8_t) {
  if (event == ZEL_RDS_EVT_REGISTER) return;
  ++g_delivery.events;
  if (!delivery_ok(event, payload)) ++g_delivery.broken;
}

void start_checked() {
  ZEL_FmRDSInitDecoder();
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, checking_cback, kApp), ZEL_RDS_OK);
  ASSERT_EQ(ZEL_FmRDSResetDecoder(kApp), ZEL_RDS_OK);
  g_delivery = Delivery{};
}

uint16_t chars(char a, char b) { return static_cast<uint16_t>(a << 8 | b); }

// Each case: the host's write, then the smallest input that reports the
// member written.
struct HostWrite {
  const char *bug;
  void (*write)();
  Stream input;
  uint8_t event;
};

TEST(HostileHost, WrittenCountsAndTextsNeverReachTheApplication) {
  const uint16_t b0a = zel::test::block_b(0, false, 0, 0, 0);
  const HostWrite cases[] = {
      {"AF count above 25 reached the application",
       [] {
         zel_rds_cb.af.count = 200;
         zel_rds_cb.af.num_af = 300;
         zel_rds_cb.af.method = ZEL_RDS_AF_METHOD_A;
         zel_rds_cb.af.report_due = 1;
       },
       Stream().group(kPi, b0a, 0x0102, chars('A', 'B')), ZEL_RDS_EVT_AF},
      {"AF sample length beyond its four codes reached the application",
       [] {
         zel_rds_cb.af.sample_len = 200;
         zel_rds_cb.af.report_due = 1;
       },
       Stream().group(kPi, b0a, static_cast<uint16_t>((ZEL_RDS_AF_COUNT_BASE + 1) << 8 | 1),
                      chars('A', 'B')),
       ZEL_RDS_EVT_AF},
      {"EON AF count above 25 reached the application",
       [] {
         zel_rds_cb.eon_pi = 0x1234;
         zel_rds_cb.eon_af.num_af = 300;
         zel_rds_cb.eon_af.report_due = 1;
       },
       Stream().group(kPi, zel::test::block_b(14, false, 0, 0, 4), 0x0102, 0x1234), ZEL_RDS_EVT_EON},
      {"RT+ tag count above 6 and start above 63 reached the application",
       [] {
         zel_rds_cb.oda_reg[0] = zel_rds_oda_entry{ZEL_RDS_AID_RTPLUS, 0xCA};
         zel_rds_cb.rtp.tag_count = 200;
         zel_rds_cb.rtp.tags[0] = zel_rds_rtp_tag{200, 200, 200};
       },
       Stream().group(Group(kPi, zel::test::block_b(12, false, 0, 0, 0), 0, 0).error(2, 3)),
       ZEL_RDS_EVT_RTPLUS},
      {"PS without its 0 byte reached the application",
       [] {
         zel_rds_cb.ps_text[ZEL_RDS_PS_LEN] = 'X';
         zel_rds_cb.ps_mask = 0x3F;
         zel_rds_cb.ps_grp = 0x0B;
       },
       Stream().group(kPi, zel::test::block_b(0, true, 0, 0, 3), kPi, chars('G', 'H')), ZEL_RDS_EVT_PS},
      {"PTY name without its 0 byte reached the application",
       [] {
         zel_rds_cb.ptyn_text[ZEL_RDS_PS_LEN] = 'X';
         zel_rds_cb.ptyn_mask = 0x3F;
       },
       Stream().group(kPi, zel::test::block_b(10, false, 0, 0, 1), chars('E', 'F'), chars('G', 'H')),
       ZEL_RDS_EVT_PTYN},
      {"RadioText without its 0 byte reached the application",
       [] { zel_rds_cb.rt_text[ZEL_RDS_RT_LEN] = 'X'; },
       Stream().group(kPi, zel::test::block_b(2, false, 0, 0, 0), chars('A', 'B'), chars('C', 'D')),
       ZEL_RDS_EVT_RT},
      {"EON PS without its 0 byte reached the application",
       [] { zel_rds_cb.eon_ps[ZEL_RDS_PS_LEN] = 'X'; },
       Stream().group(kPi, zel::test::block_b(14, false, 0, 0, 0), chars('A', 'B'), 0x1234),
       ZEL_RDS_EVT_EON},
      {"PTY names beyond the table",
       [] {
         zel_rds_cb.pty_names = 7;
         zel_rds_cb.pty = 31;
         zel_rds_cb.confirm[ZEL_RDS_EVT_PTY] = 2;
       },
       Stream().group(kPi, zel::test::block_b(2, false, 0, 31, 0), chars('A', 'B'), chars('C', 'D')),
       ZEL_RDS_EVT_PTY},
  };
  for (const HostWrite &c : cases) {
    SCOPED_TRACE(c.bug);
    start_checked();
    c.write();
    Recorder::clear();
    zel::test::feed(c.input);
    EXPECT_GT(g_delivery.events, 0u) << "the input reports the member written";
    EXPECT_EQ(g_delivery.broken, 0u);
  }
}

// Random writes between calls, over a stream of every group type: every
// payload stays within its record (run under the sanitizers, also every
// access the decoder makes).
TEST(HostileHost, RandomWritesBetweenCallsNeverBreakADelivery) {
  std::mt19937 rng(13);
  start_checked();
  for (int round = 0; round < 3000; ++round) {
    const unsigned writes = rng() % 4;
    for (unsigned w = 0; w < writes; ++w) {
      const std::size_t off = rng() % sizeof zel_rds_cb;
      const std::size_t cback = offsetof(zel_rds_ctrl, p_cback);
      if (off >= cback && off < cback + sizeof zel_rds_cb.p_cback) continue;
      reinterpret_cast<uint8_t *>(&zel_rds_cb)[off] = static_cast<uint8_t>(rng());
    }
    zel_rds_cb.app_id = kApp;  // stay registered, so that events come
    zel_rds_cb.evt_mask = ZEL_RDS_MASK_ALL;
    zel_rds_cb.suspended = 0;
    zel_rds_cb.busy = 0;
    Stream s;
    for (int g = 0; g < 4; ++g) {
      const auto b = static_cast<uint16_t>(rng());
      Group grp(kPi, b, static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()));
      grp.error(2, static_cast<uint8_t>(rng() % 2)).error(3, static_cast<uint8_t>(rng() % 2));
      s.group(grp);
    }
    zel::test::feed(s);
  }
  EXPECT_GT(g_delivery.events, 1000u);
  EXPECT_EQ(g_delivery.broken, 0u);
}

// ---- Encoder control block written by the host -----------------------------

class HostileEncoder : public zel::test::EncoderTest {};

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A weight near the limit overflowed the credit at the replenish (signed
// overflow: undefined, caught by UBSan); credits now saturate.
TEST_F(HostileEncoder, WrittenScheduleWeightOverflowedTheCredit) {
  struct Row {
    const char *what;
    int32_t weight;
    int32_t credit;
    uint8_t flags;
    int32_t credit_after;
  };
  const Row rows[] = {
      {"replenish past the top", kMax, 1, ZEL_RDSE_SCHED_ACTIVE, kMax},
      {"replenish past the bottom", kMin, -1, ZEL_RDSE_SCHED_ACTIVE, kMin},
      {"charge below the bottom", 0, kMin, ZEL_RDSE_SCHED_ACTIVE | ZEL_RDSE_SCHED_SELECTED, kMin},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT);
    zel_rdse_cb.cur = 0;
    zel_rdse_cb.sched[0].credit = 0;  // the sender runs short: a replenish round
    zel_rdse_cb.sched[1].weight = r.weight;
    zel_rdse_cb.sched[1].credit = r.credit;
    zel_rdse_cb.sched[1].flags = r.flags;
    zel_rdse_cb.sched[0].flags = ZEL_RDSE_SCHED_ACTIVE;
    uint8_t out[ZEL_RDSE_GROUP_BYTES];
    uint8_t count = 1;
    EXPECT_EQ(ZEL_RdsEncode(&count, out, ZEL_RDSE_MODE_CONTINUOUS), ZEL_RDSE_FULL);
    EXPECT_EQ(zel_rdse_cb.sched[1].credit, r.credit_after);
  }
}

// An entry that leaves in cycle mode hands its weight and credit over to
// the entry before it: both sums saturate too.
TEST_F(HostileEncoder, WrittenWeightHandedOverOverflowed) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN);
  zel_rdse_cb.mode = ZEL_RDSE_MODE_CYCLE;
  zel_rdse_cb.cur = 2;  // the 10A entry, finished and inactive
  zel_rdse_cb.sched[2].flags = 0;
  zel_rdse_cb.sched[2].weight = kMax;
  zel_rdse_cb.sched[2].credit = 0;
  zel_rdse_cb.sched[1].weight = kMax;
  zel_rdse_cb.sched[1].credit = kMax;
  uint8_t out[ZEL_RDSE_GROUP_BYTES];
  uint8_t count = 1;
  ZEL_RdsEncode(&count, out, ZEL_RDSE_MODE_CYCLE);
  EXPECT_EQ(zel_rdse_cb.sched[1].weight, kMax);
  EXPECT_GE(zel_rdse_cb.sched[1].credit, kMax - 2 * 100);
}

}  // namespace
