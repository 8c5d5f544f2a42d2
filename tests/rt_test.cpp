// RadioText (2A, 2B): assembly, completion through a carriage return, the
// A/B flag, designators and the error-level memory.
#include <ostream>
#include <string>
#include <vector>

#include "decoder.h"
#include "fixture.h"
#include "text_groups.h"

namespace {

using zel::test::Recorder;
using zel::test::Stream;

class RtTest : public zel::test::DecoderTest {};

const std::string kSpaces64(64, ' ');

std::string rt_held() {
  return std::string(reinterpret_cast<const char *>(zel_rds_cb.rt_text), 64);
}

// The text as a receiver shows it: up to the first 0 byte.
std::string rt_string() { return reinterpret_cast<const char *>(zel_rds_cb.rt_text); }

// `text` followed by spaces up to 64 characters.
std::string padded(const std::string &text) { return text + std::string(64 - text.size(), ' '); }

struct RtEvt {
  uint8_t grp_type;
  uint8_t complete;
  std::string text;
};

std::vector<RtEvt> rt_events() {
  std::vector<RtEvt> out;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_RT)) {
    const auto evt = e.as<zel_rds_rt_evt>();
    out.push_back({evt.grp_type, evt.complete, e.text});
  }
  return out;
}

TEST_F(RtTest, EventCarriesTheWholeBufferAfterEveryStoredGroup) {
  zel::test::feed(zel::test::rt_a_stream("Mein"));
  zel::test::feed(Stream().group(zel::test::rt_b_group(2, " B")));
  const auto ev = rt_events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].grp_type, 0x2A);
  EXPECT_EQ(ev[0].complete, 0);
  EXPECT_EQ(ev[0].text, padded("Mein"));
  EXPECT_EQ(ev[1].grp_type, 0x2B);
  EXPECT_EQ(ev[1].text, padded("Mein B"));
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_RT)[0].as<zel_rds_rt_evt>().p_text, zel_rds_cb.rt_text);
  EXPECT_EQ(zel_rds_cb.rt_text[64], 0);
}

// Which parts one group marks as received, on a cleared buffer.
struct MaskCase {
  const char *name;
  Stream stream;
  uint32_t mask;
  std::string held;  // rt_text afterwards (64 characters)
};

TEST_F(RtTest, CarriageReturnMarksEveryLaterPlace) {
  const MaskCase cases[] = {
      {"2A without a return", Stream().group(zel::test::rt_a_group(3, "abcd")), 0x00080008u,
       std::string(12, ' ') + "abcd" + std::string(48, ' ')},
      {"2A return in block C of segment 3", Stream().group(zel::test::rt_a_group(3, "a\rcd")),
       0xFFF8FFF8u, std::string(12, ' ') + std::string("a\0cd", 4) + std::string(48, ' ')},
      {"2A return first in block C", Stream().group(zel::test::rt_a_group(3, "\rbcd")), 0xFFF8FFF8u,
       std::string(12, ' ') + std::string("\0bcd", 4) + std::string(48, ' ')},
      {"2A return in block D of segment 3", Stream().group(zel::test::rt_a_group(3, "abc\r")),
       0xFFF8FFF8u, std::string(12, ' ') + std::string("abc\0", 4) + std::string(48, ' ')},
      {"2A return in block D of segment 3, block C lost",
       Stream().group(zel::test::rt_a_group(3, "abc\r").error(2, 2)), 0xFFF8FFF0u,
       std::string(14, ' ') + std::string("c\0", 2) + std::string(48, ' ')},
      {"2A return in block D of segment 15", Stream().group(zel::test::rt_a_group(15, "ab\r ")),
       0x80008000u, std::string(60, ' ') + std::string("ab\0 ", 4)},
      {"2A return in block C of segment 0", Stream().group(zel::test::rt_a_group(0, "\r   ")),
       0xFFFFFFFFu, std::string("\0", 1) + std::string(63, ' ')},
      {"2B return in segment 3", Stream().group(zel::test::rt_b_group(3, "a\r")), 0xFFF8FFF8u,
       std::string(6, ' ') + std::string("a\0", 2) + std::string(56, ' ')},
      {"2B return in segment 15", Stream().group(zel::test::rt_b_group(15, "\r ")), 0x80008000u,
       std::string(30, ' ') + std::string("\0 ", 2) + std::string(32, ' ')},
  };
  for (const MaskCase &c : cases) {
    SCOPED_TRACE(c.name);
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(c.stream);
    EXPECT_EQ(zel_rds_cb.rt_seg_mask, c.mask);
    EXPECT_EQ(rt_held(), c.held);
    const auto ev = rt_events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].complete, c.mask == 0xFFFFFFFFu ? 1 : 0);
  }
}

TEST_F(RtTest, ShortTextCompletesThroughAReturnInBlockC) {
  // Block D of segment 1, behind the return, is never received.
  zel::test::feed(Stream()
                      .group(zel::test::rt_a_group(0, "HELL"))
                      .group(zel::test::rt_a_group(1, "O\r  ").error(3, 2)));
  const auto ev = rt_events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].complete, 0);
  EXPECT_EQ(ev[1].complete, 1);
  EXPECT_EQ(rt_string(), "HELLO");
  EXPECT_EQ(ev[1].text, std::string("HELLO\0", 6) + std::string(58, ' '));
}

TEST_F(RtTest, ShortTextCompletesThroughAReturnInBlockD) {
  zel::test::feed(Stream().group(zel::test::rt_a_group(1, "O!\r ")));
  EXPECT_EQ(rt_events().back().complete, 0);  // segment 0 still missing
  zel::test::feed(Stream().group(zel::test::rt_a_group(0, "HELL")));
  const auto ev = rt_events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[1].complete, 1);
  EXPECT_EQ(ev[1].text, std::string("HELLO!\0 ", 8) + std::string(56, ' '));
  EXPECT_EQ(rt_string(), "HELLO!");
}

TEST_F(RtTest, FullTextsComplete) {
  const std::string text64 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-";
  const std::string text32 = text64.substr(0, 32);
  struct Row {
    const char *name;
    Stream stream;
    std::size_t groups;
    std::string held;
  };
  const Row rows[] = {
      {"2A, 16 segments", zel::test::rt_a_stream(text64), 16, text64},
      {"2B, 16 segments", zel::test::rt_b_stream(text32), 16, padded(text32)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(r.stream);
    const auto ev = rt_events();
    ASSERT_EQ(ev.size(), r.groups);
    for (std::size_t i = 0; i + 1 < ev.size(); ++i) EXPECT_EQ(ev[i].complete, 0) << i;
    EXPECT_EQ(ev.back().complete, 1);
    EXPECT_EQ(ev.back().text, r.held);
    // A complete text is reported again with every group taken.
    zel::test::feed(Stream().group(zel::test::rt_a_group(0, r.held.substr(0, 4))));
    EXPECT_EQ(rt_events().back().complete, 1);
  }
}

TEST_F(RtTest, FlagChangeClearsEvenWhenBlocksCAndDAreBad) {
  zel::test::feed(zel::test::rt_a_stream("Mein BAYERN 1\r"));
  const std::size_t before = Recorder::of(ZEL_RDS_EVT_RT).size();
  zel::test::feed(Stream().group(zel::test::rt_a_group(0, "Neue", true).error(2, 2).error(3, 3)));
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_RT).size(), before);  // nothing stored, no event
  EXPECT_EQ(zel_rds_cb.rt_ab, 0x10);
  EXPECT_EQ(zel_rds_cb.rt_seg_mask, 0u);
  EXPECT_EQ(rt_held(), kSpaces64);
  for (uint8_t e : zel_rds_cb.rt_blk_err) EXPECT_EQ(e, 0xFF);

  // The next text fills the cleared buffer; a flag back to 0 clears again.
  zel::test::feed(Stream().group(zel::test::rt_a_group(1, "Text", true)));
  EXPECT_EQ(rt_events().back().text, padded("    Text"));
  zel::test::feed(Stream().group(zel::test::rt_b_group(0, "Hi")));
  EXPECT_EQ(zel_rds_cb.rt_ab, 0);
  EXPECT_EQ(rt_events().back().text, padded("Hi"));
  EXPECT_EQ(zel_rds_cb.rt_seg_mask, 0x00010001u);
}

TEST_F(RtTest, BadBlockCStillLetsBlockDIn) {
  zel::test::feed(Stream().group(zel::test::rt_a_group(2, "abcd").error(2, 2)));
  const auto ev = rt_events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].text, padded("          cd"));
  EXPECT_EQ(zel_rds_cb.rt_seg_mask, 0x00040000u);
  // A group with neither block usable raises nothing; nor does a wrong label.
  zel::test::feed(Stream().group(zel::test::rt_a_group(3, "efgh").error(2, 2).error(3, 2)));
  zel::test::feed(Stream().group(zel::test::rt_a_group(3, "efgh").third(zel::test::Cp)));
  EXPECT_EQ(rt_events().size(), 2u);
  EXPECT_EQ(rt_events().back().text, padded("          cd  gh"));
}

TEST_F(RtTest, DesignatorOpensTheTextWithoutBeingStored) {
  // 2A: block C of segment 0 is reported and skipped, block D is stored.
  zel::test::feed(Stream().group(zel::test::rt_a_group(0,
                                                       "\x1B\x6E"
                                                       "ab")));
  ASSERT_EQ(Recorder::of(ZEL_RDS_EVT_CODE_TABLE).size(), 1u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_CODE_TABLE)[0].u8(), 2);
  EXPECT_EQ(rt_events().back().text, padded("  ab"));
  EXPECT_EQ(zel_rds_cb.rt_seg_mask, 0x00010000u);
  EXPECT_EQ(zel_rds_cb.rt_blk_err[0], 0xFF);  // never compared
  // Block D of segment 0 is text, whatever it holds; so is any later pair.
  zel::test::feed(Stream().group(zel::test::rt_a_group(1, "\x0F\x0F\x0E\x0E")));
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_CODE_TABLE).size(), 1u);

  // 2B: a designator in segment 0 ends the group without an event.
  start(0, ZEL_RDS_MASK_ALL);
  zel::test::feed(zel::test::rt_b_stream(std::string("\x0E\x0E", 2) + std::string(30, 'x')));
  ASSERT_EQ(Recorder::of(ZEL_RDS_EVT_CODE_TABLE).size(), 1u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_CODE_TABLE)[0].u8(), 1);
  EXPECT_EQ(rt_events().size(), 15u);
  EXPECT_EQ(rt_events().back().complete, 0);  // segment 0 stays missing
  EXPECT_EQ(zel_rds_cb.rt_seg_mask, 0xFFFEFFFEu);
  zel::test::feed(Stream().group(zel::test::rt_b_group(0, "xx")));
  EXPECT_EQ(rt_events().back().complete, 1);
  EXPECT_EQ(rt_events().back().text, padded(std::string(32, 'x')));
}

// The error-level memory of one pair (2A block C of segment 2: characters
// 8 and 9, entry 4) over a sequence of receptions. Block D of each group
// is unusable, so an event means that block C was taken.
TEST_F(RtTest, ErrorLevelMemoryOfOnePair) {
  struct Reception {
    uint8_t level;
    std::string pair;
    bool taken;
    uint8_t entry;  // rt_blk_err[4] afterwards
    std::string held;
  };
  const std::string kHeldReturn("\0 ", 2);
  const Reception seq[] = {
      {1, "AB", true, 1, "AB"},   // first since the clear (entry 0xFF)
      {1, "AB", true, 0, "AB"},   // confirmed by an identical repetition
      {1, "CD", false, 1, "AB"},  // refused after a confirmed pair
      {1, "CD", true, 1, "CD"},   // a second level-1 block in a row is taken
      {0, "EF", true, 0, "EF"},   // an error-free block is always taken
      {1, "GH", false, 1, "EF"},        {0, "EF", true, 0, "EF"},  // level 0 never lowers below 0
      {2, "XY", false, 0, "EF"},  // beyond bound 1: not even compared
      {1, "EF", false, 1, "EF"},  // equal, but the entry held 0
      {1, "EF", true, 0, "EF"},   // equal at the same level: lowered
      {1, "\r ", false, 1, "EF"},       {1, "\r ", true, 1, kHeldReturn},
      {1, "\r ", true, 1, kHeldReturn},  // a held return (0) never equals 0x0D
  };
  std::size_t events = 0;
  for (std::size_t i = 0; i < std::size(seq); ++i) {
    const Reception &r = seq[i];
    SCOPED_TRACE(testing::Message() << "reception " << i);
    zel::test::feed(
        Stream().group(zel::test::rt_a_group(2, r.pair + "zz").error(2, r.level).error(3, 2)));
    if (r.taken) ++events;
    EXPECT_EQ(rt_events().size(), events);
    EXPECT_EQ(zel_rds_cb.rt_blk_err[4], r.entry);
    EXPECT_EQ(rt_held().substr(8, 2), r.held);
  }
}

// Right after a registration every entry holds 0 and the text 0 bytes: a
// level-1 block is taken only at its second arrival, and the string reads
// empty until its first characters come.
TEST_F(RtTest, AfterRegistrationWithoutReset) {
  ZEL_FmRDSInitDecoder();
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, kApp), ZEL_RDS_OK);
  Recorder::clear();
  const zel::test::Group g = zel::test::rt_a_group(0, "HELL").error(2, 1);
  zel::test::feed(Stream().group(g));
  ASSERT_EQ(rt_events().size(), 1u);
  EXPECT_EQ(rt_events()[0].text, std::string("\0\0LL", 4) + std::string(60, '\0'));
  EXPECT_EQ(rt_string(), "");
  EXPECT_EQ(zel_rds_cb.rt_blk_err[0], 1);
  zel::test::feed(Stream().group(g));
  EXPECT_EQ(rt_string(), "HELL");
  EXPECT_EQ(zel_rds_cb.rt_seg_mask, 0x00010001u);
}

// Both versions write one buffer and one error memory: 2B segment 1 and 2A
// block D of segment 0 guard the same characters 2 and 3.
TEST_F(RtTest, VersionsShareTheBufferAndTheErrorMemory) {
  zel::test::feed(Stream().group(zel::test::rt_a_group(0, "HELL")));
  zel::test::feed(
      Stream().group(zel::test::rt_b_group(1, "XY").error(3, 1)));  // refused: entry 1 held 0
  EXPECT_EQ(rt_string().substr(0, 4), "HELL");
  zel::test::feed(Stream().group(zel::test::rt_b_group(1, "XY").error(3, 1)));
  EXPECT_EQ(rt_string().substr(0, 4), "HEXY");
  EXPECT_EQ(zel_rds_cb.rt_seg_mask, 0x00030003u);
  const auto ev = rt_events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[1].grp_type, 0x2B);
}

// The comparison judges only the entries that exist: 16 segments, types 1..3.
TEST_F(RtTest, ComparisonRefusesAnIndexOrTypeWithoutAnEntry) {
  const uint8_t block[3] = {zel::test::status(zel::test::C, 0), 'a', 'b'};
  struct Row {
    uint8_t index, type, result, entry;
  };
  const Row rows[] = {
      {15, 1, 1, 30},   {15, 2, 1, 31},    {15, 3, 1, 15},  {16, 1, 0, 0xFF},
      {16, 3, 0, 0xFF}, {255, 2, 0, 0xFF}, {0, 0, 0, 0xFF}, {0, 4, 0, 0xFF},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "index " << int{r.index} << " type " << int{r.type});
    start(0, ZEL_RDS_MASK_ALL);
    EXPECT_EQ(zel_rds_cmp_blk_quality(block, &zel_rds_cb, r.index, r.type), r.result);
    for (unsigned k = 0; k < 32; ++k) {
      EXPECT_EQ(zel_rds_cb.rt_blk_err[k], r.result != 0 && k == r.entry ? 0 : 0xFF) << k;
    }
  }
}

// A text event as the application sees it.
struct Seen {
  uint8_t event;
  uint8_t grp_type;  // RadioText only
  uint8_t complete;  // RadioText only
  std::string text;
  bool operator==(const Seen &o) const {
    return event == o.event && grp_type == o.grp_type && complete == o.complete && text == o.text;
  }
};
void PrintTo(const Seen &s, std::ostream *os) {
  *os << "event " << int{s.event} << " type " << std::hex << int{s.grp_type} << " complete "
      << int{s.complete} << " \"" << s.text << '"';
}

// A station interleaving all its text groups: each event comes when its
// text is due, with the text as it then stands.
class StationTextsTest : public zel::test::DecoderTest {};

TEST_F(StationTextsTest, InterleavedGroupsYieldEveryTextEvent) {
  zel::test::feed(Stream()
                      .group(zel::test::ps_group(0, "DR"))
                      .group(zel::test::rt_a_group(0, "Orie"))
                      .group(zel::test::ptyn_group(0, "RDS "))
                      .group(zel::test::ps_group(1, " P"))
                      .group(zel::test::rt_a_group(1, "nt\r "))
                      .group(zel::test::ps_group(2, "1 "))
                      .group(zel::test::ptyn_group(1, "PTYN"))
                      .group(zel::test::ps_group(3, "  "))
                      .group(zel::test::rt_b_group(0, "Hi", true))
                      .group(zel::test::ps_group(0, "DR"))
                      .group(zel::test::ptyn_group(0, "RDS ")));
  std::vector<Seen> seen;
  for (const zel::test::Event &e : Recorder::events()) {
    if (e.event == ZEL_RDS_EVT_RT) {
      const auto evt = e.as<zel_rds_rt_evt>();
      seen.push_back({e.event, evt.grp_type, evt.complete, e.text});
    } else if (e.event == ZEL_RDS_EVT_PS || e.event == ZEL_RDS_EVT_PTYN) {
      seen.push_back({e.event, 0, 0, e.text});
    }
  }
  const std::vector<Seen> expected = {
      {ZEL_RDS_EVT_RT, 0x2A, 0, padded("Orie")},
      {ZEL_RDS_EVT_RT, 0x2A, 1, std::string("Orient\0 ", 8) + std::string(56, ' ')},
      {ZEL_RDS_EVT_PTYN, 0, 0, "RDS PTYN"},
      {ZEL_RDS_EVT_PS, 0, 0, "DR P1   "},
      {ZEL_RDS_EVT_RT, 0x2B, 0, padded("Hi")},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_CODE_TABLE).empty());
}

}  // namespace
