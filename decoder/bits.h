// Bit and block access for the decoder. A group record is four 3-byte block
// records {status, MSB, LSB} in the order A, B, C (or C'), D.
#ifndef ZEL_RDS_DECODER_BITS_H
#define ZEL_RDS_DECODER_BITS_H

#include <cstddef>
#include <cstdint>

#include "zel_rds.h"

namespace zel {

// Offsets of the block records inside a 12-byte group record.
constexpr std::size_t kBlockA = 0;
constexpr std::size_t kBlockB = 3;
constexpr std::size_t kBlockC = 6;
constexpr std::size_t kBlockD = 9;

// Width bits of v starting at bit lsb (bit 0 = least significant).
template <unsigned Width>
constexpr unsigned get_bits(unsigned v, unsigned lsb) {
  static_assert(Width >= 1 && Width <= 16, "field wider than a block");
  return (v >> lsb) & ((1u << Width) - 1u);
}

constexpr bool get_bool(unsigned v, unsigned bit) { return ((v >> bit) & 1u) != 0; }

// The 16-bit value of a block record (MSB first).
constexpr uint16_t block_value(const uint8_t *rec) {
  return static_cast<uint16_t>((rec[1] << 8) | rec[2]);
}

// The block acceptance test (zel_rds_blk_quality): the status byte names
// block id and rates it at most max_level. Inline, as every reader asks it
// of every group and a call costs more than the test.
constexpr bool block_ok(uint8_t id, uint8_t status, unsigned max_level) {
  return (status & ZEL_RDS_BLK_ID_MASK) == id && get_bits<2>(status, ZEL_RDS_ERR_SHIFT) <= max_level;
}

inline uint8_t status_of(const uint8_t *group, std::size_t blk) { return group[blk]; }
inline uint16_t block_of(const uint8_t *group, std::size_t blk) {
  return block_value(group + blk);
}
inline uint8_t msb_of(const uint8_t *group, std::size_t blk) { return group[blk + 1]; }
inline uint8_t lsb_of(const uint8_t *group, std::size_t blk) { return group[blk + 2]; }

}  // namespace zel

#endif  // ZEL_RDS_DECODER_BITS_H
