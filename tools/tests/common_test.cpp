// The tool's shared conversions: hex log lines, groups to block records,
// records to whole groups, and the choice between text and records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/block_records.h"
#include "common/charset.h"
#include "common/input.h"
#include "common/rds_info.h"
#include "common/text.h"
#include "decode/redsea_ext.h"
#include "hex_log/hex_log.h"

namespace {

using zel::tool::group_records;
using zel::tool::LineKind;

TEST(CommonRecords, GroupToRecords) {
  struct Case {
    const char *name;
    uint16_t blk[4];
    bool present[4];
    std::vector<uint8_t> records;
  };
  const uint8_t lvl[4] = {0, 0, 1, 3};
  // Status: identity in bits 7..4 (A 0, B 1, C 2, D 3, C' 4), level in 3..2.
  const Case cases[] = {
      {"version A",
       {0xD311, 0x0408, 0xE0CD, 0x4241},
       {true, true, true, true},
       {0x00, 0xD3, 0x11, 0x10, 0x04, 0x08, 0x24, 0xE0, 0xCD, 0x3C, 0x42, 0x41}},
      {"version B: C'",
       {0xD311, 0x0C08, 0xD311, 0x4241},
       {true, true, true, true},
       {0x00, 0xD3, 0x11, 0x10, 0x0C, 0x08, 0x44, 0xD3, 0x11, 0x3C, 0x42, 0x41}},
      {"block B lost: C",
       {0xD311, 0, 0xD311, 0x4241},
       {true, false, true, true},
       {0x00, 0xD3, 0x11, 0x24, 0xD3, 0x11, 0x3C, 0x42, 0x41}},
      {"all lost", {0, 0, 0, 0}, {false, false, false, false}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t out[ZEL_RDS_GROUP_BYTES];
    const std::size_t n = group_records(c.blk, c.present, lvl, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.records);
  }
}

TEST(CommonRecords, WholeGroupsOnlyInOrder) {
  // A B C D, then A B D (C lost), then A B C' D.
  const std::vector<uint8_t> r = {0x00, 1,    1,    0x10, 2,    2,    0x20, 3,    3,    0x30, 4,
                                  4,    0x00, 5,    5,    0x10, 6,    6,    0x30, 7,    7,    0x00,
                                  8,    8,    0x10, 9,    9,    0x44, 10,   10,   0x30, 11,   11};
  zel::tool::GroupAssembler a;
  std::vector<uint16_t> firsts;
  std::vector<uint8_t> levels_c;
  a.add(r.data(), r.size(), [&](const uint16_t *blk, const uint8_t *level) {
    firsts.push_back(blk[0]);
    levels_c.push_back(level[2]);
  });
  EXPECT_EQ(firsts, (std::vector<uint16_t>{0x0101, 0x0808}));
  EXPECT_EQ(levels_c, (std::vector<uint8_t>{0, 1}));
}

TEST(CommonHexLog, Lines) {
  struct Case {
    const char *line;
    LineKind kind;
    const char *rx_time;
  };
  const Case cases[] = {
      {"D311 0408 E0CD 4241", LineKind::kGroup, nullptr},
      {"d311\t0408 e0cd ----", LineKind::kGroup, nullptr},
      {"D311 0408 E0CD 4241 @2019/05/04 15:05:13.18  ", LineKind::kGroup, "2019/05/04 15:05:13.18"},
      {"D311 0408 E0CD 4241 anything at all", LineKind::kGroup, nullptr},
      {"<recorder=\"RDS Spy\">", LineKind::kSkip, nullptr},
      {"% RDS hexgroups", LineKind::kSkip, nullptr},
      {"   ", LineKind::kSkip, nullptr},
      {"D311 0408 E0CD", LineKind::kBad, nullptr},
      {"D311 0408 E0CD 4241@x", LineKind::kBad, nullptr},
      {"D311 04\x01"
       "8 E0CD 4241",
       LineKind::kBad, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    zel::tool::HexGroup g;
    const char *reason = nullptr;
    const std::string s = c.line;
    EXPECT_EQ(zel::tool::parse_hex_line(s.data(), s.size(), g, &reason), c.kind);
    if (c.kind == LineKind::kGroup) {
      EXPECT_EQ(g.rx_time == nullptr ? std::string("-") : std::string(g.rx_time, g.rx_time_len),
                c.rx_time == nullptr ? std::string("-") : std::string(c.rx_time));
    }
    if (c.kind == LineKind::kBad) { EXPECT_NE(reason, nullptr); }
  }
}

// The writer's lines read back as the groups written: every nibble in its
// place, upper case, "----" for a block not present.
TEST(CommonHexLog, WrittenLinesReadBack) {
  struct Case {
    uint16_t blk[4];
    bool present[4];
    const char *line;
  };
  const Case cases[] = {
      {{0xD311, 0x0408, 0xE0CD, 0x4241}, {true, true, true, true}, "D311 0408 E0CD 4241\n"},
      {{0x0000, 0xFFFF, 0x000F, 0xF000}, {true, true, true, true}, "0000 FFFF 000F F000\n"},
      {{0xD311, 0x1234, 0xABCD, 0x0001}, {false, true, false, true}, "---- 1234 ---- 0001\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string out = "x";
    zel::tool::append_hex_line(c.blk, c.present, &out);
    EXPECT_EQ(out, std::string("x") + c.line);
    zel::tool::HexGroup g;
    const char *reason = nullptr;
    ASSERT_EQ(zel::tool::parse_hex_line(out.data() + 1, out.size() - 2, g, &reason),
              LineKind::kGroup);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(g.present[b], c.present[b]) << b;
      if (c.present[b]) { EXPECT_EQ(g.blk[b], c.blk[b]) << b; }
    }
  }
  const uint8_t bytes[8] = {0xD3, 0x11, 0x04, 0x08, 0xE0, 0xCD, 0x42, 0x41};
  std::string out;
  zel::tool::append_hex_line(bytes, &out);
  EXPECT_EQ(out, "D311 0408 E0CD 4241\n");
}

// A whole file: headers and comments skipped, a bad line counted and left
// out, CR LF line ends read as line ends, no receive time kept.
TEST(CommonHexLog, FileReader) {
  const std::string path = ::testing::TempDir() + "zelrds_hex_log_reader.hex";
  {
    std::ofstream f(path, std::ios::binary);
    f << "<recorder=\"RDS Spy\">\r\n% groups\r\nD311 0408 E0CD 4241 @2019/05/04 15:05:13.18\r\n"
         "D311 04\n---- 2409 ---- 2020\n";
  }
  std::size_t bad = 0;
  const std::vector<zel::tool::HexGroup> groups = zel::tool::read_hex_log(path, &bad);
  std::remove(path.c_str());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(bad, 1u);
  EXPECT_EQ(groups[0].blk[3], 0x4241);
  EXPECT_EQ(groups[0].rx_time, nullptr);
  EXPECT_FALSE(groups[1].present[0]);
  EXPECT_EQ(groups[1].blk[1], 0x2409);
  EXPECT_TRUE(zel::tool::read_hex_log(path + ".absent").empty());
}

TEST(CommonInput, TextOrRecordsFromTheFirstLine) {
  struct Case {
    const char *name;
    std::string bytes;
    bool text;
  };
  std::string nul_later = "D311 0408 E0CD 4241\n";
  for (int i = 0; i < 9; ++i) nul_later += "D311 0408 E0CD 4241\n";
  nul_later += std::string(
      "D311 04\0"
      "8 E0CD 4241\n",
      20);
  const Case cases[] = {
      {"a hex log", "D311 0408 E0CD 4241\n", true},
      {"a NUL in line 11", nul_later, true},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "D311 0408 E0CD 4241\n",
       true},
      {"blank lines first", "\n\r\n  \nD311 0408 E0CD 4241\n", true},
      {"block A record", std::string("\x00\xD3\x11\x10\x04\x08", 6), false},
      {"records whose bytes end a line early",
       std::string("\x30\x41\x0A\x00\xD3\x11\x10\x04\x08", 9), false},
      {"a control byte in the first line",
       std::string("D311 04\x0C"
                   "8 E0CD 4241\n"),
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zel::tool::looks_like_text(reinterpret_cast<const uint8_t *>(c.bytes.data()),
                                         c.bytes.size()),
              c.text);
  }
}

// Overlong forms were taken ("RT \xC0\xAFoverlong" went on air as
// "/overlong"), and a surrogate was called a character the RDS set lacks:
// the one decoder is strict, and says what is wrong.
TEST(CommonText, OverlongUtf8AndSurrogatesAreInvalid) {
  const struct {
    std::string text;
    const char *bad;  // null: taken
  } cases[] = {
      {"K\xC3\xB6ln \xE2\x82\xAC", nullptr},  // Köln €: two and three bytes
      {"\xC0\xAFoverlong", "invalid UTF-8 (an overlong form: C0 AF)"},
      {"\xC1\xBF", "invalid UTF-8 (an overlong form: C1 BF)"},
      {"\xE0\x80\xAF", "invalid UTF-8 (an overlong form: E0 80 AF)"},
      {"\xE0\x9F\xBF", "invalid UTF-8 (an overlong form: E0 9F BF)"},
      {"\xF0\x8F\xBF\xBF", "invalid UTF-8 (an overlong form: F0 8F BF BF)"},
      {"\xED\xA0\x80", "invalid UTF-8 (a surrogate, which is no character: ED A0 80)"},
      {"\xED\xBF\xBF", "invalid UTF-8 (a surrogate, which is no character: ED BF BF)"},
      {"\xF4\x90\x80\x80", "invalid UTF-8 (a code point above U+10FFFF: F4 90 80 80)"},
      {"\xF5\x80\x80\x80", "invalid UTF-8 (a code point above U+10FFFF: F5 80 80 80)"},
      {"a\x80", "invalid UTF-8 (a byte that starts no character: 80)"},
      {"\xFF", "invalid UTF-8 (a byte that starts no character: FF)"},
      {"\xE2\x82", "invalid UTF-8 (a truncated sequence: E2 82)"},
      {"\xE2\x82x", "invalid UTF-8 (a truncated sequence: E2 82 78)"},
      // Well-formed at the edges, but not in the RDS set.
      {"\xED\x9F\xBF", "'\xED\x9F\xBF', which the RDS character set lacks"},
      {"\xF4\x8F\xBF\xBF", "'\xF4\x8F\xBF\xBF', which the RDS character set lacks"},
  };
  for (const auto &c : cases) {
    std::string rds, bad;
    EXPECT_EQ(zel::tool::utf8_to_rds(c.text, &rds, &bad), c.bad == nullptr)
        << zel::tool::printable(c.text);
    if (c.bad != nullptr) { EXPECT_EQ(bad, c.bad); }
  }
  // Messages show what is not UTF-8 as bytes.
  EXPECT_EQ(zel::tool::printable("/\xC0\xAF \xED\xA0\x80"), "/\\xC0\\xAF \\xED\\xA0\\x80");
}

TEST(CommonText, MessagesShowControlBytesEscaped) {
  EXPECT_EQ(zel::tool::printable(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(zel::tool::printable("\x1B[31m"), "\\x1B[31m");
  EXPECT_EQ(zel::tool::printable("K\xC3\xB6ln \xFF"), "K\xC3\xB6ln \\xFF");
}

}  // namespace

// RBDS call signs and PI codes, both ways: the ends of the K and W ranges
// (NRSC-4-B, Annex D), any case, and what is no four-letter K or W call.
TEST(CommonRbds, CallSignAndPiBothWays) {
  const struct {
    const char *call;
    int pi;
  } cases[] = {{"KAAA", 0x1000}, {"KZZZ", 0x54A7}, {"WAAA", 0x54A8},
               {"WZZZ", 0x994F}, {"wabc", 0x54C4}, {"KAA", -1},
               {"XABC", -1},     {"K1BC", -1},     {"WABCD", -1}};
  for (const auto &c : cases) EXPECT_EQ(zel::tool::rbds_pi(c.call), c.pi) << c.call;
  for (int pi = 0x1000; pi <= 0x994F; ++pi) {
    ASSERT_EQ(zel::tool::rbds_pi(zel::tool::rbds_call_sign(static_cast<uint16_t>(pi))), pi);
  }
}

// TMC stop time codes in redsea's words, at the edges of each range.
TEST(RedseaTmcTime, EachRangeOfCodes) {
  struct Case {
    uint8_t code;
    const char *text;
  };
  const Case cases[] = {
      {0, "00:00"},
      {71, "17:45"},
      {95, "23:45"},
      {96, "after 0 days at 00:00"},
      {135, "after 1 day at 15:00"},
      {200, "after 4 days at 08:00"},
      {201, "day 1 of the month"},
      {231, "day 31 of the month"},
      {232, "mid-January"},
      {248, "mid-September"},
      {255, "end of December"},
  };
  for (const Case &c : cases) EXPECT_EQ(zel::tool::redsea_tmc_time(c.code), c.text) << int(c.code);
}
