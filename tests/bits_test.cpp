// The bit layers of both halves: fields read from and packed into blocks,
// written out in binary so that each field's place can be seen.
#include <gtest/gtest.h>

#include <cstdint>

#include "fields.h"             // decoder: zel::dec::get_bits, zel::dec::get_bool, block access
#include "../encoder/fields.h"  // encoder: zel::enc::put_bits, get_bits, put_block

namespace {

// Block B of a group 2A, PTY 11, TP set, A/B flag 1, segment 6:
//   GGGG V T PPPPP A SSSS
constexpr uint16_t kBlockB = 0b0010'0'1'01011'1'0110;

TEST(DecoderBits, FieldsOfBlockB) {
  struct Row {
    const char *field;
    unsigned got;
    unsigned want;
  };
  const Row rows[] = {
      {"group number", zel::dec::get_bits<4>(kBlockB, 12), 0b0010},
      {"version B", zel::dec::get_bool(kBlockB, 11), 0},
      {"TP", zel::dec::get_bool(kBlockB, 10), 1},
      {"PTY", zel::dec::get_bits<5>(kBlockB, 5), 0b01011},
      {"A/B flag", zel::dec::get_bits<1>(kBlockB, 4), 1},
      {"segment", zel::dec::get_bits<4>(kBlockB, 0), 0b0110},
      {"low five bits", zel::dec::get_bits<5>(kBlockB, 0), 0b10110},
      {"whole block", zel::dec::get_bits<16>(kBlockB, 0), kBlockB},
  };
  for (const Row &r : rows) EXPECT_EQ(r.got, r.want) << r.field;
}

TEST(DecoderBits, NothingBeyondTheFieldIsRead) {
  EXPECT_EQ(zel::dec::get_bits<1>(0b1111'1111'1111'1111u, 15), 0b1u);
  EXPECT_EQ(zel::dec::get_bits<16>(0b1'0000'0000'0000'0000u | 0b1010'0101'1100'0011u, 0),
            0b1010'0101'1100'0011u)
      << "bit 16 is outside a block";
  EXPECT_EQ(zel::dec::get_bits<3>(0b1110'0000u, 4), 0b110u);
  EXPECT_EQ(zel::dec::get_bits<2>(0u, 14), 0u);
}

TEST(DecoderBits, BlockRecordsAreMostSignificantByteFirst) {
  // A group record: status byte, MSB, LSB for blocks A, B, C, D.
  const uint8_t group[12] = {0b0000'0000, 0b1101'0011, 0b1010'0011,   // A, error level 0
                             0b0001'0100, 0b0010'0101, 0b0111'0110,   // B, error level 1
                             0b0010'1100, 0b0100'0001, 0b0100'0010,   // C, error level 3
                             0b0011'0000, 0b0000'1101, 0b0010'0000};  // D
  EXPECT_EQ(zel::dec::block_of(group, zel::dec::kBlockA), 0b1101'0011'1010'0011);
  EXPECT_EQ(zel::dec::status_of(group, zel::dec::kBlockB), 0b0001'0100);
  EXPECT_EQ(zel::dec::msb_of(group, zel::dec::kBlockC), 0b0100'0001);
  EXPECT_EQ(zel::dec::lsb_of(group, zel::dec::kBlockD), 0b0010'0000);
  EXPECT_EQ(zel::dec::get_bits<2>(zel::dec::status_of(group, zel::dec::kBlockC), ZEL_RDS_ERR_SHIFT),
            0b11u);
  EXPECT_EQ(zel::dec::get_bits<4>(zel::dec::status_of(group, zel::dec::kBlockD), 4), 0b0011u)
      << "block D";
}

TEST(EncoderBits, PutBitsCutsTheValueToItsField) {
  struct Row {
    const char *what;
    uint32_t got;
    uint32_t want;
  };
  const Row rows[] = {
      {"PTY in place", zel::enc::put_bits<5>(0b01011, 5), 0b01011'00000},
      {"PTY too wide", zel::enc::put_bits<5>(0b111'01011, 5), 0b01011'00000},
      {"one bit of 0b10", zel::enc::put_bits<1>(0b10, 10), 0},
      {"group number", zel::enc::put_bits<4>(0b1'1011, 12), 0b1011'0000'0000'0000},
      {"RT+ tag word", zel::enc::put_bits<18>(0b1'10'1010'1010'1010'1010, 0),
       0b10'1010'1010'1010'1010},
      {"at bit 0", zel::enc::put_bits<6>(0b11'0000'0001, 0), 0b00'0001},
  };
  for (const Row &r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

TEST(EncoderBits, FieldsPackedThenReadBack) {
  // Block B as the group builder packs it: GGGG V T PPPPP xxxxx.
  const uint32_t b = zel::enc::put_bits<4>(0b0010, 12) | zel::enc::put_bits<1>(0, 11) |
                     zel::enc::put_bits<1>(1, 10) | zel::enc::put_bits<5>(0b01011, 5) |
                     zel::enc::put_bits<5>(0b10110, 0);
  EXPECT_EQ(b, kBlockB);
  EXPECT_EQ(zel::enc::get_bits<5>(b, 5), 0b01011u);
  EXPECT_EQ(zel::enc::get_bits<17>(0b11'0000'0000'0000'0001u, 1), 0b1'1000'0000'0000'0000u);
  uint8_t out[2] = {0, 0};
  zel::enc::put_block(out, 0b1'0100'0001'0100'0010u);  // bit 16 is no part of a block
  EXPECT_EQ(out[0], 0b0100'0001);
  EXPECT_EQ(out[1], 0b0100'0010);
}

// The installed field layouts: block B read and written, and one group type
// in its three encodings. 0x08 is 0B as a schedule code but 4A as block B
// bits 15..11, the mix-up these conversions exist to prevent.
TEST(Fields, BlockBOfTheInstalledHeader) {
  EXPECT_EQ(zel_rds_b_group(kBlockB), 0b0010u);
  EXPECT_EQ(zel_rds_b_version_b(kBlockB), 0u);
  EXPECT_EQ(zel_rds_b_tp(kBlockB), 1u);
  EXPECT_EQ(zel_rds_b_pty(kBlockB), 0b01011u);
  EXPECT_EQ(zel_rds_b_flag(kBlockB), 1u);
  EXPECT_EQ(zel_rds_b_low(kBlockB), 0b10110u);
  EXPECT_EQ(zel_rds_b_type_index(kBlockB), 0b0010'0u);
  EXPECT_EQ(zel_rds_b_make(zel_rds_group_type_make(2, 0), 1, 0b01011, 0b10110), kBlockB);
  // Values too wide for their fields are cut, never spill.
  EXPECT_EQ(zel_rds_b_make(zel_rds_group_type_make(0x12, 2), 0b10, 0b111'01011, 0b111'10110),
            0b0010'1'0'01011'10110);
}

TEST(Fields, GroupTypeInEachEncoding) {
  struct Row {
    unsigned number, version_b;
    uint8_t code, sched, index;
  };
  const Row rows[] = {
      {0, 0, 0x0A, 0x00, 0},   {0, 1, 0x0B, 0x08, 1},   {2, 0, 0x2A, 0x20, 4},
      {4, 0, 0x4A, 0x40, 8},   {10, 0, 0xAA, 0xA0, 20}, {14, 1, 0xEB, 0xE8, 29},
      {15, 1, 0xFB, 0xF8, 31},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.code);
    const zel_rds_group_type t = zel_rds_group_type_make(r.number, r.version_b);
    EXPECT_EQ(zel_rds_group_type_code(t), r.code);
    EXPECT_EQ(zel_rds_group_type_sched(t), r.sched);
    EXPECT_EQ(zel_rds_group_type_index(t), r.index);
    EXPECT_EQ(zel_rds_group_type_b(t), r.index << 11);
    EXPECT_TRUE(zel_rds_group_type_equal(zel_rds_group_type_of_code(r.code), t));
    EXPECT_TRUE(zel_rds_group_type_equal(zel_rds_group_type_of_sched(r.sched), t));
    EXPECT_TRUE(zel_rds_group_type_equal(zel_rds_group_type_of_index(r.index), t));
    EXPECT_TRUE(
        zel_rds_group_type_equal(zel_rds_group_type_of_b(zel_rds_group_type_b(t) | 0x7FFu), t));
  }
  // Every type survives every encoding.
  for (unsigned i = 0; i < ZEL_RDS_GROUP_TYPES; ++i) {
    const zel_rds_group_type t = zel_rds_group_type_of_index(i);
    EXPECT_EQ(zel_rds_group_type_index(zel_rds_group_type_of_code(zel_rds_group_type_code(t))), i);
    EXPECT_EQ(zel_rds_group_type_index(zel_rds_group_type_of_sched(zel_rds_group_type_sched(t))),
              i);
  }
}

TEST(Fields, BlockRecordStatus) {
  const uint8_t rec[3] = {zel_rds_rec_status(ZEL_RDS_BLK_CP, 2), 0xD3, 0x11};
  EXPECT_EQ(rec[0], 0b0100'10'00);
  EXPECT_EQ(zel_rds_rec_id(rec[0]), ZEL_RDS_BLK_CP);
  EXPECT_EQ(zel_rds_rec_level(rec[0]), 2u);
  EXPECT_EQ(zel_rds_rec_value(rec), 0xD311u);
  EXPECT_EQ(zel_rds_group_type_code(zel_rds_rec_group_type(rec)), 0xDAu) << "0xD3: GGGG 1101, V 0";
  EXPECT_EQ(zel_rds_rec_status(ZEL_RDS_BLK_B, 7), ZEL_RDS_BLK_B | 0b11'00) << "level cut to 2 bits";
  EXPECT_EQ(zel_rds_third_block_id(1), ZEL_RDS_BLK_CP);
  EXPECT_EQ(zel_rds_third_block_id(0), ZEL_RDS_BLK_C);
}

}  // namespace
