// Field and block access for the decoder. A group record is four 3-byte
// block records {status, MSB, LSB} in the order A, B, C (or C'), D; the
// layouts themselves are those of zel_rds_fields.h.
#ifndef ZEL_RDS_DECODER_FIELDS_H
#define ZEL_RDS_DECODER_FIELDS_H

#include <cstddef>
#include <cstdint>

#include "zel_rds.h"
#include "zel_rds_fields.h"

namespace zel::dec {

// Offsets of the block records inside a 12-byte group record.
constexpr std::size_t kBlockA = ZEL_RDS_REC_A;
constexpr std::size_t kBlockB = ZEL_RDS_REC_B;
constexpr std::size_t kBlockC = ZEL_RDS_REC_C;
constexpr std::size_t kBlockD = ZEL_RDS_REC_D;

using zel::fields::get_bits;
using zel::fields::get_bool;

// The 16-bit value of a block record (MSB first).
constexpr uint16_t block_value(const uint8_t *rec) { return zel_rds_rec_value(rec); }

// The block acceptance test (zel_rds_blk_quality): the status byte names
// block id and rates it at most max_level. Inline, as every reader asks it
// of every group and a call costs more than the test.
constexpr bool block_ok(uint8_t id, uint8_t status, unsigned max_level) {
  return zel_rds_rec_id(status) == id && zel_rds_rec_level(status) <= max_level;
}

inline uint8_t status_of(const uint8_t *group, std::size_t blk) { return group[blk]; }
inline uint16_t block_of(const uint8_t *group, std::size_t blk) { return block_value(group + blk); }
inline uint8_t msb_of(const uint8_t *group, std::size_t blk) { return group[blk + 1]; }
inline uint8_t lsb_of(const uint8_t *group, std::size_t blk) { return group[blk + 2]; }

}  // namespace zel::dec

#endif  // ZEL_RDS_DECODER_FIELDS_H
