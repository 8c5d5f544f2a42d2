/*
 * zelrds field layouts: where each field of an RDS group stands (IEC 62106),
 * written once for the decoder, the encoder, the bit layer, the signal
 * library, the tool, the tests, the fuzzers and the benchmarks.
 *
 * Why an installed header of inline helpers: the tool and every other host
 * may include installed headers only, and a host that reads block records
 * needs these layouts as much as the library does. Nothing here is compiled
 * into the library or exported: every helper is a static inline function
 * (constexpr in C++), so that it costs what the shift and mask it names cost,
 * and the header adds no symbol to the ABI. It compiles as C99 and as C++.
 *
 * Conventions: those of zel_rds.h. Names are lower case, zel_rds_<record>_
 * <field>: zel_rds_b_* read block B, zel_rds_group_type_* convert the group
 * type, zel_rds_rec_* read block records. Values are as received: a helper
 * never judges a field, it only finds it.
 *
 * Three encodings of a group type are in use, and each has its converters
 * here, so that no reader mistakes one for another:
 *  - the decoder's code (zel_fm_get_group_type): the group number in the high
 *    nibble, 0xA or 0xB for the version in the low one (0x0A = 0A, 0x4A = 4A,
 *    0x0B = 0B);
 *  - the encoder's schedule code (zel_rdse_sched.grp_code): the group number
 *    in the high nibble, version B as bit 3 (0x00 = 0A, 0x08 = 0B, 0x40 = 4A);
 *  - block B's bits 15..11 (group number << 1 | version B: 0 = 0A, 1 = 0B,
 *    8 = 4A), the index of a table of all 32 types.
 */
#ifndef ZEL_RDS_FIELDS_H
#define ZEL_RDS_FIELDS_H

#include "zel_rds.h"

#if defined(__cplusplus)
#define ZEL_RDS_FIELD static constexpr inline
#define ZEL_RDS_FIELD_CAST(type, value) static_cast<type>(value)
#define ZEL_RDS_FIELD_MAKE(type, ...) \
  type { __VA_ARGS__ }
#else
#define ZEL_RDS_FIELD static inline
#define ZEL_RDS_FIELD_CAST(type, value) ((type)(value))
#define ZEL_RDS_FIELD_MAKE(type, ...) ((type){__VA_ARGS__})
#endif

/* Block B: GGGG V T PPPPP xxxxx (group number, version B, TP, PTY, five bits
 * of the group's own). In groups 0A, 0B and 15B the low bits are
 * TA MS DI C1 C0; in 2A and 2B, A/B C3 C2 C1 C0. */
#define ZEL_RDS_B_GROUP_SHIFT 12u
#define ZEL_RDS_B_VERSION_SHIFT 11u
#define ZEL_RDS_B_TYPE_SHIFT 11u /* bits 15..11: the type index */
#define ZEL_RDS_B_TP_SHIFT 10u
#define ZEL_RDS_B_PTY_SHIFT 5u
#define ZEL_RDS_B_FLAG_SHIFT 4u /* TA (0A, 0B, 15B), text A/B (2A, 2B, 10A) */
#define ZEL_RDS_B_MS_SHIFT 3u
#define ZEL_RDS_B_DI_SHIFT 2u
#define ZEL_RDS_B_LOW_MASK 0x1Fu
#define ZEL_RDS_GROUP_TYPES 32u /* 16 group numbers, two versions each */

/* Offsets of the block records {status, MSB, LSB} in a 12-byte group record
 * (ZEL_FmRDSDecode's input, the bit layer's output). */
#define ZEL_RDS_REC_A 0u
#define ZEL_RDS_REC_B 3u
#define ZEL_RDS_REC_C 6u
#define ZEL_RDS_REC_D 9u

/* Offsets of the blocks in an 8-byte group of the encoder's output (blocks A
 * B C D, most significant byte first). */
#define ZEL_RDS_BLOCK_BYTES 2u
#define ZEL_RDS_OUT_A 0u
#define ZEL_RDS_OUT_B 2u
#define ZEL_RDS_OUT_C 4u
#define ZEL_RDS_OUT_D 6u

/* A group type: group number 0..15 and version (0 A, 1 B). */
typedef struct zel_rds_group_type {
  uint8_t number;
  uint8_t version_b;
} zel_rds_group_type;

ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_group_type) == 2, "zel_rds_group_type");

/* A 16-bit block stored most significant byte first at p. */
ZEL_RDS_FIELD uint16_t zel_rds_block_at(const uint8_t *p) {
  return ZEL_RDS_FIELD_CAST(uint16_t, ZEL_RDS_FIELD_CAST(unsigned, p[0]) << 8 | p[1]);
}

/* Block B fields. */
ZEL_RDS_FIELD uint8_t zel_rds_b_group(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, b >> ZEL_RDS_B_GROUP_SHIFT);
}
ZEL_RDS_FIELD uint8_t zel_rds_b_version_b(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, (b >> ZEL_RDS_B_VERSION_SHIFT) & 1u);
}
ZEL_RDS_FIELD uint8_t zel_rds_b_tp(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, (b >> ZEL_RDS_B_TP_SHIFT) & 1u);
}
ZEL_RDS_FIELD uint8_t zel_rds_b_pty(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, (b >> ZEL_RDS_B_PTY_SHIFT) & 0x1Fu);
}
/* Bit 4: TA in 0A, 0B and 15B; the text A/B flag in 2A, 2B and 10A. */
ZEL_RDS_FIELD uint8_t zel_rds_b_flag(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, (b >> ZEL_RDS_B_FLAG_SHIFT) & 1u);
}
/* Bits 1..0 of 0A and 0B: the PS segment (and DI's). */
ZEL_RDS_FIELD uint8_t zel_rds_b_ps_segment(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, b & 3u);
}
/* Bits 3..0 of 2A and 2B: the RadioText segment. */
ZEL_RDS_FIELD uint8_t zel_rds_b_rt_segment(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, b & 0xFu);
}
/* Bits 4..0: the group's own. */
ZEL_RDS_FIELD uint8_t zel_rds_b_low(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, b & ZEL_RDS_B_LOW_MASK);
}

/* Block B of 0A and 0B with the decoder identification flag of its segment
 * (C1 C0 = 0 carries d3, 3 carries d0) set from the four flags d3..d0. */
ZEL_RDS_FIELD uint16_t zel_rds_b_with_di(uint16_t b, unsigned flags) {
  return ZEL_RDS_FIELD_CAST(uint16_t, (b & ~(1u << ZEL_RDS_B_DI_SHIFT)) |
                                          ((flags >> (3u - (b & 3u))) & 1u) << ZEL_RDS_B_DI_SHIFT);
}

/* Block C of group 1A: L VVV dddddddddddd (linkage actuator, variant, its
 * twelve bits: in variant 0 four bits of paging and the extended country
 * code, in variant 3 the language code). */
#define ZEL_RDS_1A_VARIANT_SHIFT 12u
#define ZEL_RDS_1A_VARIANT_ECC 0u
#define ZEL_RDS_1A_VARIANT_LANGUAGE 3u
ZEL_RDS_FIELD uint16_t zel_rds_c_1a_make(unsigned variant, unsigned data) {
  return ZEL_RDS_FIELD_CAST(uint16_t, (variant & 7u) << ZEL_RDS_1A_VARIANT_SHIFT | (data & 0xFFFu));
}
/* Bits 15..11: group number * 2 + version B, 0..31. */
ZEL_RDS_FIELD uint8_t zel_rds_b_type_index(uint16_t b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, b >> ZEL_RDS_B_TYPE_SHIFT);
}

/* Group types. */
ZEL_RDS_FIELD zel_rds_group_type zel_rds_group_type_make(unsigned number, unsigned version_b) {
  return ZEL_RDS_FIELD_MAKE(zel_rds_group_type, ZEL_RDS_FIELD_CAST(uint8_t, number & 0xFu),
                            ZEL_RDS_FIELD_CAST(uint8_t, version_b != 0));
}
ZEL_RDS_FIELD zel_rds_group_type zel_rds_group_type_of_b(uint16_t b) {
  return zel_rds_group_type_make(zel_rds_b_group(b), zel_rds_b_version_b(b));
}
/* From the decoder's code: 0x0A, 0x0B, 0x4A ... (a low nibble other than 0xB
 * is version A). */
ZEL_RDS_FIELD zel_rds_group_type zel_rds_group_type_of_code(uint8_t code) {
  return zel_rds_group_type_make(code >> 4, (code & 0xFu) == 0xBu);
}
ZEL_RDS_FIELD uint8_t zel_rds_group_type_code(zel_rds_group_type t) {
  return ZEL_RDS_FIELD_CAST(uint8_t, t.number << 4 | (t.version_b != 0 ? 0xBu : 0xAu));
}
/* From the encoder's schedule code: 0x00 (0A), 0x08 (0B), 0x40 (4A) ... */
ZEL_RDS_FIELD zel_rds_group_type zel_rds_group_type_of_sched(uint8_t sched) {
  return zel_rds_group_type_make(sched >> 4, (sched >> 3) & 1u);
}
ZEL_RDS_FIELD uint8_t zel_rds_group_type_sched(zel_rds_group_type t) {
  return ZEL_RDS_FIELD_CAST(uint8_t, t.number << 4 | (t.version_b != 0 ? 0x08u : 0u));
}
/* From block B's bits 15..11 (0..31; higher bits are ignored). */
ZEL_RDS_FIELD zel_rds_group_type zel_rds_group_type_of_index(unsigned index) {
  return zel_rds_group_type_make(index >> 1, index & 1u);
}
ZEL_RDS_FIELD uint8_t zel_rds_group_type_index(zel_rds_group_type t) {
  return ZEL_RDS_FIELD_CAST(uint8_t, t.number << 1 | (t.version_b != 0));
}
/* The type's bits of block B, in place (bits 15..11; the rest 0). */
ZEL_RDS_FIELD uint16_t zel_rds_group_type_b(zel_rds_group_type t) {
  return ZEL_RDS_FIELD_CAST(uint16_t, ZEL_RDS_FIELD_CAST(unsigned, zel_rds_group_type_index(t))
                                          << ZEL_RDS_B_TYPE_SHIFT);
}
ZEL_RDS_FIELD uint8_t zel_rds_group_type_equal(zel_rds_group_type a, zel_rds_group_type b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, a.number == b.number && a.version_b == b.version_b);
}

/* A whole block B; every value is cut to its field's width. */
ZEL_RDS_FIELD uint16_t zel_rds_b_make(zel_rds_group_type t, unsigned tp, unsigned pty,
                                      unsigned low) {
  return ZEL_RDS_FIELD_CAST(uint16_t, zel_rds_group_type_b(t) | (tp & 1u) << ZEL_RDS_B_TP_SHIFT |
                                          (pty & 0x1Fu) << ZEL_RDS_B_PTY_SHIFT |
                                          (low & ZEL_RDS_B_LOW_MASK));
}

/* The type of an 8-byte group of the encoder's output. */
ZEL_RDS_FIELD zel_rds_group_type zel_rds_out_group_type(const uint8_t *group) {
  return zel_rds_group_type_of_b(zel_rds_block_at(group + ZEL_RDS_OUT_B));
}

/* The identity of the third block: C' in a version B group, else C. */
ZEL_RDS_FIELD uint8_t zel_rds_third_block_id(unsigned version_b) {
  return ZEL_RDS_FIELD_CAST(uint8_t, version_b != 0 ? ZEL_RDS_BLK_CP : ZEL_RDS_BLK_C);
}

/* Block records {status, MSB, LSB}: the status byte holds the identity in
 * bits 7..4 (ZEL_RDS_BLK_*) and the error level 0..3 in bits 3..2. */
ZEL_RDS_FIELD uint8_t zel_rds_rec_id(uint8_t status) {
  return ZEL_RDS_FIELD_CAST(uint8_t, status & ZEL_RDS_BLK_ID_MASK);
}
ZEL_RDS_FIELD uint8_t zel_rds_rec_level(uint8_t status) {
  return ZEL_RDS_FIELD_CAST(uint8_t, (status & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT);
}
ZEL_RDS_FIELD uint8_t zel_rds_rec_status(uint8_t id, unsigned level) {
  return ZEL_RDS_FIELD_CAST(
      uint8_t, (id & ZEL_RDS_BLK_ID_MASK) | ((level << ZEL_RDS_ERR_SHIFT) & ZEL_RDS_ERR_MASK));
}
/* The 16-bit value of a block record. */
ZEL_RDS_FIELD uint16_t zel_rds_rec_value(const uint8_t *rec) { return zel_rds_block_at(rec + 1); }
/* The group type of a block B record, from its most significant byte alone
 * (the decoder's framing reads no more). */
ZEL_RDS_FIELD zel_rds_group_type zel_rds_rec_group_type(const uint8_t *rec) {
  return zel_rds_group_type_of_b(
      ZEL_RDS_FIELD_CAST(uint16_t, ZEL_RDS_FIELD_CAST(unsigned, rec[1]) << 8));
}

#if defined(__cplusplus)
namespace zel {
namespace fields {

/* C++: Width bits of v starting at bit lsb (bit 0 = least significant), the
 * width checked at compile time; get_bool, one bit. */
template <unsigned Width>
constexpr unsigned get_bits(unsigned v, unsigned lsb) {
  static_assert(Width >= 1 && Width <= 16, "field wider than a block");
  return (v >> lsb) & ((1u << Width) - 1u);
}

constexpr bool get_bool(unsigned v, unsigned bit) { return ((v >> bit) & 1u) != 0; }

}  // namespace fields
}  // namespace zel
#endif

#endif /* ZEL_RDS_FIELDS_H */
