// PI, PTY, TP/TA, DI and music/speech: read from every group and reported
// once received unchanged three times in a row.
#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::DecoderTest;
using zel::test::Group;
using zel::test::Recorder;
using zel::test::Stream;

// A group 2A (no DI/MS/TA) with the given PI and PTY.
Group g2a(uint16_t pi, unsigned pty = 0, unsigned tp = 0) {
  return Group(pi, zel::test::block_b(2, false, tp, pty, 0), 0x2020, 0x2020);
}
// A group 0A or 0B carrying segment seg with the DI bit d, TA and MS.
Group g0(bool version_b, unsigned seg, unsigned d, unsigned ta = 0, unsigned ms = 0,
         unsigned tp = 0) {
  const unsigned low = (ta << 4) | (ms << 3) | (d << 2) | seg;
  return Group(0x1234, zel::test::block_b(0, version_b, tp, 0, low), version_b ? 0x1234 : 0xE0CD,
               0x2020);
}

std::vector<uint16_t> pi_events() {
  std::vector<uint16_t> out;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_PI)) out.push_back(e.u16());
  return out;
}

using BasicTest = DecoderTest;

TEST_F(BasicTest, PiIsReportedOnceOnTheThirdEqualReception) {
  Stream s;
  s.repeat(g2a(0x1234), 5);
  for (std::size_t i = 0; i < 5; ++i) {
    Stream one;
    one.group(g2a(0x1234));
    zel::test::feed(one);
    EXPECT_EQ(pi_events().size(), i >= 2 ? 1u : 0u) << "after group " << i + 1;
  }
  EXPECT_EQ(pi_events(), std::vector<uint16_t>{0x1234});
}

TEST_F(BasicTest, ADifferentValueInBetweenRestartsTheCount) {
  // X, X, Y, X, X, X: X is reported with the sixth group; Y never.
  const uint16_t seq[] = {0xAAAA, 0xAAAA, 0xBBBB, 0xAAAA, 0xAAAA, 0xAAAA};
  for (std::size_t i = 0; i < 6; ++i) {
    Stream one;
    one.group(g2a(seq[i]));
    zel::test::feed(one);
    EXPECT_EQ(pi_events().size(), i == 5 ? 1u : 0u) << "group " << i + 1;
  }
  EXPECT_EQ(pi_events(), std::vector<uint16_t>{0xAAAA});
}

TEST_F(BasicTest, VersionBTakesThePiFromBlockCOnlyWhenBlockAFails) {
  struct Row {
    const char *what;
    uint16_t a;
    uint8_t a_err;
    bool a_present;
    uint16_t c;
    uint8_t c_id;
    uint16_t stored;  // pi after three such groups (0 = unchanged)
  };
  const Row rows[] = {
      {"bad A, good C", 0x1111, 2, true, 0x2222, zel::test::C, 0x2222},
      {"bad A, C labelled C'", 0x1111, 2, true, 0x2222, zel::test::Cp, 0},
      {"both good and different: A wins", 0x1111, 0, true, 0x2222, zel::test::C, 0x1111},
      {"A holds 0, C good", 0x0000, 0, true, 0x2222, zel::test::C, 0x2222},
      {"A lost, C good", 0, 0, false, 0x3333, zel::test::C, 0x3333},
      {"A lost, C bad", 0, 0, false, 0x3333, zel::test::C, 0},
  };
  for (const Row &r : rows) {
    start(0, ZEL_RDS_MASK_ALL);
    Group g(r.a, zel::test::block_b(8, true, 0, 0, 0), r.c, 0x0000);
    g.third(r.c_id).error(0, r.a_err);
    if (!r.a_present) g.drop(0);
    if (r.stored == 0 && !r.a_present) g.error(2, 1);
    // A group without block A frames only after a block A: lead in with
    // a block A of its own.
    Stream s;
    for (int i = 0; i < 3; ++i) {
      if (!r.a_present) s.record(zel::test::A, 0x0000, 3);
      s.group(g);
    }
    zel::test::feed(s);
    EXPECT_EQ(zel_rds_cb.pi, r.stored) << r.what;
    EXPECT_EQ(pi_events().size(), r.stored != 0 ? 1u : 0u) << r.what;
  }
}

TEST_F(BasicTest, BadBlockBLeavesPiPtyAndTpTaUnchanged) {
  Stream s;
  for (int i = 0; i < 3; ++i) s.group(g2a(0x1234, 5, 1).error(1, 1));
  zel::test::feed(s);
  EXPECT_EQ(zel_rds_cb.pi, 0);
  EXPECT_EQ(zel_rds_cb.pty, 32);
  EXPECT_EQ(zel_rds_cb.tp_ta, 255);
  EXPECT_TRUE(Recorder::events().empty());
}

TEST_F(BasicTest, PtyCarriesItsNameFromTheChosenSet) {
  struct Row {
    uint8_t set;
    unsigned pty;
    const char *name;
  };
  const Row rows[] = {{1, 10, "Country "}, {0, 10, "Pop_M   "}, {0, 31, "Alarm_! "},
                      {1, 31, "ALERT_! "}, {1, 24, "        "}, {0, 0, "None    "}};
  for (const Row &r : rows) {
    start(r.set, ZEL_RDS_MASK_ALL);
    Stream s;
    s.repeat(g2a(0x1234, r.pty), 4);
    zel::test::feed(s);
    const auto events = Recorder::of(ZEL_RDS_EVT_PTY);
    ASSERT_EQ(events.size(), 1u) << r.pty;
    EXPECT_EQ(events[0].as<zel_rds_pty_evt>().pty, r.pty);
    EXPECT_EQ(events[0].text, r.name);
  }
}

TEST_F(BasicTest, MaskBitClearCountsButNeverDelivers) {
  start(0, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_PTY);
  Stream s;
  s.repeat(g2a(0x1234, 7), 3);
  zel::test::feed(s);
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_PTY).empty());
  EXPECT_EQ(zel_rds_cb.pty, 7);
  EXPECT_EQ(zel_rds_cb.confirm[ZEL_RDS_EVT_PTY], 0) << "the counter returns to 0 at 3";
}

TEST_F(BasicTest, TaComesFromGroups0And15BAndOtherGroupsCarryIt) {
  // After a reset a 2A gives TP alone (TA 0).
  Stream s;
  s.group(g2a(0x1234, 0, 1));
  zel::test::feed(s);
  EXPECT_EQ(zel_rds_cb.tp_ta, ZEL_RDS_TP);
  // A 0A with TA set: following 2A groups keep bit 4.
  Stream t;
  t.group(g0(false, 0, 0, 1, 0, 1));
  t.repeat(g2a(0x1234, 0, 1), 2);
  zel::test::feed(t);
  EXPECT_EQ(zel_rds_cb.tp_ta, ZEL_RDS_TP | ZEL_RDS_TA);
  ASSERT_EQ(Recorder::of(ZEL_RDS_EVT_TP_TA).size(), 1u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_TP_TA)[0].u8(), ZEL_RDS_TP | ZEL_RDS_TA);
  // 15B carries TA like 0A and 0B.
  Stream u;
  u.group(Group(0x1234, zel::test::block_b(15, true, 1, 0, 0x00), 0x1234, 0x0000));
  zel::test::feed(u);
  EXPECT_EQ(zel_rds_cb.tp_ta, ZEL_RDS_TP);
}

TEST_F(BasicTest, DiIsCollectedFromItsFourSegments) {
  // d3 = 0, d2 = 1, d1 = 0, d0 = 1 sent as segments 0, 1, 2, 3, 0, 1.
  const unsigned bits[] = {0, 1, 0, 1};
  const unsigned segs[] = {0, 1, 2, 3, 0, 1};
  for (std::size_t i = 0; i < 6; ++i) {
    Stream s;
    s.group(g0(false, segs[i], bits[segs[i]]));
    zel::test::feed(s);
    EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_DI).size(), i == 5 ? 1u : 0u) << "group " << i + 1;
  }
  EXPECT_EQ(zel_rds_cb.di, 5);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_DI)[0].u8(), 5);
}

TEST_F(BasicTest, AllZeroDiIsNeverReported) {
  Stream s;
  for (int round = 0; round < 3; ++round) {
    for (unsigned seg = 0; seg < 4; ++seg) s.group(g0(false, seg, 0));
  }
  zel::test::feed(s);
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_DI).empty());
  // Nor after a change from another DI.
  Stream t;
  for (int round = 0; round < 3; ++round) {
    for (unsigned seg = 0; seg < 4; ++seg) t.group(g0(false, seg, seg == 3 ? 1 : 0));
  }
  for (int round = 0; round < 3; ++round) {
    for (unsigned seg = 0; seg < 4; ++seg) t.group(g0(false, seg, 0));
  }
  zel::test::feed(t);
  const auto di = Recorder::of(ZEL_RDS_EVT_DI);
  ASSERT_EQ(di.size(), 1u);
  EXPECT_EQ(di[0].u8(), 1);
}

TEST_F(BasicTest, ASegmentRepeatedEarlyRestartsTheCollection) {
  // Segments 0, 1, 1: the second segment 1 restarts the collection at
  // segment 1, so 2, 3 and 0 must come again before the DI is known, and two
  // more receptions confirm it.
  const unsigned segs[] = {0, 1, 1, 2, 3, 0, 1, 2};
  const uint8_t masks[] = {0x08, 0x0C, 0x04, 0x06, 0x07, 0x0F, 0x0F, 0x0F};
  for (std::size_t i = 0; i < std::size(segs); ++i) {
    Stream s;
    s.group(g0(false, segs[i], 1));
    zel::test::feed(s);
    EXPECT_EQ(zel_rds_cb.di_seg_mask, masks[i]) << "group " << i + 1;
    EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_DI).size(), i == 7 ? 1u : 0u) << "group " << i + 1;
  }
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_DI)[0].u8(), 0x0F);
}

TEST_F(BasicTest, MusicSpeechIsConfirmedLikeTheOthers) {
  Stream s;
  s.repeat(g0(false, 0, 0, 0, 0), 3);
  zel::test::feed(s);
  ASSERT_EQ(Recorder::of(ZEL_RDS_EVT_MS).size(), 1u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_MS)[0].u8(), 1);
  Stream m;
  m.repeat(g0(true, 1, 0, 0, 1), 3);
  zel::test::feed(m);
  ASSERT_EQ(Recorder::of(ZEL_RDS_EVT_MS).size(), 2u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_MS)[1].u8(), 2);
}

TEST_F(BasicTest, HostWrittenOutOfRangeValuesNeverIndexPastTheNameTable) {
  zel_rds_cb.pty = 200;
  zel_rds_cb.pty_names = 7;
  zel_rds_cb.confirm[ZEL_RDS_EVT_PTY] = 2;
  zel_rds_confirm(&zel_rds_cb, ZEL_RDS_EVT_PTY, &zel_rds_cb.pty);
  ASSERT_EQ(Recorder::of(ZEL_RDS_EVT_PTY).size(), 1u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_PTY)[0].text.size(), 8u);
}

}  // namespace
