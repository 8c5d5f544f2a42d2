// Schedule construction (normalised weights, one-shot entry, 3A with 11A)
// and the bookkeeping of sent content: pending bits, entries that drop out,
// the PS scroll countdown.
#include <string>
#include <vector>

#include "enc_fixture.h"

namespace {

using zel::test::EncoderTest;

struct Entry {
  std::string group;  // "0B", "2A", ...
  int32_t weight;
  bool one_shot;
};

std::string name_of(uint8_t grp_code) {
  return zel::test::type_name(zel_rds_group_type_of_sched(grp_code));
}

// The scheduled entries: active, or holding a credit.
std::vector<Entry> entries() {
  std::vector<Entry> out;
  for (const zel_rdse_sched &s : zel_rdse_cb.sched) {
    if ((s.flags & ZEL_RDSE_SCHED_ACTIVE) == 0) break;
    out.push_back({name_of(s.grp_code), s.weight, s.one_shot != 0});
    EXPECT_EQ(s.credit, s.weight) << "credits start at the weights";
  }
  return out;
}

void expect_entries(const std::vector<Entry> &want) {
  const std::vector<Entry> got = entries();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].group, want[i].group) << i;
    EXPECT_EQ(got[i].weight, want[i].weight) << i;
    EXPECT_EQ(got[i].one_shot, want[i].one_shot) << i;
  }
}

class EncSchedule : public EncoderTest {};

TEST_F(EncSchedule, NormalisedWeightsByFeatureMask) {
  struct Row {
    uint32_t mask;
    std::vector<Entry> entries;
  };
  const std::vector<Entry> kAllSix = {{"0A", 373, false}, {"2A", 299, false}, {"10A", 186, false},
                                      {"4A", 93, true},   {"11A", 93, false}, {"3A", 93, false}};
  const std::vector<Row> rows = {
      {0, {{"0B", 1140, false}}},
      {zel::test::PS, {{"0B", 1140, false}}},
      {zel::test::PS | zel::test::AF, {{"0A", 1140, false}}},
      {zel::test::PS | zel::test::AF | zel::test::RT, {{"0A", 633, false}, {"2A", 506, false}}},
      {zel::test::PS | zel::test::PTYN, {{"0B", 760, false}, {"10A", 380, false}}},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN,
       {{"0A", 495, false}, {"2A", 396, false}, {"10A", 247, false}}},
      {zel::test::PS | zel::test::CT, {{"0B", 912, false}, {"4A", 228, true}}},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT,
       {{"0A", 447, false}, {"2A", 357, false}, {"10A", 223, false}, {"4A", 111, true}}},
      {zel::test::PS | zel::test::AF | zel::test::RTP,
       {{"0A", 760, false}, {"11A", 190, false}, {"3A", 190, false}}},
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::RTP,
       {{"0A", 407, false},
        {"2A", 325, false},
        {"10A", 203, false},
        {"11A", 101, false},
        {"3A", 101, false}}},
      {zel::test::RTP, {{"0B", 760, false}, {"11A", 190, false}, {"3A", 190, false}}},
      {zel::test::RTP | zel::test::ODA,
       {{"0B", 760, false}, {"11A", 190, false}, {"3A", 190, false}}},
      {zel::test::ODA, {{"0B", 912, false}, {"3A", 228, false}}},  // unmasked argument only
      // all six: total 1220, the 100-weight records fall to 93
      {zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::CT |
           zel::test::RTP,
       kAllSix},
      {0xFFFFFFFF, kAllSix},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << r.mask);
    ZEL_RdsEncSetFeatMask(r.mask);
    expect_entries(r.entries);
    EXPECT_EQ(zel_rdse_cb.sched[0].flags, ZEL_RDSE_SCHED_ACTIVE | ZEL_RDSE_SCHED_SELECTED)
        << "entry 0 active and selected";
    EXPECT_EQ(zel_rdse_cb.cur, 0);
  }
}

TEST_F(EncSchedule, RebuildKeepsSelectedBitsAndRestartsEntryZero) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN);
  zel_rdse_cb.sched[0].flags = 0;                        // dropped, not selected
  zel_rdse_cb.sched[1].flags = ZEL_RDSE_SCHED_SELECTED;  // dropped while selected
  zel_rdse_cb.sched[2].flags = 0;
  zel_rdse_cb.sched[1].credit = -5;
  zel_rdse_cb.sched[2].weight = 3;
  zel_rdse_init_sched((zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN) >> 4);
  EXPECT_EQ(zel_rdse_cb.sched[0].flags, ZEL_RDSE_SCHED_ACTIVE | ZEL_RDSE_SCHED_SELECTED);
  EXPECT_EQ(zel_rdse_cb.sched[1].flags, ZEL_RDSE_SCHED_ACTIVE | ZEL_RDSE_SCHED_SELECTED);
  EXPECT_EQ(zel_rdse_cb.sched[2].flags, ZEL_RDSE_SCHED_ACTIVE);
  expect_entries({{"0A", 495, false}, {"2A", 396, false}, {"10A", 247, false}});
}

// Regression: a first build with bit 0x200 holds a 3A entry that the
// rebuilds from feat_mask (bit cleared) no longer include; it was scaled by
// 1140 / total again at every cycle end until its credit overflowed.
TEST_F(EncSchedule, RebuildLeavesEntriesOutsideItAlone) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::ODA);
  ASSERT_EQ(zel_rdse_cb.sched[1].grp_code, 0x30);
  const int32_t credit = zel_rdse_cb.sched[1].credit;
  for (int cycle = 0; cycle < 40; ++cycle) zel_rdse_init_sched(zel_rdse_cb.feat_mask >> 4);
  EXPECT_EQ(zel_rdse_cb.sched[0].weight, 1140);
  EXPECT_EQ(zel_rdse_cb.sched[1].credit, credit);
}

class EncBookkeeping : public EncoderTest {
 protected:
  void SetUp() override {
    EncoderTest::SetUp();
    ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT |
                          zel::test::PTYN);  // 0A, 2A, 10A
  }
};

TEST_F(EncBookkeeping, FinishedContentInEachMode) {
  struct Row {
    const char *name;
    uint8_t mode;
    uint16_t pending;
    uint8_t cur;
    uint32_t bits;
    uint16_t pending_after;
    bool cur_active_after;
  };
  const Row rows[] = {
      {"continuous: nothing changes", 0, 0xFF, 1, zel::test::RT, 0xFF, true},
      {"continuous marker in cycle mode", 1, 0xFF, 1, zel::test::RT, 0xFF, true},
      {"cycle, 2A finishes RadioText", 1, zel::test::PS | zel::test::AF | zel::test::RT, 1,
       zel::test::RT, zel::test::PS | zel::test::AF, false},
      {"cycle, group 0 stays active", 1, zel::test::PS | zel::test::AF | zel::test::RT, 0,
       zel::test::RT, zel::test::PS | zel::test::AF, true},
      {"cycle, 3A reports bits 0", 1, zel::test::PS | zel::test::AF | zel::test::RT, 2, 0,
       zel::test::PS | zel::test::AF | zel::test::RT, false},
      {"cycle, bits 0 on group 0", 1, zel::test::PS | zel::test::AF | zel::test::RT, 0, 0,
       zel::test::PS | zel::test::AF | zel::test::RT, true},
      {"pending PS, AF, RT, PTYN in mode 0 is no cycle", 0,
       zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN, 2, zel::test::PTYN,
       zel::test::PS | zel::test::AF | zel::test::RT, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN);
    zel_rdse_cb.mode = r.mode;
    zel_rdse_cb.pending = r.pending;
    zel_rdse_cb.cur = r.cur;
    zel_rdse_upd_feat_mask(&zel_rdse_cb, r.bits);
    EXPECT_EQ(zel_rdse_cb.pending, r.pending_after);
    EXPECT_EQ((zel_rdse_cb.sched[r.cur].flags & ZEL_RDSE_SCHED_ACTIVE) != 0, r.cur_active_after);
    for (uint8_t i = 0; i < 3; ++i) {
      if (i == r.cur) continue;
      EXPECT_EQ(zel_rdse_cb.sched[i].flags & ZEL_RDSE_SCHED_ACTIVE, ZEL_RDSE_SCHED_ACTIVE)
          << "entry " << int{i};
    }
  }
}

TEST_F(EncBookkeeping, ScrollCountdownRunsInContinuousModeOnly) {
  struct Row {
    const char *name;
    uint8_t mode, scroll_on, delay;
    int calls;
    uint8_t after;
  };
  const Row rows[] = {
      {"two rounds", 0, 1, 0x32, 2, 0x30},
      {"stops at zero, reload untouched", 0, 1, 0x32, 5, 0x30},
      {"cycle mode", 1, 1, 0x32, 2, 0x32},
      {"scroll off", 0, 0, 0x32, 2, 0x32},
      {"any nonzero scroll_on", 0, 0x80, 0xF1, 1, 0xF0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    zel_rdse_cb.mode = r.mode;
    zel_rdse_cb.ps.scroll_on = r.scroll_on;
    zel_rdse_cb.ps.scroll_delay = r.delay;
    for (int i = 0; i < r.calls; ++i) zel_rdse_upd_ps_scroll();
    EXPECT_EQ(zel_rdse_cb.ps.scroll_delay, r.after);
  }
}

}  // namespace
