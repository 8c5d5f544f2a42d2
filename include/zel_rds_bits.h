/*
 * zelrds bit layer: what a receiver chip does in silicon (IEC 62106,
 * Annex B): checkwords, block synchronisation and burst-error correction.
 *
 * Conventions: those of zel_rds.h (status codes, uint8_t flags, nothing
 * allocated, nothing printed, calls that run to completion). Unlike the
 * decoder, the bit layer keeps no state of its own: a synchroniser's state is
 * a zel_rds_sync record owned by the caller (static, global or on the stack),
 * so that a host may run several at once. Calls on one record are serialised
 * by the host; different records are independent.
 *
 * INTERFACE CONTRACT (first draft; the implementation may refine the record
 * and add members, but keeps these names and meanings):
 */
#ifndef ZEL_RDS_BITS_H
#define ZEL_RDS_BITS_H

#include "zel_rds.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Offset words of IEC 62106 Annex B, 10 bits each. */
#define ZEL_RDS_OFFSET_A 0x0FCu
#define ZEL_RDS_OFFSET_B 0x198u
#define ZEL_RDS_OFFSET_C 0x168u
#define ZEL_RDS_OFFSET_CP 0x350u /* C' */
#define ZEL_RDS_OFFSET_D 0x1B4u

#define ZEL_RDS_BLOCK_BITS 26u
#define ZEL_RDS_GROUP_BITS 104u
#define ZEL_RDS_GROUP_PACKED_BYTES 13u /* 104 bits, most significant first */

/* The 10-bit checkword of a 16-bit information word with an offset word:
 * the remainder of info * x^10 by g(x) = x^10 + x^8 + x^7 + x^5 + x^4 +
 * x^3 + 1, plus the offset. */
ZEL_RDS_EXPORT uint16_t zel_rds_checkword(uint16_t info, uint16_t offset);

/* The 10-bit syndrome of a 26-bit block (information word in bits 25..10,
 * checkword in bits 9..0). A block received without error has the offset
 * word's syndrome. */
ZEL_RDS_EXPORT uint16_t zel_rds_syndrome(uint32_t block);

/* One group of the encoder's output (8 bytes, blocks A B C D most significant
 * byte first) to its 104 transmitted bits, packed 8 a byte, most significant
 * first, into out[13]. The third block takes offset C' when block B says
 * version B. */
ZEL_RDS_EXPORT void ZEL_RdsGroupToBits(const uint8_t *group, uint8_t *out);

/* Input formats of ZEL_RdsSyncBits. */
#define ZEL_RDS_BITS_UNPACKED 0u /* one bit a byte, in bit 0 */
#define ZEL_RDS_BITS_PACKED 1u   /* 8 bits a byte, most significant first */

/* How far the synchroniser corrects (ZEL_RdsSyncInit). */
#define ZEL_RDS_CORRECT_NONE 0u
#define ZEL_RDS_CORRECT_2 1u /* bursts of up to 2 bits */
#define ZEL_RDS_CORRECT_5 2u /* bursts of up to 5 bits */

/* Block records out: {status, MSB, LSB} exactly as ZEL_FmRDSDecode takes
 * them, identity in bits 7..4 (ZEL_RDS_BLK_*), error level in bits 3..2
 * (0 none, 1 one or two bits corrected, 2 a burst of three to five bits
 * corrected, 3 uncorrectable). */
typedef void (*zel_rds_block_cback)(const uint8_t *record, void *ctx);

/* The synchroniser's state. (Members, layout and static assertions: the
 * implementation's.) */
typedef struct zel_rds_sync zel_rds_sync;

/* Starts a synchroniser afresh: searching, counters at 0. */
ZEL_RDS_EXPORT void ZEL_RdsSyncInit(zel_rds_sync *s, uint8_t correction);

/* Feeds bits (count bits of data in the given format); every block found
 * is handed to cb with ctx, in stream order, before the call returns. The
 * records do not depend on how the bits are cut into calls. */
ZEL_RDS_EXPORT void ZEL_RdsSyncBits(zel_rds_sync *s, const uint8_t *data, uint32_t count,
                                    uint8_t format, zel_rds_block_cback cb, void *ctx);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEL_RDS_BITS_H */
