// Programme type name (10A).
#include <string>
#include <vector>

#include "decoder.h"
#include "fixture.h"
#include "text_groups.h"

namespace {

using zel::test::Recorder;
using zel::test::Stream;

class PtynTest : public zel::test::DecoderTest {};

std::string ptyn_held() {
  return std::string(reinterpret_cast<const char *>(zel_rds_cb.ptyn_text), 8);
}

std::vector<std::string> reported() {
  std::vector<std::string> out;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_PTYN)) out.push_back(e.text);
  return out;
}

// One received 10A group: segment, four characters, error levels of C and D.
struct PtynStep {
  unsigned seg;
  std::string four;
  uint8_t err_c = 0;
  uint8_t err_d = 0;
  bool ab = false;
};

struct PtynCase {
  const char *name;
  std::vector<PtynStep> steps;
  std::vector<std::string> reported;  // every event 8, in order
  std::string held;                   // ptyn_text afterwards, 8 characters
  uint8_t mask;
};

const std::string kRds = "RDS ";
const std::string kPtyn = "PTYN";

const PtynCase kPtynCases[] = {
    {"two segments complete the name", {{0, kRds}, {1, kPtyn}}, {"RDS PTYN"}, "RDS PTYN", 0xFF},
    {"the same name again raises nothing",
     {{0, kRds}, {1, kPtyn}, {0, kRds}, {1, kPtyn}},
     {"RDS PTYN"},
     "RDS PTYN",
     0xFF},
    {"the A/B flag is not used",
     {{0, kRds}, {1, kPtyn, 0, 0, true}, {0, kRds, 0, 0, true}},
     {"RDS PTYN"},
     "RDS PTYN",
     0xFF},
    {"one differing pair clears the name, its unchanged neighbour is skipped",
     {{0, kRds}, {1, kPtyn}, {1, "PTYX"}},
     {"RDS PTYN"},
     std::string("\0\0\0\0\0\0YX", 8),
     0xC0},
    {"the cleared name completes again",
     {{0, kRds}, {1, kPtyn}, {1, "PTYX"}, {0, kRds}, {1, "PTYX"}},
     {"RDS PTYN", "RDS PTYX"},
     "RDS PTYX",
     0xFF},
    {"a changed pair while assembling overwrites without clearing",
     {{0, "ROCK"}, {0, kRds}, {1, kPtyn}},
     {"RDS PTYN"},
     "RDS PTYN",
     0xFF},
    {"block C at error level 2 is skipped, block D taken",
     {{0, kRds, 2, 0}},
     {},
     std::string("\0\0S \0\0\0\0", 8),
     0x0C},
    {"block D at error level 2 is skipped, block C taken",
     {{1, kPtyn, 0, 2}},
     {},
     std::string("\0\0\0\0PT\0\0", 8),
     0x30},
    {"both blocks at error level 1 are taken",
     {{0, kRds, 1, 1}, {1, kPtyn, 1, 1}},
     {"RDS PTYN"},
     "RDS PTYN",
     0xFF},
    {"a pair of two 0 bytes over 0 bytes is never marked",
     {{0, std::string("AB\0\0", 4)}, {1, "CDEF"}},
     {},
     std::string("AB\0\0CDEF", 8),
     0xF3},
};

TEST_F(PtynTest, AssemblyAndClearing) {
  for (const PtynCase &c : kPtynCases) {
    SCOPED_TRACE(c.name);
    start(0, ZEL_RDS_MASK_ALL);
    Stream s;
    for (const PtynStep &st : c.steps) {
      s.group(zel::test::ptyn_group(st.seg, st.four, st.ab).error(2, st.err_c).error(3, st.err_d));
    }
    zel::test::feed(s);
    EXPECT_EQ(reported(), c.reported);
    EXPECT_EQ(ptyn_held(), c.held);
    EXPECT_EQ(zel_rds_cb.ptyn_text[8], 0);
    EXPECT_EQ(zel_rds_cb.ptyn_mask, c.mask);
  }
}

TEST_F(PtynTest, EventPointsIntoTheBlock) {
  zel::test::feed(zel::test::ptyn_stream("ROCK    "));
  const auto ev = Recorder::of(ZEL_RDS_EVT_PTYN);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].text, "ROCK    ");
  EXPECT_EQ(ev[0].as<zel_rds_name_evt>().p_text, zel_rds_cb.ptyn_text);
}

// Both pairs of segment 0 are offered to the designator check; segment 1
// holds text only.
TEST_F(PtynTest, DesignatorsInEitherPairOfSegmentZero) {
  zel::test::feed(Stream()
                      .group(zel::test::ptyn_group(0, "\x0F\x0F\x1B\x6E"))
                      .group(zel::test::ptyn_group(0, "RD\x0E\x0E"))
                      .group(zel::test::ptyn_group(1, kPtyn)));
  std::vector<uint8_t> tables;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_CODE_TABLE)) tables.push_back(e.u8());
  EXPECT_EQ(tables, (std::vector<uint8_t>{0, 2, 1}));
  EXPECT_EQ(zel_rds_cb.code_table, 1);
  EXPECT_EQ(zel_rds_cb.ptyn_mask, 0xF3);  // pair 1 of segment 0 never taken
  EXPECT_TRUE(reported().empty());

  zel::test::feed(Stream()
                      .group(zel::test::ptyn_group(0, kRds))
                      .group(zel::test::ptyn_group(1, "\x0F\x0F\x0E\x0E")));
  EXPECT_EQ(reported(), std::vector<std::string>{"RDS PTYN"});
  // The designator pairs of segment 1 differ from the name held: they
  // clear it and are stored as text.
  EXPECT_EQ(ptyn_held(), std::string("\0\0\0\0\x0F\x0F\x0E\x0E", 8));
  EXPECT_EQ(zel_rds_cb.ptyn_mask, 0xF0);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_CODE_TABLE).size(), 3u);
}

}  // namespace
