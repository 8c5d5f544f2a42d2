// Burst correction as one table: each error pattern at every position of a
// block of every identity, and the error level it gets at each setting.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zel_rds_bits.h"

namespace {

constexpr uint8_t kSettings[3] = {ZEL_RDS_CORRECT_NONE, ZEL_RDS_CORRECT_2, ZEL_RDS_CORRECT_5};
constexpr uint16_t kOffsets[5] = {ZEL_RDS_OFFSET_A, ZEL_RDS_OFFSET_B, ZEL_RDS_OFFSET_C,
                                  ZEL_RDS_OFFSET_CP, ZEL_RDS_OFFSET_D};
// Information words: real PI, block B and text values (Bayern 1, D311).
constexpr uint16_t kInfos[3] = {0xD311, 0x2409, 0x4241};

struct Row {
  const char *pattern;  // error bits, most significant first
  uint8_t level[3];     // at CORRECT_NONE, CORRECT_2, CORRECT_5; 3: uncorrectable
};

// Levels: 1 for a burst of one or two bits, 2 for three to five.
const Row kRows[] = {
    {"1", {3, 1, 1}},
    {"11", {3, 1, 1}},
    {"101", {3, 3, 2}},
    {"111", {3, 3, 2}},
    {"1001", {3, 3, 2}},
    {"1011", {3, 3, 2}},
    {"1101", {3, 3, 2}},
    {"1111", {3, 3, 2}},
    {"10001", {3, 3, 2}},
    {"10011", {3, 3, 2}},
    {"10101", {3, 3, 2}},
    {"10111", {3, 3, 2}},
    {"11001", {3, 3, 2}},
    {"11011", {3, 3, 2}},
    {"11101", {3, 3, 2}},
    {"11111", {3, 3, 2}},
    // Longer bursts whose syndromes no short burst shares at any position.
    {"100001", {3, 3, 3}},
    {"111111", {3, 3, 3}},
    {"1111111", {3, 3, 3}},
    {"1000000000001", {3, 3, 3}},
};

uint32_t pattern_bits(const char *p) {
  uint32_t v = 0;
  for (; *p != '\0'; ++p) v = (v << 1) | static_cast<uint32_t>(*p - '0');
  return v;
}

TEST(Correct, EveryPatternAtEveryPositionOfEveryIdentity) {
  for (const Row &row : kRows) {
    const uint32_t pattern = pattern_bits(row.pattern);
    const unsigned len = static_cast<unsigned>(std::string(row.pattern).size());
    for (unsigned pos = 0; pos + len <= ZEL_RDS_BLOCK_BITS; ++pos) {
      for (uint16_t offset : kOffsets) {
        for (uint16_t info : kInfos) {
          const uint32_t sent = (uint32_t{info} << 10) | ZEL_RdsCheckword(info, offset);
          const uint32_t received = sent ^ (pattern << pos);
          for (int s = 0; s < 3; ++s) {
            uint16_t out = 0;
            const uint8_t level = ZEL_RdsCorrect(received, offset, kSettings[s], &out);
            ASSERT_EQ(level, row.level[s]) << row.pattern << " at " << pos << " setting " << s;
            ASSERT_EQ(out, level < 3 ? info : received >> 10) << row.pattern << " at " << pos;
          }
        }
      }
    }
  }
}

TEST(Correct, ErrorFreeBlockAndWrongOffset) {
  for (uint16_t offset : kOffsets) {
    const uint32_t sent = (uint32_t{0x2409} << 10) | ZEL_RdsCheckword(0x2409, offset);
    for (uint8_t setting : kSettings) {
      uint16_t out = 0;
      EXPECT_EQ(ZEL_RdsCorrect(sent, offset, setting, &out), 0);
      EXPECT_EQ(out, 0x2409);
    }
    // Without correction a block is never taken for another identity.
    for (uint16_t other : kOffsets) {
      uint16_t out = 0;
      if (other != offset) {
        EXPECT_EQ(ZEL_RdsCorrect(sent, other, ZEL_RDS_CORRECT_NONE, &out), 3);
      }
    }
  }
}

// Offset words that differ by a short burst: a block of one identity with
// that burst reads as a block of the other without error (D with bit 18
// wrong is a C). Only the place in the group, known in sync, tells them
// apart; the search therefore asks for a chain of blocks.
TEST(Correct, OffsetsThatDifferByAShortBurst) {
  struct Pair {
    uint16_t a, b;
    uint8_t level;  // at CORRECT_5
  };
  const Pair pairs[] = {{ZEL_RDS_OFFSET_C, ZEL_RDS_OFFSET_D, 1},
                        {ZEL_RDS_OFFSET_A, ZEL_RDS_OFFSET_B, 1},
                        {ZEL_RDS_OFFSET_C, ZEL_RDS_OFFSET_CP, 2},
                        {ZEL_RDS_OFFSET_B, ZEL_RDS_OFFSET_D, 2}};
  for (const Pair &p : pairs) {
    const uint32_t sent = (uint32_t{0x4241} << 10) | ZEL_RdsCheckword(0x4241, p.a);
    uint16_t out = 0;
    EXPECT_EQ(ZEL_RdsCorrect(sent, p.b, ZEL_RDS_CORRECT_5, &out), p.level)
        << std::hex << p.a << " " << p.b;
  }
}

// The miscorrection rates written in the header: the share of all 1024
// syndromes (random blocks) that each setting accepts.
TEST(Correct, ShareOfRandomBlocksAccepted) {
  const unsigned want[3] = {1, 52, 368};
  for (int s = 0; s < 3; ++s) {
    unsigned accepted = 0;
    for (uint32_t check = 0; check < 1024; ++check) {
      uint16_t out = 0;
      accepted += ZEL_RdsCorrect((uint32_t{0x1234} << 10) | check, ZEL_RDS_OFFSET_A, kSettings[s],
                                 &out) < 3;
    }
    EXPECT_EQ(accepted, want[s]) << "setting " << s;
  }
}

}  // namespace
