// Programme service name (0A, 0B) and the code-table designator check.
#include <string>
#include <vector>

#include "decoder.h"
#include "fixture.h"
#include "text_groups.h"

namespace {

using zel::test::Recorder;
using zel::test::Stream;

class PsTest : public zel::test::DecoderTest {};
class CodeTableTest : public zel::test::DecoderTest {};

std::string ps_held() { return std::string(reinterpret_cast<const char *>(zel_rds_cb.ps_text), 8); }

std::vector<std::string> reported(uint8_t event) {
  std::vector<std::string> out;
  for (const zel::test::Event &e : Recorder::of(event)) out.push_back(e.text);
  return out;
}

// One received PS group: version, segment, its pair, block D's error level.
struct PsStep {
  unsigned seg;
  const char *pair;
  bool version_b = false;
  uint8_t err = 0;
};

struct PsCase {
  const char *name;
  std::vector<const char *> names;    // whole names sent, 0A, segments 0..3
  std::vector<PsStep> steps;          // then these groups
  std::vector<std::string> reported;  // every event 7, in order
  std::string held;                   // ps_text afterwards, 8 characters
  uint8_t mask;
};

const PsCase kPsCases[] = {
    {"first group after reset replaces the spaces by 0 bytes",
     {},
     {{0, "BA"}},
     {},
     std::string("BA\0\0\0\0\0\0", 8),
     0x03},
    {"four segments complete the name once", {"BAYERN 1"}, {}, {"BAYERN 1"}, "BAYERN 1", 0xFF},
    {"the same name again raises nothing",
     {"BAYERN 1", "BAYERN 1"},
     {},
     {"BAYERN 1"},
     "BAYERN 1",
     0xFF},
    {"segments in any order",
     {},
     {{3, " 1"}, {1, "YE"}, {0, "BA"}, {2, "RN"}},
     {"BAYERN 1"},
     "BAYERN 1",
     0xFF},
    {"a segment repeated while assembling is overwritten",
     {},
     {{0, "XX"}, {1, "YE"}, {0, "BA"}, {2, "RN"}, {3, " 1"}},
     {"BAYERN 1"},
     "BAYERN 1",
     0xFF},
    {"a differing pair restarts the name from that pair",
     {"BAYERN 1"},
     {{1, "XX"}},
     {"BAYERN 1"},
     std::string("\0\0XX\0\0\0\0", 8),
     0x0C},
    {"the restarted name needs the other three segments again, unchanged or not",
     {"BAYERN 1"},
     {{1, "XX"}, {0, "BA"}, {2, "RN"}},
     {"BAYERN 1"},
     std::string("BAXXRN\0\0", 8),
     0x3F},
    {"the restarted name completes",
     {"BAYERN 1"},
     {{1, "XX"}, {0, "BA"}, {2, "RN"}, {3, " 1"}},
     {"BAYERN 1", "BAXXRN 1"},
     "BAXXRN 1",
     0xFF},
    {"the same name in 0B groups is reported again",
     {"BAYERN 1"},
     {{0, "BA", true}, {1, "YE", true}, {2, "RN", true}, {3, " 1", true}},
     {"BAYERN 1", "BAYERN 1"},
     "BAYERN 1",
     0xFF},
    {"a version switch while assembling restarts",
     {},
     {{0, "BA"}, {1, "YE"}, {2, "RN", true}},
     {},
     std::string("\0\0\0\0RN\0\0", 8),
     0x30},
    {"block D at error level 1 is taken",
     {},
     {{0, "BA", false, 1}},
     {},
     std::string("BA\0\0\0\0\0\0", 8),
     0x03},
    {"block D at error level 2 is ignored",
     {"BAYERN 1"},
     {{0, "XX", false, 2}},
     {"BAYERN 1"},
     "BAYERN 1",
     0xFF},
    {"block D at error level 3 is ignored", {}, {{0, "BA", false, 3}}, {}, "        ", 0x00},
};

TEST_F(PsTest, AssemblyAndRestart) {
  for (const PsCase &c : kPsCases) {
    SCOPED_TRACE(c.name);
    start(0, ZEL_RDS_MASK_ALL);
    Stream s;
    for (const char *name : c.names) s.append(zel::test::ps_stream(name));
    for (const PsStep &st : c.steps)
      s.group(zel::test::ps_group(st.seg, st.pair, st.version_b).error(3, st.err));
    zel::test::feed(s);
    EXPECT_EQ(reported(ZEL_RDS_EVT_PS), c.reported);
    EXPECT_EQ(ps_held(), c.held);
    EXPECT_EQ(zel_rds_cb.ps_text[8], 0);
    EXPECT_EQ(zel_rds_cb.ps_mask, c.mask);
  }
}

TEST_F(PsTest, EventComesOnTheFourthSegmentAndPointsIntoTheBlock) {
  const Stream s = zel::test::ps_stream("DR P1   ");
  const auto &bytes = s.bytes();
  const std::size_t group_bytes = ZEL_RDS_GROUP_BYTES;
  zel::test::feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3 * group_bytes), 0);
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_PS).empty());
  zel::test::feed(std::vector<uint8_t>(bytes.begin() + 3 * group_bytes, bytes.end()), 0);
  const auto ps = Recorder::of(ZEL_RDS_EVT_PS);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].text, "DR P1   ");
  EXPECT_EQ(ps[0].as<zel_rds_name_evt>().p_text, zel_rds_cb.ps_text);
  EXPECT_EQ(zel_rds_cb.ps_grp, 0x0A);
}

TEST_F(PsTest, WithoutItsMaskBitCompletesSilently) {
  start(0, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_PS);
  zel::test::feed(zel::test::ps_stream("BAYERN 1"));
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_PS).empty());
  EXPECT_EQ(ps_held(), "BAYERN 1");
  EXPECT_EQ(zel_rds_cb.ps_mask, 0xFF);
}

// Designators: each pair, the table it names.
struct Designator {
  const char *pair;
  uint8_t table;
};
const Designator kDesignators[] = {{"\x0F\x0F", 0}, {"\x0E\x0E", 1}, {"\x1B\x6E", 2}};

TEST_F(PsTest, DesignatorInSegmentZeroIsReportedNotStored) {
  for (const Designator &d : kDesignators) {
    SCOPED_TRACE(static_cast<int>(d.table));
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(Stream()
                        .group(zel::test::ps_group(0, d.pair))
                        .group(zel::test::ps_group(1, "YE"))
                        .group(zel::test::ps_group(2, "RN"))
                        .group(zel::test::ps_group(3, " 1"))
                        .group(zel::test::ps_group(0, d.pair)));
    const auto tables = Recorder::of(ZEL_RDS_EVT_CODE_TABLE);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].u8(), d.table);
    EXPECT_EQ(tables[1].u8(), d.table);
    EXPECT_EQ(zel_rds_cb.code_table, d.table);
    EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_PS).empty());
    EXPECT_EQ(zel_rds_cb.ps_mask, 0xFC);
    EXPECT_EQ(ps_held(), std::string("\0\0YERN 1", 8));
    zel::test::feed(Stream().group(zel::test::ps_group(0, "BA")));
    EXPECT_EQ(reported(ZEL_RDS_EVT_PS), std::vector<std::string>{"BAYERN 1"});
  }
}

TEST_F(PsTest, DesignatorOutsideSegmentZeroIsText) {
  zel::test::feed(Stream().group(zel::test::ps_group(1, "\x0F\x0F")));
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_CODE_TABLE).empty());
  EXPECT_EQ(ps_held(), std::string("\0\0\x0F\x0F\0\0\0\0", 8));
  EXPECT_EQ(zel_rds_cb.ps_mask, 0x0C);
}

// The check itself: only the three exact pairs, in their order, designate.
TEST_F(CodeTableTest, RecognisesExactPairsWhateverTheMask) {
  struct Row {
    uint8_t first, second, result;
  };
  const Row rows[] = {
      {0x0F, 0x0F, 0}, {0x0E, 0x0E, 1}, {0x1B, 0x6E, 2}, {0x6E, 0x1B, 3}, {0x0F, 0x0E, 3},
      {0x0E, 0x0F, 3}, {0x1B, 0x1B, 3}, {0x0F, 0x10, 3}, {0x00, 0x00, 3}, {0x20, 0x20, 3},
  };
  start(0, 0);  // event 16 has no mask bit
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int{r.first} << ' ' << int{r.second});
    Recorder::clear();
    zel_rds_cb.code_table = 0x55;
    const uint8_t pair[2] = {r.first, r.second};
    EXPECT_EQ(zel_rds_chk_code_table(&zel_rds_cb, pair), r.result);
    if (r.result == ZEL_RDS_NO_CODE_TABLE) {
      EXPECT_TRUE(Recorder::events().empty());
      EXPECT_EQ(zel_rds_cb.code_table, 0x55);
    } else {
      ASSERT_EQ(Recorder::events().size(), 1u);
      EXPECT_EQ(Recorder::events()[0].event, ZEL_RDS_EVT_CODE_TABLE);
      EXPECT_EQ(Recorder::events()[0].u8(), r.result);
      EXPECT_EQ(zel_rds_cb.code_table, r.result);
    }
  }
}

TEST_F(CodeTableTest, DesignatorIsStoredWithoutACallback) {
  ZEL_FmRDSInitDecoder();
  const uint8_t pair[2] = {0x1B, 0x6E};
  EXPECT_EQ(zel_rds_chk_code_table(&zel_rds_cb, pair), 2);
  EXPECT_EQ(zel_rds_cb.code_table, 2);
}

}  // namespace
