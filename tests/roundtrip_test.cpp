// Round trip: a station encoded by the encoder, its groups turned into the
// receiver's block records with zel_rdse_add_blk_tag, decoded, and every
// value checked as it arrives in the decoder's events.
#include <set>
#include <string>
#include <vector>

#include "enc_fixture.h"
#include "fixture.h"

namespace {

using zel::test::Bytes;
using zel::test::Event;
using zel::test::Recorder;

constexpr uint8_t kContinuous = ZEL_RDSE_MODE_CONTINUOUS;
constexpr uint8_t kCycle = ZEL_RDSE_MODE_CYCLE;

// Block records {status, MSB, LSB} of encoder groups; the third block of a
// version-B group is labelled C'.
Bytes to_records(const Bytes &groups) {
  constexpr uint8_t kBlockCp = ZEL_RDS_BLK_CP >> 4;
  Bytes out;
  for (std::size_t g = 0; g + ZEL_RDSE_GROUP_BYTES <= groups.size(); g += ZEL_RDSE_GROUP_BYTES) {
    const bool version_b = zel_rds_out_group_type(&groups[g]).version_b != 0;
    for (uint8_t blk = 0; blk < 4; ++blk) {
      uint8_t status = 0;
      zel_rdse_add_blk_tag(&status, blk == 2 && version_b ? kBlockCp : blk);
      out.push_back(status);
      out.push_back(groups[g + 2 * blk]);
      out.push_back(groups[g + 2 * blk + 1]);
    }
  }
  return out;
}

// The characters before the first 0 byte, without trailing spaces: a CR that
// is not the fourth character of a segment is sent as a space.
std::string rt_string(const Event &e) {
  std::string s = e.text.substr(0, e.text.find('\0'));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class RoundTrip : public zel::test::DecoderTest {
 protected:
  void SetUp() override {
    zel::test::DecoderTest::SetUp();
    enable_station(zel::test::make_ps("STATION1"));
  }
  void TearDown() override {
    ZEL_RdsEncDisable();
    zel::test::DecoderTest::TearDown();
  }

  static void enable_station(const zel_rdse_ps &ps) {
    zel_rdse_enable cfg{};
    cfg.pi = 0xD3C2;
    cfg.pty = 10;
    cfg.ps = ps;
    ZEL_RdsEncEnable(&cfg);
    zel::test::set_value<uint8_t>(ZEL_RDSE_VAL_TP, 1);
    zel::test::set_value<uint8_t>(ZEL_RDSE_VAL_TA_MS, 3);  // TA on, music
  }

  // Encodes groups in chunks of 50 and decodes them as they come.
  static void transmit(unsigned groups, uint8_t mode = kContinuous) {
    while (groups > 0) {
      const uint8_t n = static_cast<uint8_t>(groups < 50 ? groups : 50);
      Bytes out(std::size_t{n} * ZEL_RDSE_GROUP_BYTES);
      uint8_t count = n;
      const uint8_t result = ZEL_RdsEncode(&count, out.data(), mode);
      ASSERT_NE(result, ZEL_RDSE_DISABLED);
      if (result == ZEL_RDSE_OK) out.resize(std::size_t{count} * ZEL_RDSE_GROUP_BYTES);
      zel::test::feed(to_records(out), 0);
      groups -= n;
    }
  }

  static const Event *last(uint8_t event) {
    const std::vector<Event> &all = Recorder::events();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->event == event) return &*it;
    }
    return nullptr;
  }
};

TEST_F(RoundTrip, BasicFieldsArrive) {
  ZEL_RdsEncSetFeatMask(zel::test::PS);
  transmit(12);
  ASSERT_NE(last(ZEL_RDS_EVT_PI), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_PI)->u16(), 0xD3C2);
  ASSERT_NE(last(ZEL_RDS_EVT_PTY), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_PTY)->as<zel_rds_pty_evt>().pty, 10);
  ASSERT_NE(last(ZEL_RDS_EVT_TP_TA), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_TP_TA)->u8(), 0x11) << "TP and TA";
  ASSERT_NE(last(ZEL_RDS_EVT_MS), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_MS)->u8(), 2) << "music";
  EXPECT_EQ(zel_rds_cb.di, 0) << "DI bits are sent as 0 (a DI of 0 is never reported)";
}

TEST_F(RoundTrip, ProgrammeServiceNameInBothVersions) {
  for (uint32_t mask : {0x008u, 0x018u}) {
    SCOPED_TRACE(mask);
    start(0, ZEL_RDS_MASK_ALL);
    ZEL_RdsEncSetFeatMask(mask);
    transmit(8);
    const std::vector<Event> ps = Recorder::of(ZEL_RDS_EVT_PS);
    ASSERT_EQ(ps.size(), 1u) << "one report; repetitions raise nothing";
    EXPECT_EQ(ps[0].text, "STATION1");
  }
}

TEST_F(RoundTrip, ScrollingNameShowsEveryWindow) {
  enable_station(zel::test::make_ps("ABCDEFGHIJKL", 4, 0));
  ZEL_RdsEncSetFeatMask(zel::test::PS);
  transmit(16);
  std::vector<std::string> names;
  for (const Event &e : Recorder::of(ZEL_RDS_EVT_PS)) names.push_back(e.text);
  EXPECT_EQ(names, (std::vector<std::string>{"ABCDEFGH", "EFGHIJKL", "IJKLABCD", "ABCDEFGH"}));
}

TEST_F(RoundTrip, CodeTableDesignatorIsReported) {
  zel::test::set_value<uint8_t>(ZEL_RDSE_FEAT_CODE_TABLE, 2);
  ASSERT_EQ(zel::test::set_rt({{"TEXT", 255}}), ZEL_RDSE_OK);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::RT | zel::test::CODE);
  transmit(30);
  const std::vector<Event> designated = Recorder::of(ZEL_RDS_EVT_CODE_TABLE);
  ASSERT_FALSE(designated.empty());
  for (const Event &e : designated) EXPECT_EQ(e.u8(), 2);
  ASSERT_NE(last(ZEL_RDS_EVT_PS), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_PS)->text, "STATION1") << "the designator is no text";
  ASSERT_NE(last(ZEL_RDS_EVT_RT), nullptr);
  EXPECT_EQ(rt_string(*last(ZEL_RDS_EVT_RT)), "TEXT");
}

TEST_F(RoundTrip, AlternativeFrequencies) {
  // Every list length, including the short lists of two and three
  // frequencies whose count pair comes round after a single pair.
  std::vector<uint16_t> all;
  for (unsigned i = 0; i < 25; ++i) all.push_back(static_cast<uint16_t>(8760 + 80 * i));
  for (std::size_t n = 1; n <= all.size(); ++n) {
    SCOPED_TRACE(n);
    SetUp();
    const std::vector<uint16_t> freq(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    zel::test::set_af(freq);
    ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF);
    transmit(static_cast<unsigned>(3 * n + 12));
    const Event *e = last(ZEL_RDS_EVT_AF);
    ASSERT_NE(e, nullptr);
    const auto af = e->as<zel_rds_af_list>();
    EXPECT_EQ(af.method, 1);
    ASSERT_EQ(af.num_af, freq.size());
    EXPECT_EQ(std::set<uint16_t>(af.freq, af.freq + af.count),
              std::set<uint16_t>(freq.begin(), freq.end()));
    for (unsigned i = 0; i < af.count; ++i) EXPECT_EQ(af.band[i], 1) << "FM";
  }
}

TEST_F(RoundTrip, RadioTextWithRtPlusTags) {
  ASSERT_EQ(zel::test::set_rt({{"Queen", 4}, {"Radio Ga Ga", 1}}), ZEL_RDSE_OK);  // artist, title
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::RTP);
  transmit(60);
  const Event *rt = last(ZEL_RDS_EVT_RT);
  ASSERT_NE(rt, nullptr);
  const auto rt_evt = rt->as<zel_rds_rt_evt>();
  EXPECT_EQ(rt_evt.complete, 1);
  EXPECT_EQ(rt_evt.grp_type, 0x2A);
  EXPECT_EQ(rt_string(*rt), "Queen - Radio Ga Ga");

  const Event *plus = last(ZEL_RDS_EVT_RTPLUS);
  ASSERT_NE(plus, nullptr);
  const auto rtp = plus->as<zel_rds_rtp>();
  EXPECT_EQ(rtp.running, 1);
  EXPECT_EQ(rtp.toggle, 1) << "the RadioText A/B flag";
  ASSERT_EQ(rtp.tag_count, 2);
  // The length marker counts the characters after the first.
  const std::string text = rt->text;
  struct {
    uint8_t type;
    const char *item;
  } want[] = {{4, "Queen"}, {1, "Radio Ga Ga"}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rtp.tags[i].content_type, want[i].type);
    EXPECT_EQ(text.substr(rtp.tags[i].start, rtp.tags[i].length + 1u), want[i].item);
  }
}

TEST_F(RoundTrip, NewRadioTextReplacesTheOld) {
  ASSERT_EQ(zel::test::set_rt({{"FIRST TEXT", 255}}), ZEL_RDSE_OK);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::RT);
  transmit(20);
  ASSERT_EQ(zel::test::set_rt({{"SECOND", 255}}), ZEL_RDSE_OK);  // A/B toggles
  transmit(20);
  const Event *rt = last(ZEL_RDS_EVT_RT);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->as<zel_rds_rt_evt>().complete, 1);
  EXPECT_EQ(rt_string(*rt), "SECOND");
}

TEST_F(RoundTrip, PtyNameAndClockTime) {
  const uint8_t ptyn[8] = {'F', 'O', 'L', 'K', 'R', 'O', 'C', 'K'};
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, ptyn);
  const zel_rdse_ct ct = {60000, 13, 45, 0x20 | 3, 0};  // UTC - 1.5 h
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &ct);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::PTYN | zel::test::CT);
  transmit(30);
  ASSERT_NE(last(ZEL_RDS_EVT_PTYN), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_PTYN)->text, "FOLKROCK");
  const Event *t = last(ZEL_RDS_EVT_CT);
  ASSERT_NE(t, nullptr);
  const auto got = t->as<zel_rds_ct>();
  EXPECT_EQ(got.mjd, 60000u);
  EXPECT_EQ(got.hour, 13);
  EXPECT_EQ(got.minute, 45);
  EXPECT_EQ(got.offset_sign, 1);
  EXPECT_EQ(got.offset, 3);
}

TEST_F(RoundTrip, OneCycleCarriesTheWholeStation) {
  zel::test::set_af({8760, 9120, 9450, 10230, 10790});
  ASSERT_EQ(zel::test::set_rt({{"Queen", 4}, {"Radio Ga Ga", 1}}), ZEL_RDSE_OK);
  const uint8_t ptyn[8] = {'F', 'O', 'L', 'K', 'R', 'O', 'C', 'K'};
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, ptyn);
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN |
                        zel::test::RTP);
  // Two cycles: the AF method needs a full list before it decodes one.
  transmit(255, kCycle);
  transmit(255, kCycle);
  ASSERT_NE(last(ZEL_RDS_EVT_PS), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_PS)->text, "STATION1");
  ASSERT_NE(last(ZEL_RDS_EVT_PTYN), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_PTYN)->text, "FOLKROCK");
  ASSERT_NE(last(ZEL_RDS_EVT_RT), nullptr);
  EXPECT_EQ(rt_string(*last(ZEL_RDS_EVT_RT)), "Queen - Radio Ga Ga");
  ASSERT_NE(last(ZEL_RDS_EVT_AF), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_AF)->as<zel_rds_af_list>().num_af, 5);
  ASSERT_NE(last(ZEL_RDS_EVT_RTPLUS), nullptr);
  EXPECT_EQ(last(ZEL_RDS_EVT_RTPLUS)->as<zel_rds_rtp>().tag_count, 2);
}

}  // namespace
