// Field packing for the encoder's blocks (the layouts are those of
// zel_rds_fields.h). Every value a host gives is cut to
// its field's width here, so that an oversized value never spills into the
// neighbouring fields of a block.
#ifndef ZEL_RDS_ENCODER_FIELDS_H
#define ZEL_RDS_ENCODER_FIELDS_H

#include <cstdint>

#include "encoder.h"
#include "zel_rds_fields.h"

namespace zel::enc {

// A block is 16 bits; an RT+ tag word is 18 (6 + 6 + 6).
constexpr unsigned kMaxWordBits = 18;

// value cut to Width bits and placed at bit lsb (bit 0 = least significant).
template <unsigned Width>
constexpr uint32_t put_bits(uint32_t value, unsigned lsb) {
  static_assert(Width >= 1 && Width <= kMaxWordBits, "field wider than a tag word");
  return (value & ((uint32_t{1} << Width) - 1u)) << lsb;
}

// Width bits of v starting at bit lsb.
template <unsigned Width>
constexpr uint32_t get_bits(uint32_t v, unsigned lsb) {
  static_assert(Width >= 1 && Width <= kMaxWordBits, "field wider than a tag word");
  return (v >> lsb) & ((uint32_t{1} << Width) - 1u);
}

// One block, most significant byte first.
inline void put_block(uint8_t *out, uint32_t block) {
  out[0] = static_cast<uint8_t>(get_bits<8>(block, 8));
  out[1] = static_cast<uint8_t>(get_bits<8>(block, 0));
}

// A block of two characters, the first in the high byte.
inline void put_chars(uint8_t *out, uint8_t first, uint8_t second) {
  out[0] = first;
  out[1] = second;
}

// Encodings of control-block members that several files share.
constexpr uint8_t kSchedActive = ZEL_RDSE_SCHED_ACTIVE;
constexpr uint8_t kSchedSelected = ZEL_RDSE_SCHED_SELECTED;
constexpr uint16_t kPendingContinuous = ZEL_RDSE_PENDING_CONTINUOUS;
constexpr uint8_t kRtAbFlag = 0x20;                         // rt_state: text A/B flag
constexpr uint8_t kPtynAbFlag = 0x10;                       // ptyn_state: PTYN A/B flag
constexpr uint8_t kCr = ZEL_RDS_CR;                         // RadioText end marker and fill
constexpr uint8_t kPsTextMax = sizeof(zel_rdse_ps{}.text);  // circular PS text

}  // namespace zel::enc

#endif  // ZEL_RDS_ENCODER_FIELDS_H
