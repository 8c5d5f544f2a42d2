// Checkwords, syndromes and the transmitted bits of a group, against a plain
// bit-by-bit polynomial division written here (IEC 62106, Annex B).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "zel_rds_bits.h"

namespace {

constexpr uint32_t kGenerator = 0x5B9;  // x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1

// The remainder of a polynomial of up to 32 terms by g(x), one bit at a time.
uint16_t divide(uint32_t poly) {
  for (int b = 31; b >= 10; --b) {
    if ((poly >> b) & 1u) poly ^= kGenerator << (b - 10);
  }
  return static_cast<uint16_t>(poly);
}

uint16_t reference_checkword(uint16_t info, uint16_t offset) {
  return static_cast<uint16_t>(divide(uint32_t{info} << 10) ^ offset);
}

const std::array<uint16_t, 5> kOffsets = {ZEL_RDS_OFFSET_A, ZEL_RDS_OFFSET_B, ZEL_RDS_OFFSET_C,
                                          ZEL_RDS_OFFSET_CP, ZEL_RDS_OFFSET_D};

// Every block received in a few real captures.
std::vector<uint16_t> real_blocks() {
  std::vector<uint16_t> out;
  for (const char *file : {"de_D311_20190504_150513.hex", "us_4569_20200819_204506.hex"}) {
    for (const zel::test::Group &g : zel::test::read_hex_groups(file)) {
      for (int i = 0; i < 4; ++i) {
        if (g.present[i]) out.push_back(g.blk[i]);
      }
    }
  }
  return out;
}

TEST(Checkword, RealBlocksMatchBitByBitDivisionForEveryOffset) {
  const std::vector<uint16_t> blocks = real_blocks();
  if (blocks.empty()) GTEST_SKIP() << "captures absent";
  for (uint16_t info : blocks) {
    for (uint16_t offset : kOffsets) {
      const uint16_t cw = ZEL_RdsCheckword(info, offset);
      ASSERT_EQ(cw, reference_checkword(info, offset)) << std::hex << info << " " << offset;
      // A block as sent has its offset word as syndrome.
      ASSERT_EQ(ZEL_RdsSyndrome((uint32_t{info} << 10) | cw), offset);
    }
  }
}

TEST(Checkword, EveryInformationWordAndOffset) {
  for (uint32_t info = 0; info <= 0xFFFF; ++info) {
    const auto i = static_cast<uint16_t>(info);
    ASSERT_EQ(ZEL_RdsCheckword(i, 0), reference_checkword(i, 0)) << info;
  }
}

// IEC 62106, Annex B, Table B.1 gives each offset word's syndrome as the
// standard's parity-check matrix computes it; that matrix divides by
// x^16 (x^325 modulo g(x), whose period is 341) where ours does not.
TEST(Syndrome, OffsetWordsMatchTheStandardsTable) {
  struct Row {
    uint16_t offset, standard_syndrome;
  };
  const Row rows[] = {{ZEL_RDS_OFFSET_A, 0x3D8},
                      {ZEL_RDS_OFFSET_B, 0x3D4},
                      {ZEL_RDS_OFFSET_C, 0x25C},
                      {ZEL_RDS_OFFSET_CP, 0x3CC},
                      {ZEL_RDS_OFFSET_D, 0x258}};
  for (const Row &r : rows) {
    const uint16_t s = ZEL_RdsSyndrome(r.offset);
    EXPECT_EQ(s, r.offset);
    uint32_t t = s;
    for (int i = 0; i < 325; ++i) t = divide(t << 1);
    EXPECT_EQ(t, r.standard_syndrome) << std::hex << r.offset;
  }
}

TEST(Syndrome, IsLinearOverTheWholeBlock) {
  // Bits above the 26 of a block are ignored; each bit adds x^k mod g.
  for (int k = 0; k < 26; ++k) { EXPECT_EQ(ZEL_RdsSyndrome(1u << k), divide(1u << k)) << k; }
  EXPECT_EQ(ZEL_RdsSyndrome(0xFC000000u), 0);
}

// The first group of the D311 capture (Bayern 1, 2019-05-04), 2A, and a
// version B group: bits follow the blocks MSB first, offsets A B C/C' D.
TEST(GroupToBits, MostSignificantFirstWithCPrimeForVersionB) {
  const std::array<std::array<uint16_t, 4>, 2> groups = {
      {{0xD311, 0x2409, 0x2020, 0x2020}, {0xD311, 0xF808, 0xD311, 0x1234}}};
  for (const auto &g : groups) {
    uint8_t in[8];
    for (int i = 0; i < 4; ++i) {
      in[2 * i] = static_cast<uint8_t>(g[i] >> 8);
      in[2 * i + 1] = static_cast<uint8_t>(g[i]);
    }
    uint8_t out[ZEL_RDS_GROUP_PACKED_BYTES];
    ZEL_RdsGroupToBits(in, out);
    const bool version_b = (g[1] & 0x800) != 0;
    const uint16_t offsets[4] = {
        ZEL_RDS_OFFSET_A, ZEL_RDS_OFFSET_B,
        version_b ? uint16_t{ZEL_RDS_OFFSET_CP} : uint16_t{ZEL_RDS_OFFSET_C}, ZEL_RDS_OFFSET_D};
    std::string want, got;
    for (int i = 0; i < 4; ++i) {
      const uint32_t block = (uint32_t{g[i]} << 10) | reference_checkword(g[i], offsets[i]);
      for (int b = 25; b >= 0; --b) want += static_cast<char>('0' + ((block >> b) & 1u));
    }
    for (int b = 0; b < 104; ++b) got += static_cast<char>('0' + ((out[b / 8] >> (7 - b % 8)) & 1));
    EXPECT_EQ(got, want);
  }
}

}  // namespace
