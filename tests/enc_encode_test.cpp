// The encode loop: the credit schedule group by group, continuous and cycle
// mode, the count byte and results, and the long-run shares of the groups.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "enc_fixture.h"

namespace {

using zel::test::Bytes;
using zel::test::EncoderTest;
using zel::test::group_names;

constexpr uint8_t kContinuous = ZEL_RDSE_MODE_CONTINUOUS;
constexpr uint8_t kCycle = ZEL_RDSE_MODE_CYCLE;

class EncLoop : public EncoderTest {
 protected:
  // A station with content for every feature.
  static void full_station() {
    zel::test::set_af({8760, 10790});
    ASSERT_EQ(zel::test::set_rt({{"HELLO WORL", 1}}), ZEL_RDSE_OK);
    const uint8_t ptyn[8] = {'C', 'L', 'A', 'S', 'S', 'I', 'C', '1'};
    ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, ptyn);
    const zel_rdse_ct ct = {60000, 13, 45, 2, 0};
    ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &ct);
  }
};

TEST_F(EncLoop, TwelveGroupsOfMask078WithTheirCredits) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN);
  struct Step {
    const char *group;
    std::vector<int32_t> credits;  // after the pass: 0A, 2A, 10A
  };
  const Step steps[] = {
      {"0A", {395, 396, 247}}, {"2A", {395, 296, 247}}, {"0A", {295, 296, 247}},
      {"2A", {295, 196, 247}}, {"0A", {195, 196, 247}}, {"10A", {195, 196, 147}},
      {"2A", {195, 96, 147}},  {"0A", {95, 96, 147}},   {"10A", {95, 96, 47}},
      {"2A", {590, 392, 294}},  // replenish round: 2A was sent with 96
      {"0A", {490, 392, 294}}, {"0A", {390, 392, 294}},
  };
  for (const Step &s : steps) {
    uint8_t result = 0;
    const Bytes g = encode(1, kContinuous, &result);
    EXPECT_EQ(result, ZEL_RDSE_FULL);
    EXPECT_EQ(group_names(g), s.group);
    EXPECT_EQ(credits(3), s.credits) << "after " << s.group;
  }
  EXPECT_EQ(zel_rdse_cb.cur, 1) << "2A goes next";
}

TEST_F(EncLoop, GroupSequencesByMask) {
  struct Row {
    uint32_t mask;
    std::string groups;
  };
  const Row rows[] = {
      {zel::test::PS | zel::test::AF | zel::test::RT, "0A 0A 2A 0A 2A 0A 2A 0A 2A 0A 2A 0A 0A 2A"},
      {zel::test::PS, "0B 0B 0B 0B 0B 0B 0B 0B 0B 0B 0B 0B 0B 0B"},
      {zel::test::PS | zel::test::AF, "0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A"},
      {zel::test::PS | zel::test::CT, "0B 0B 0B 0B 4A 0B 0B 0B 4A 0B 0B 0B 4A 0B"},
      {zel::test::ODA, "0B 0B 0B 0B 0B 0B 0B 3A 0B 3A 0B 3A 0B 0B"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << r.mask);
    ZEL_RdsEncSetFeatMask(r.mask);
    EXPECT_EQ(group_names(encode(14, kContinuous)), r.groups);
  }
}

TEST_F(EncLoop, FirstReplenishOfMask038AfterTheTwelfthGroup) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT);
  encode(11, kContinuous);
  EXPECT_EQ(zel_rdse_cb.cur, 0);
  EXPECT_EQ(credits(2), (std::vector<int32_t>{33, 6}));
  encode(1, kContinuous);  // 0A sent with 33: this pass replenishes
  EXPECT_EQ(credits(2), (std::vector<int32_t>{33 - 100 + 633, 6 + 506}));
}

TEST_F(EncLoop, ContinuousModeFillsTheBufferAndKeepsTheCount) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN);
  Bytes out(11 * 8, 0xEE);
  uint8_t count = 10;
  EXPECT_EQ(ZEL_RdsEncode(&count, out.data(), kContinuous), ZEL_RDSE_FULL);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(zel::test::hex(out.data() + 80, 8), "EE EE EE EE EE EE EE EE") << "80 bytes written";
  EXPECT_EQ(group_names(Bytes(out.begin(), out.begin() + 80)), "0A 2A 0A 2A 0A 10A 2A 0A 10A 2A");
  EXPECT_EQ(zel_rdse_cb.pending, ZEL_RDSE_PENDING_CONTINUOUS);
}

TEST_F(EncLoop, RefusedCallsWriteNothing) {
  struct Row {
    const char *name;
    bool enabled;
    uint8_t mode;
    uint8_t count;
    uint16_t pending;
    uint8_t result;
    uint8_t count_after;
  };
  const Row rows[] = {
      {"disabled", false, kContinuous, 4, 0, ZEL_RDSE_DISABLED, 4},
      {"disabled, cycle", false, kCycle, 4, 0, ZEL_RDSE_DISABLED, 4},
      {"no room, continuous", true, kContinuous, 0, zel::test::PS | zel::test::AF | zel::test::RT,
       ZEL_RDSE_FULL, 0},
      {"no room, cycle going on", true, kCycle, 0, zel::test::PS | zel::test::AF | zel::test::RT,
       ZEL_RDSE_FULL, 0},
      {"no room, cycle done", true, kCycle, 0, 0, ZEL_RDSE_OK, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ZEL_RdsEncDisable();
    if (r.enabled) {
      enable(zel::test::make_ps("STATION1"));
      ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT);
      zel_rdse_cb.pending = r.pending;
    }
    Bytes out(32, 0xEE);
    uint8_t count = r.count;
    EXPECT_EQ(ZEL_RdsEncode(&count, out.data(), r.mode), r.result);
    EXPECT_EQ(count, r.count_after);
    EXPECT_EQ(out, Bytes(32, 0xEE));
  }
  enable(zel::test::make_ps("STATION1"));
  uint8_t count = 3;
  EXPECT_EQ(ZEL_RdsEncode(nullptr, nullptr, kCycle), ZEL_RDSE_FULL);
  EXPECT_EQ(ZEL_RdsEncode(&count, nullptr, kContinuous), ZEL_RDSE_FULL);
}

TEST_F(EncLoop, SevenGroupCycleOfMask038) {
  zel::test::set_af({8760, 10790});
  ASSERT_EQ(zel::test::set_rt({{"HELLO WORL", 255}}), ZEL_RDSE_OK);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT);
  Bytes out(40 * 8, 0xEE);
  uint8_t count = 40;
  EXPECT_EQ(ZEL_RdsEncode(&count, out.data(), kCycle), ZEL_RDSE_OK);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(group_names(Bytes(out.begin(), out.begin() + 56)), "0A 0A 2A 0A 2A 0A 2A");
  EXPECT_EQ(out[56], 0xEE);
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS | zel::test::AF | zel::test::RT);
  EXPECT_EQ(zel_rdse_cb.sched[1].flags & ZEL_RDSE_SCHED_ACTIVE, ZEL_RDSE_SCHED_ACTIVE)
      << "rebuilt: 2A active again";
  EXPECT_EQ(zel_rdse_cb.sched[1].weight, 506);
}

TEST_F(EncLoop, CycleGoesOnInTheNextCall) {
  zel::test::set_af({8760, 10790});
  ASSERT_EQ(zel::test::set_rt({{"HELLO WORL", 255}}), ZEL_RDSE_OK);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT);
  uint8_t result = 0;
  uint8_t count = 0;
  EXPECT_EQ(group_names(encode(3, kCycle, &result, &count)), "0A 0A 2A");
  EXPECT_EQ(result, ZEL_RDSE_FULL);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS | zel::test::RT)
      << "AF done, PS and RadioText pending";
  const Bytes rest = encode(40, kCycle, &result, &count);
  EXPECT_EQ(result, ZEL_RDSE_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(group_names(Bytes(rest.begin(), rest.begin() + 32)), "0A 2A 0A 2A");
}

TEST_F(EncLoop, FinishedEntryAtIndex1KeepsItsCredit) {
  std::vector<uint16_t> long_list;
  for (uint16_t i = 0; i < 25; ++i) long_list.push_back(static_cast<uint16_t>(8800 + 10 * i));
  zel::test::set_af(long_list);  // 13 groups: outlasts the RadioText
  ASSERT_EQ(zel::test::set_rt({{"HELLO WORL", 255}}), ZEL_RDSE_OK);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT);
  encode(6, kCycle);  // 0A 0A 2A 0A 2A 0A: the next 2A finishes the text
  ASSERT_EQ(zel_rdse_cb.cur, 1);
  const int32_t credit = zel_rdse_cb.sched[1].credit;
  const int32_t credit0 = zel_rdse_cb.sched[0].credit;
  EXPECT_EQ(group_names(encode(1, kCycle)), "2A");
  EXPECT_EQ(zel_rdse_cb.sched[1].flags & ZEL_RDSE_SCHED_ACTIVE, 0) << "dropped out";
  EXPECT_EQ(zel_rdse_cb.sched[1].credit, credit);
  EXPECT_EQ(zel_rdse_cb.sched[1].weight, 506);
  EXPECT_EQ(zel_rdse_cb.sched[0].credit, credit0) << "0A did not pay: 2A sent last";
  uint8_t result = 0;
  EXPECT_EQ(group_names(encode(5, kCycle, &result)), "0A 0A 0A 0A 0A");
  EXPECT_EQ(result, ZEL_RDSE_FULL);
}

TEST_F(EncLoop, FinishedEntryAtIndex2HandsOverToIndex1) {
  ASSERT_EQ(zel::test::set_rt({{std::string(64, 'r'), 255}}), ZEL_RDSE_OK);  // 16 segments
  const uint8_t ptyn[8] = {'C', 'L', 'A', 'S', 'S', 'I', 'C', '1'};
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, ptyn);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN);
  EXPECT_EQ(group_names(encode(9, kCycle)), "0A 2A 0A 2A 0A 10A 2A 0A 10A");
  // 10A finished with 147: 47 of it and all its weight go to 2A (96).
  EXPECT_EQ(credits(3), (std::vector<int32_t>{95, 143, 0}));
  EXPECT_EQ(zel_rdse_cb.sched[1].weight, 396 + 247);
  EXPECT_EQ(zel_rdse_cb.sched[2].weight, 0);
  EXPECT_EQ(zel_rdse_cb.sched[2].flags & ZEL_RDSE_SCHED_ACTIVE, 0);
  EXPECT_EQ(zel_rdse_cb.cur, 1);
}

TEST_F(EncLoop, CycleModeAfterContinuousModeKeepsBookkeepingOff) {
  full_station();
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN);
  encode(5, kContinuous);
  uint8_t result = 0;
  uint8_t count = 0;
  encode(200, kCycle, &result, &count);
  EXPECT_EQ(result, ZEL_RDSE_FULL);
  EXPECT_EQ(count, 200);
  EXPECT_EQ(zel_rdse_cb.pending, ZEL_RDSE_PENDING_CONTINUOUS);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT |
                        zel::test::PTYN);  // a new mask starts a cycle
  encode(200, kCycle, &result, &count);
  EXPECT_EQ(result, ZEL_RDSE_OK);
}

TEST_F(EncLoop, EnableWithoutFeatureMask) {
  uint8_t result = 0;
  EXPECT_EQ(group_names(encode(5, kContinuous, &result)), "0A 0A 0A 0A 0A");
  EXPECT_EQ(result, ZEL_RDSE_FULL);
  enable(zel::test::make_ps("STATION1"));  // the continuous call set pending to 0xFF
  uint8_t count = 0;
  encode(5, kCycle, &result, &count);
  EXPECT_EQ(result, ZEL_RDSE_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zel_rdse_cb.sched[0].grp_code, 0x08);
  EXPECT_EQ(zel_rdse_cb.sched[0].weight, 1140);
}

// A cycle ends once PS, AF, RadioText, PTY name and RT+ are sent: clock time
// and the designator hold no content of their own.
TEST_F(EncLoop, EveryFeatureMaskCompletesItsCycle) {
  struct Row {
    uint32_t mask;
    bool rt_tags;
  };
  const Row rows[] = {
      {zel::test::PS, true},
      {zel::test::PS | zel::test::AF, true},
      {zel::test::PS | zel::test::AF | zel::test::RT, true},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN, true},
      {zel::test::PS | zel::test::CT, true},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT, true},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::RTP, true},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT |
           zel::test::RTP,
       true},
      {ZEL_RDSE_FEAT_KEPT, true},
      {zel::test::PS | zel::test::CODE, true},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::RTP,
       false},  // RT+ without tags: 11A sends dummy tags and is done
      {zel::test::RTP | zel::test::ODA, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << r.mask);
    full_station();
    if (!r.rt_tags) { ASSERT_EQ(zel::test::set_rt({{"NO TAGS", 255}}), ZEL_RDSE_OK); }
    ZEL_RdsEncSetFeatMask(r.mask);
    for (int cycle = 0; cycle < 3; ++cycle) {
      uint8_t result = 0;
      uint8_t count = 0;
      encode(255, kCycle, &result, &count);
      EXPECT_EQ(result, ZEL_RDSE_OK) << "cycle " << cycle;
      EXPECT_GT(count, 0);
      EXPECT_LT(count, 40);
      EXPECT_EQ(zel_rdse_cb.pending, r.mask & ZEL_RDSE_FEAT_KEPT);
    }
  }
}

TEST_F(EncLoop, OneShotClockTimeRunsOnItsCountdown) {
  // Sent when its credit, lowered by 100 a group, has run down to 0 or
  // below; then reloaded with its weight: a gap of ceil(weight / 100) groups.
  struct Row {
    uint32_t mask;
    unsigned entry;
    int32_t weight;
    unsigned gap;
  };
  const Row rows[] = {
      {zel::test::PS | zel::test::CT, 1, 228, 3},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT, 3, 111, 2},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT |
           zel::test::RTP,
       3, 93, 1}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << r.mask);
    ZEL_RdsEncSetFeatMask(r.mask);
    ASSERT_EQ(zel_rdse_cb.sched[r.entry].weight, r.weight);
    std::vector<unsigned> at;
    for (unsigned i = 0; i < 1140; ++i) {
      const Bytes g = encode(1, kContinuous);
      if (zel::test::group_name(g.data()) == "4A") at.push_back(i);
    }
    ASSERT_GT(at.size(), 2u);
    EXPECT_EQ(at[0], r.gap + 1) << "the first countdown starts at the weight";
    for (std::size_t k = 1; k < at.size(); ++k) EXPECT_EQ(at[k] - at[k - 1], r.gap + 1) << k;
  }
}

TEST_F(EncLoop, LongRunSharesFollowTheWeights) {
  const uint32_t masks[] = {
      zel::test::PS,
      zel::test::PS | zel::test::AF,
      zel::test::PS | zel::test::AF | zel::test::RT,
      zel::test::PS | zel::test::PTYN,
      zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN,
      zel::test::PS | zel::test::CT,
      zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT,
      zel::test::PS | zel::test::AF | zel::test::RTP,
      zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::RTP,
      zel::test::RTP,
      zel::test::ODA,
      zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT |
          zel::test::RTP};
  constexpr unsigned kGroups = 11400;
  for (uint32_t mask : masks) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask);
    ZEL_RdsEncSetFeatMask(mask);
    std::map<std::string, double> weight;  // normal entries only
    double total_weight = 0;
    for (const zel_rdse_sched &s : zel_rdse_cb.sched) {
      if ((s.flags & ZEL_RDSE_SCHED_ACTIVE) == 0 || s.one_shot != 0) continue;
      const std::string name = zel::test::type_name(zel_rds_group_type_of_sched(s.grp_code));
      weight[name] = s.weight;
      total_weight += s.weight;
    }
    std::map<std::string, unsigned> sent;
    unsigned normal = 0;
    for (unsigned done = 0; done < kGroups; done += 200) {
      const Bytes out = encode(200, kContinuous);
      for (std::size_t off = 0; off < out.size(); off += 8) {
        const std::string name = zel::test::group_name(out.data() + off);
        ++sent[name];
        if (weight.count(name) != 0) ++normal;
      }
    }
    for (const auto &w : weight) {
      const double share = static_cast<double>(sent[w.first]) / normal;
      EXPECT_NEAR(share, w.second / total_weight, 0.01) << w.first;
    }
    for (int32_t c : credits(6)) EXPECT_LT(std::abs(c), 2000) << "credits stay bounded";
  }
}

// Any value of any type, any length or count, any feature mask and mode:
// nothing is read or written outside the encoder's tables and arrays (run
// under the sanitizer build), and every call gives one of its results.
TEST_F(EncLoop, HostileValuesStayInBounds) {
  std::mt19937 rng(62106);
  std::vector<uint8_t> text(70000);
  for (uint8_t &c : text) c = static_cast<uint8_t>(rng());
  const uint32_t types[] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x040,
                            0x080, 0x100, 0x200, 0x400, 0x800, 0x1000};
  for (int round = 0; round < 400; ++round) {
    const uint32_t type = types[rng() % (sizeof types / sizeof types[0])];
    uint8_t value[sizeof(zel_rdse_rt)];
    for (uint8_t &b : value) b = static_cast<uint8_t>(rng());
    if (type == ZEL_RDSE_FEAT_RT) {
      zel_rdse_rt rt{};
      rt.count = static_cast<uint16_t>(rng() % 8);
      for (zel_rdse_rt_item &item : rt.item) {
        item.len = static_cast<uint16_t>(rng() % 3 == 0 ? rng() % 65536 : rng() % 40);
        item.text = rng() % 8 == 0 ? nullptr : text.data() + rng() % (text.size() - 65536);
        item.rtp_type = static_cast<uint8_t>(rng());
      }
      std::memcpy(value, &rt, sizeof rt);
    }
    const uint8_t r = ZEL_RdsEncSetValue(type, value);
    EXPECT_TRUE(r == ZEL_RDSE_OK || r == ZEL_RDSE_UNKNOWN || r == ZEL_RDSE_RANGE);
    if (round % 10 == 0) ZEL_RdsEncSetFeatMask(static_cast<uint32_t>(rng()));
    uint8_t result = 0;
    encode(static_cast<uint8_t>(rng() % 40), static_cast<uint8_t>(rng() % 3), &result);
    EXPECT_LE(result, ZEL_RDSE_FULL);
  }
}

}  // namespace
