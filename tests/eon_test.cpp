// Enhanced other networks: the 14A variants and the 14B TP/TA rule, each
// checked by the exact payload of event 17.
#include <string>
#include <vector>

#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::Recorder;

constexpr uint16_t kPi = 0xF201;
constexpr uint16_t kX = 0xF202;
constexpr uint16_t kY = 0xF204;

constexpr uint16_t chars(char a, char b) {
  return static_cast<uint16_t>((static_cast<uint8_t>(a) << 8) | static_cast<uint8_t>(b));
}

// Group 14A. Block B: GGGG V T PPPPP x VVVV; block C the item; block D PI(ON).
zel::test::Group eon(uint8_t variant, uint16_t c, uint16_t pi_on) {
  return zel::test::Group(kPi, zel::test::block_b(14, false, 1, 0, variant), c, pi_on);
}

// Group 14B. Block B: GGGG V T PPPPP P A xxx; block C' PI; block D PI(ON).
zel::test::Group eon_ta(uint8_t tp_ta, uint16_t pi_on) {
  const unsigned low = ((tp_ta & ZEL_RDS_TP) << 4) | ((tp_ta & ZEL_RDS_TA) >> 1);
  return zel::test::Group(kPi, zel::test::block_b(14, true, 1, 0, low), kPi, pi_on);
}

std::vector<zel_rds_eon_evt> eon_events() {
  std::vector<zel_rds_eon_evt> out;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_EON))
    out.push_back(e.as<zel_rds_eon_evt>());
  return out;
}
std::vector<std::string> eon_texts() {
  std::vector<std::string> out;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_EON)) out.push_back(e.text);
  return out;
}

class EonTest : public zel::test::DecoderTest {};

// ---- PS(ON) ------------------------------------------------------------

TEST_F(EonTest, NameFillsInAfterAnotherNetwork) {
  zel::test::Stream s;
  s.group(eon(14, 0, kY));
  s.group(eon(0, chars(' ', 'C'), kX)).group(eon(1, chars('U', 'L'), kX));
  s.group(eon(2, chars('T', 'U'), kX)).group(eon(3, chars('R', 'E'), kX));
  zel::test::feed(s);
  const auto events = eon_events();
  ASSERT_EQ(events.size(), 5u);
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i].pi_on, kX);
    EXPECT_EQ(events[i].sub_type, ZEL_RDS_EON_PS);
    EXPECT_EQ(events[i].p_ps, zel_rds_cb.eon_ps);
  }
  EXPECT_EQ(eon_texts(),
            (std::vector<std::string>{"", " C      ", " CUL    ", " CULTU  ", " CULTURE"}));
  EXPECT_EQ(zel_rds_cb.eon_ps[8], 0);
}

TEST_F(EonTest, FirstGroupForANetworkNotPsLeavesZeroBytes) {
  zel::test::feed(zel::test::Stream().group(eon(12, 0, kX)).group(eon(1, chars('A', 'B'), kX)));
  const auto texts = eon_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], std::string("\0\0AB\0\0\0\0", 8));
}

TEST_F(EonTest, InterleavedNetworksRestartFromSpaces) {
  zel::test::Stream s;
  s.group(eon(0, chars('A', 'B'), kX)).group(eon(0, chars('Y', 'Y'), kY));
  s.group(eon(1, chars('C', 'D'), kX));
  zel::test::feed(s);
  EXPECT_EQ(eon_texts(), (std::vector<std::string>{"AB      ", "YY      ", "  CD    "}));
}

// ---- AF(ON) ------------------------------------------------------------

constexpr uint8_t kF1 = 3, kF2 = 35, kF3 = 67;  // 87.8, 91.0, 94.2 MHz

TEST_F(EonTest, AfListReportedOnceWhenComplete) {
  zel::test::Stream s;
  s.group(eon(14, 0, kY));  // a group for another network first
  for (int i = 0; i < 3; ++i) {
    s.group(eon(4, static_cast<uint16_t>((227 << 8) | kF1), kX));
    s.group(eon(4, static_cast<uint16_t>((kF2 << 8) | kF3), kX));
  }
  zel::test::feed(s);
  const auto events = eon_events();
  ASSERT_EQ(events.size(), 2u);
  const zel_rds_eon_evt &e = events[1];
  EXPECT_EQ(e.pi_on, kX);
  EXPECT_EQ(e.sub_type, ZEL_RDS_EON_AF);
  EXPECT_EQ(e.af.num_af, 3);
  EXPECT_EQ(std::vector<uint16_t>(e.af.freq, e.af.freq + 4),
            (std::vector<uint16_t>{8780, 9100, 9420, 0}));
  EXPECT_EQ(std::vector<uint8_t>(e.af.band, e.af.band + 4), (std::vector<uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(e.af.method, 0);
}

TEST_F(EonTest, AfGroupAfterAnotherNetworkStartsFromAnEmptyList) {
  zel::test::Stream s;
  s.group(eon(4, static_cast<uint16_t>((227 << 8) | kF1), kX));
  s.group(eon(4, static_cast<uint16_t>((227 << 8) | kF1), kY));
  s.group(eon(4, static_cast<uint16_t>((kF2 << 8) | kF3), kX));  // X's list starts again here
  zel::test::feed(s);
  EXPECT_TRUE(eon_events().empty());
  EXPECT_EQ(zel_rds_cb.eon_af.count, 2);
  EXPECT_EQ(zel_rds_cb.eon_af.freq[0], 9100);
  EXPECT_EQ(zel_rds_cb.eon_af.expected, 0);
  // Its count pair then restarts it announced; the list completes.
  zel::test::feed(zel::test::Stream()
                      .group(eon(4, static_cast<uint16_t>((227 << 8) | kF1), kX))
                      .group(eon(4, static_cast<uint16_t>((kF2 << 8) | kF3), kX)));
  const auto events = eon_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::vector<uint16_t>(events[0].af.freq, events[0].af.freq + 3),
            (std::vector<uint16_t>{8780, 9100, 9420}));
}

// ---- Fixed items ---------------------------------------------------------

TEST_F(EonTest, MappedFrequencyInHundredKilohertz) {
  zel::test::feed(zel::test::Stream().group(eon(5, 0x01CC, kX)).group(eon(8, 0x0A14, kY)));
  const auto events = eon_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].sub_type, ZEL_RDS_EON_MAPPED);
  EXPECT_EQ(events[0].pi_on, kX);
  EXPECT_EQ(events[0].tuned_freq, 876);
  EXPECT_EQ(events[0].mapped_freq, 1079);
  EXPECT_EQ(events[1].tuned_freq, 885);
  EXPECT_EQ(events[1].mapped_freq, 895);
}

TEST_F(EonTest, LinkagePinAndPtyTa) {
  // Linkage: LA 1, EG 0, ILS 1, bit 12 set (not passed), LSN 0xB3C.
  const uint16_t link = 0xBB3C;
  const uint16_t pin = static_cast<uint16_t>((31 << 11) | (13 << 6) | 45);
  const uint16_t pty_ta = static_cast<uint16_t>((10 << 11) | 0x0001);
  const uint16_t link2 = 0x5A01;  // LA 0, EG 1, ILS 0, bit 12 set, LSN 0xA01
  zel::test::feed(zel::test::Stream()
                      .group(eon(12, link, kX))
                      .group(eon(14, pin, kX))
                      .group(eon(13, pty_ta, kY))
                      .group(eon(12, link2, kX)));
  const auto events = eon_events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[4].la, 0);
  EXPECT_EQ(events[4].eg, 1);
  EXPECT_EQ(events[4].ils, 0);
  EXPECT_EQ(events[4].lsn_hi, 0xA);
  EXPECT_EQ(events[4].lsn_lo, 0x01);
  EXPECT_EQ(events[0].sub_type, ZEL_RDS_EON_LINK);
  EXPECT_EQ(events[0].la, 1);
  EXPECT_EQ(events[0].eg, 0);
  EXPECT_EQ(events[0].ils, 1);
  EXPECT_EQ(events[0].lsn_hi, 0xB);
  EXPECT_EQ(events[0].lsn_lo, 0x3C);
  EXPECT_EQ(events[1].sub_type, ZEL_RDS_EON_PIN);
  EXPECT_EQ(events[1].day, 31);
  EXPECT_EQ(events[1].hour, 13);
  EXPECT_EQ(events[1].minute, 45);
  // Variant 13: two callbacks for the same network, the name then TA.
  EXPECT_EQ(events[2].sub_type, ZEL_RDS_EON_PTY);
  EXPECT_EQ(events[2].pi_on, kY);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_EON)[2].text, zel_rds_pty_name_tbl[10 * 2]);
  EXPECT_EQ(events[3].sub_type, ZEL_RDS_EON_TA);
  EXPECT_EQ(events[3].pi_on, kY);
  EXPECT_EQ(events[3].ta, 1);
}

TEST_F(EonTest, PtyNameFollowsTheRbdsChoice) {
  start(1, ZEL_RDS_MASK_ALL);
  zel::test::feed(zel::test::Stream().group(eon(13, static_cast<uint16_t>(10 << 11), kX)));
  const auto events = Recorder::of(ZEL_RDS_EVT_EON);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, zel_rds_pty_name_tbl[10 * 2 + 1]);
  EXPECT_EQ(events[1].as<zel_rds_eon_evt>().ta, 0);
}

TEST_F(EonTest, VariantsWithoutHandlerRaiseNothingButTrackTheNetwork) {
  for (uint8_t variant : {9, 10, 11, 15}) {
    const auto pi_on = static_cast<uint16_t>(0x1000 + variant);
    zel::test::feed(zel::test::Stream().group(eon(variant, 0x1234, pi_on)));
    EXPECT_EQ(zel_rds_cb.eon_pi, pi_on) << int(variant);
  }
  EXPECT_TRUE(eon_events().empty());
}

TEST_F(EonTest, RefusedBlocksIgnoreTheGroup) {
  zel::test::feed(zel::test::Stream()
                      .group(eon(0, chars('A', 'B'), kX).error(2, 1))
                      .group(eon(0, chars('A', 'B'), kX).error(3, 1))
                      .group(eon(0, chars('A', 'B'), kX).drop(3))
                      .group(eon(0, chars('A', 'B'), kX).third(zel::test::Cp)));
  EXPECT_TRUE(eon_events().empty());
  EXPECT_EQ(zel_rds_cb.eon_pi, 0);
}

TEST_F(EonTest, MaskBitClearDecodesNothing) {
  start(0, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_EON);
  zel::test::feed(
      zel::test::Stream().group(eon(0, chars('A', 'B'), kX)).group(eon(4, (225 << 8) | kF1, kX)));
  EXPECT_EQ(zel_rds_cb.eon_pi, 0);
  EXPECT_EQ(zel_rds_cb.eon_ps[0], 0);
  EXPECT_EQ(zel_rds_cb.eon_af.count, 0);
  EXPECT_TRUE(eon_events().empty());
}

// ---- Group 14B -------------------------------------------------------------

struct TaStep {
  uint16_t pi_on;
  uint8_t tp_ta;
  bool d_error = false;
};
struct TaCase {
  const char *name;
  std::vector<TaStep> steps;
  std::vector<std::pair<uint16_t, uint8_t>> reported;  // (pi_on, tp_ta)
};

constexpr uint8_t kTp = ZEL_RDS_TP;
constexpr uint8_t kTa = ZEL_RDS_TA;
constexpr uint8_t kTpTa = ZEL_RDS_TP | ZEL_RDS_TA;

const TaCase kTaCases[] = {
    {"third in a row reports", {{kX, kTpTa}, {kX, kTpTa}, {kX, kTpTa}}, {{kX, kTpTa}}},
    {"a fourth is silent, a new state needs three again",
     {{kX, kTp}, {kX, kTp}, {kX, kTp}, {kX, kTp}, {kX, kTa}, {kX, kTa}, {kX, kTa}},
     {{kX, kTp}, {kX, kTa}}},
    {"reported once however long it repeats", std::vector<TaStep>(7, TaStep{kX, kTp}), {{kX, kTp}}},
    {"a new network starts from no state, even with the same flags",
     {{kX, kTp}, {kX, kTp}, {kY, kTp}, {kY, kTp}, {kY, kTp}},
     {{kY, kTp}}},
    {"state 0 counts like any other", {{kX, 0}, {kX, 0}, {kX, 0}}, {{kX, 0}}},
    {"two networks alternating never report",
     {{kX, kTp}, {kY, kTp}, {kX, kTp}, {kY, kTp}, {kX, kTp}, {kY, kTp}},
     {}},
    {"a change of state in between starts again",
     {{kX, kTp}, {kX, kTp}, {kX, kTpTa}, {kX, kTp}, {kX, kTp}},
     {}},
    {"block D with errors is ignored",
     {{kX, kTp}, {kX, kTp, true}, {kX, kTp}, {kX, kTp}},
     {{kX, kTp}}},
};

TEST_F(EonTest, TpTaOfOtherNetworkThreeInARow) {
  for (const TaCase &c : kTaCases) {
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::Stream s;
    for (const TaStep &st : c.steps) {
      s.group(eon_ta(st.tp_ta, st.pi_on).error(3, st.d_error ? 2 : 0));
    }
    zel::test::feed(s);
    std::vector<std::pair<uint16_t, uint8_t>> got;
    for (const zel_rds_eon_evt &e : eon_events()) {
      EXPECT_EQ(e.sub_type, ZEL_RDS_EON_TP_TA) << c.name;
      got.emplace_back(e.pi_on, e.tp_ta);
    }
    EXPECT_EQ(got, c.reported) << c.name;
  }
}

TEST_F(EonTest, TpTaTrackedWhileMaskedReportedOnSecondGroupAfter) {
  start(0, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_EON);
  zel::test::feed(zel::test::Stream().repeat(eon_ta(0x10, kX), 3));
  EXPECT_EQ(zel_rds_cb.eon_ta_pi, kX);
  EXPECT_EQ(zel_rds_cb.eon_ta_state, 0x10);
  EXPECT_EQ(zel_rds_cb.eon_ta_count, 1);
  zel_rds_cb.evt_mask = ZEL_RDS_MASK_ALL;
  zel::test::feed(zel::test::Stream().group(eon_ta(0x10, kX)));
  EXPECT_TRUE(eon_events().empty());
  zel::test::feed(zel::test::Stream().group(eon_ta(0x10, kX)));
  const auto events = eon_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].pi_on, kX);
  EXPECT_EQ(events[0].tp_ta, 0x10);
}

}  // namespace
