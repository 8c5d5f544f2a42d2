// A few groups of real stations kept here as literals (copied line by line
// from the captures of the real-data folder), so that a clone without that
// folder still decodes real data. Each group is one line of the log: blocks
// A, B, C, D as received, none lost. The expected values are what redsea, an
// independent decoder, reads from the same logs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using Blocks = std::vector<zel::test::Group>;

zel::test::Stream stream_of(const Blocks &groups) {
  zel::test::Stream s;
  for (const zel::test::Group &g : groups) s.group(g);
  return s;
}

// DR P1, Denmark (PI 9201), 2019-05-04 17:36: groups 0A, lines 1 to 16.
const Blocks kDrP1Ps = {
    {0x9201, 0x001F, 0x2149, 0x2020}, {0x9201, 0x0018, 0x0921, 0x4452},
    {0x9201, 0x0019, 0xE721, 0x2050}, {0x9201, 0x001A, 0x2157, 0x3120},
    {0x9201, 0x001F, 0x2149, 0x2020}, {0x9201, 0x0018, 0x0921, 0x4452},
    {0x9201, 0x0019, 0xE721, 0x2050}, {0x9201, 0x001A, 0x2157, 0x3120},
};

// DR P1, Denmark (PI 9201), 2019-05-04 17:36: groups 2A, lines 19 to 40, a
// text ended by a carriage return in its fifth segment ("N\xF2" is "Næ").
const Blocks kDrP1Rt = {
    {0x9201, 0x2010, 0x4EF2, 0x7374}, {0x9201, 0x2011, 0x653A, 0x2052},
    {0x9201, 0x2012, 0x6164, 0x696F}, {0x9201, 0x2013, 0x6176, 0x6973},
    {0x9201, 0x2014, 0x656E, 0x0D20},
};

// Bayern 1, Germany (PI D311), 2019-05-04 15:05: groups 4A, lines 592 and
// 1279, the clock time of 15:06 and 15:07 local time (UTC+2).
const Blocks kBayern1Ct = {
    {0xD311, 0x4401, 0xC9DE, 0xD184},
    {0xD311, 0x4401, 0xC9DE, 0xD1C4},
};

// "*GRUEN* / *WEISS* ", Austria (PI A959), 2021-07-18 16:09: groups 0A, lines
// 1 to 14, an AF list of method A with nine frequencies.
const Blocks kA959Af = {
    {0xA959, 0x040F, 0x9EAC, 0x2A20}, {0xA959, 0x0408, 0xADBC, 0x2A57},
    {0xA959, 0x0409, 0xBFC3, 0x4549}, {0xA959, 0x040A, 0xE94B, 0x5353},
    {0xA959, 0x040F, 0x7D88, 0x2A20}, {0xA959, 0x0408, 0x9EAC, 0x2A57},
    {0xA959, 0x0409, 0xADBC, 0x4549}, {0xA959, 0x040A, 0xBFC3, 0x5353},
    {0xA959, 0x040F, 0xE94B, 0x2A20},
};

class RealGroupsTest : public zel::test::DecoderTest {};

TEST_F(RealGroupsTest, ProgrammeServiceName) {
  zel::test::feed(stream_of(kDrP1Ps));
  const auto ps = zel::test::Recorder::of(ZEL_RDS_EVT_PS);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].text, "DR P1   ");
  const auto pi = zel::test::Recorder::of(ZEL_RDS_EVT_PI);
  ASSERT_FALSE(pi.empty());
  EXPECT_EQ(pi[0].u16(), 0x9201);
}

TEST_F(RealGroupsTest, RadioText) {
  zel::test::feed(stream_of(kDrP1Rt));
  const auto rt = zel::test::Recorder::of(ZEL_RDS_EVT_RT);
  ASSERT_FALSE(rt.empty());
  const auto last = rt.back().as<zel_rds_rt_evt>();
  EXPECT_EQ(last.complete, 1);
  EXPECT_EQ(last.grp_type, 0x2A);
  // The carriage return is held as 0.
  EXPECT_EQ(std::string(rt.back().text.c_str()), "N\xF2ste: Radioavisen");
}

TEST_F(RealGroupsTest, ClockTime) {
  zel::test::feed(stream_of(kBayern1Ct));
  const auto ct = zel::test::Recorder::of(ZEL_RDS_EVT_CT);
  ASSERT_FALSE(ct.empty());
  const auto t = ct[0].as<zel_rds_ct>();
  EXPECT_EQ(t.mjd, 58607u);  // 2019-05-04
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 6);
  EXPECT_EQ(t.offset_sign, 0);
  EXPECT_EQ(t.offset, 4);  // +2 h
}

TEST_F(RealGroupsTest, AlternativeFrequencies) {
  zel::test::feed(stream_of(kA959Af));
  const auto af = zel::test::Recorder::of(ZEL_RDS_EVT_AF);
  ASSERT_FALSE(af.empty());
  const auto list = af.back().as<zel_rds_af_list>();
  EXPECT_EQ(list.method, 1);
  std::vector<uint16_t> freqs(list.freq, list.freq + list.count);
  std::sort(freqs.begin(), freqs.end());
  const std::vector<uint16_t> expected = {9500,  10000, 10110, 10330, 10470,
                                          10480, 10630, 10660, 10700};
  EXPECT_EQ(freqs, expected);
}

}  // namespace
