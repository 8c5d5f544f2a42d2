/*
 * zelrds bit layer: what a receiver chip does in silicon (IEC 62106,
 * Annex B): checkwords, block synchronisation and burst-error correction.
 *
 * Names: entry points are ZEL_Rds<Name>, types and records zel_rds_<name>,
 * constants ZEL_RDS_<NAME>, as in zel_rds.h. Three entry points were first
 * published in lower case; their symbols keep those names (the shared
 * library's exports do not change), ZEL_RdsCheckword, ZEL_RdsSyndrome and
 * ZEL_RdsCorrect name them, and the old names zel_rds_checkword,
 * zel_rds_syndrome and zel_rds_correct stay valid for hosts that use them.
 *
 * Conventions: those of zel_rds.h (status codes, uint8_t flags, nothing
 * allocated, nothing printed, calls that run to completion). Unlike the
 * decoder, the bit layer keeps no state of its own: a synchroniser's state is
 * a zel_rds_sync record owned by the caller (static, global or on the stack),
 * so that a host may run several at once. Calls on one record are serialised
 * by the host; different records are independent.
 *
 * Measured rates (bench/zelrds_bits_rates, bench/README.md; random bits and
 * blocks from fixed seeds, 1e9 random bits, 800,000 blocks per bit error
 * rate):
 *  - False sync: one acquisition per 1.5e7 random bits (3.5 hours of noise
 *    at 1187.5 bit/s); it delivers the three blocks of its chain with level
 *    0, then 54 more on average (57 in all) until sync is lost again.
 *  - Random blocks taken as good, by correction setting: 0.10 % (none),
 *    5.1 % (2 bits), 36 % (5 bits): the share of the 1024 syndromes that
 *    each accepts.
 *  - Blocks delivered with level 0 to 2 that are not what was sent, at a
 *    bit error rate of 1e-3 / 1e-2 / 3e-2: none 0 / 0.0006 / 0.027 %,
 *    2 bits 0.0019 / 0.20 / 1.5 %, 5 bits 0.0058 / 0.55 / 4.5 %; blocks
 *    delivered good: none 97.4 / 77.1 / 45.3 %, 2 bits 99.97 / 97.6 / 84.0 %,
 *    5 bits 99.98 / 98.5 / 90.0 %.
 *  - Loss of sync when the signal goes: after 47 blocks of noise (none), 54
 *    (2 and 5 bits) on average; no loss at a bit error rate up to 3e-2, 3 in
 *    800,000 blocks at 5e-2 (2 bits).
 *  - Time to sync on a clean stream entered at any bit: the first record
 *    after 89 bits on average, at most 103 (4.4 blocks on average at 1e-2).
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
#define ZEL_RdsCheckword zel_rds_checkword
ZEL_RDS_EXPORT uint16_t zel_rds_checkword(uint16_t info, uint16_t offset);

/* The 10-bit syndrome of a 26-bit block (information word in bits 25..10,
 * checkword in bits 9..0). A block received without error has the offset
 * word's syndrome. */
#define ZEL_RdsSyndrome zel_rds_syndrome
ZEL_RDS_EXPORT uint16_t zel_rds_syndrome(uint32_t block);

/* One group of the encoder's output (8 bytes, blocks A B C D most significant
 * byte first) to its 104 transmitted bits, packed 8 a byte, most significant
 * first, into out[13]. The third block takes offset C' when block B says
 * version B. */
ZEL_RDS_EXPORT void ZEL_RdsGroupToBits(const uint8_t *group, uint8_t *out);

/* Input formats of ZEL_RdsSyncBits. */
#define ZEL_RDS_BITS_UNPACKED 0u /* one bit a byte, in bit 0 (so ASCII '0' and '1' too,
                                    once every other character is taken out) */
#define ZEL_RDS_BITS_PACKED 1u   /* 8 bits a byte, most significant first */

/* How far the synchroniser corrects (ZEL_RdsSyncInit). */
#define ZEL_RDS_CORRECT_NONE 0u
#define ZEL_RDS_CORRECT_2 1u /* bursts of up to 2 bits */
#define ZEL_RDS_CORRECT_5 2u /* bursts of up to 5 bits */
/* The default: a careful receiver corrects 1- and 2-bit bursts only, as
 * 5-bit correction takes a third of all random blocks for good ones. */
#define ZEL_RDS_CORRECT_DEFAULT ZEL_RDS_CORRECT_2

/* Block records out: {status, MSB, LSB} exactly as ZEL_FmRDSDecode takes
 * them, identity in bits 7..4 (ZEL_RDS_BLK_*), error level in bits 3..2
 * (0 none, 1 one or two bits corrected, 2 a burst of three to five bits
 * corrected, 3 uncorrectable). The record is valid during the call only. */
typedef void (*zel_rds_block_cback)(const uint8_t *record, void *ctx);

/* Synchroniser states (member state). */
#define ZEL_RDS_SYNC_SEARCHING 0u
#define ZEL_RDS_SYNC_LOCKED 1u

/* Acquisition: while searching, the syndrome of the last 26 bits is taken
 * at every bit against the five offset words. Sync is declared on the third
 * error-free block of a chain in which each block lies 26, 52 or 78 bits
 * after the one before (at most ZEL_RDS_SYNC_MAX_GAP blocks on) and carries
 * the identity that many places later in the cycle A B C/C' D. On sync the
 * chain's three blocks are delivered at once, in stream order, with level 0
 * (a block between them that did not fit is not delivered), so that the
 * first group is whole when it was received cleanly. */
#define ZEL_RDS_SYNC_CHAIN 3u
#define ZEL_RDS_SYNC_MAX_GAP 3u

/* Loss of sync: in sync, a block counts as failed when it needed more than
 * a 2-bit correction or could not be corrected; sync is lost when more than
 * ZEL_RDS_SYNC_LOSS_FAILED of the last ZEL_RDS_SYNC_LOSS_WINDOW blocks
 * failed. */
#define ZEL_RDS_SYNC_LOSS_WINDOW 50u
#define ZEL_RDS_SYNC_LOSS_FAILED 45u

/* In sync: one block every 26 bits, with the identity its place expects; in
 * the third place C or C', whichever offset fits (C' first after a block B of
 * version B). A block that fits neither without error is corrected as far as
 * the setting allows, else delivered as received with level 3. A bit lost or
 * inserted shows as the next block fitting one bit early or late after a
 * failed block: the framing follows it (counter slips), and that block is
 * delivered with level 3, since on a noisy signal about one damaged block in
 * 500 fits a window one bit off by chance. */

/* The synchroniser's state, owned by the caller. Every member is plain
 * data: a record may be copied, and the counters are read by the host
 * between calls (they wrap at 2^32). */
typedef struct zel_rds_sync {
  uint32_t reg;          /* the last 32 bits received, newest in bit 0 */
  uint32_t fail_lo;      /* failed blocks of the loss window, newest in bit 0 */
  uint32_t fail_hi;      /* ... bits 32..49 of that window */
  uint32_t block_no;     /* while searching: 26-bit steps taken */
  uint32_t seen[ZEL_RDS_BLOCK_BITS]; /* while searching, per bit phase: the last block found */
  uint32_t seen_info[ZEL_RDS_BLOCK_BITS]; /* ... its information word, and the one before it in its chain */
  /* Counters. */
  uint32_t bits;         /* bits taken */
  uint32_t blocks;       /* block records delivered */
  uint32_t by_level[4];  /* records delivered by error level 0..3 (3: uncorrectable) */
  uint32_t acquired;     /* sync acquisitions */
  uint32_t lost;         /* losses of sync */
  uint32_t slips;        /* bit slips recovered in sync */
  uint16_t syndrome;     /* while searching: syndrome of the last 26 bits */
  uint8_t state;         /* ZEL_RDS_SYNC_SEARCHING or ZEL_RDS_SYNC_LOCKED */
  uint8_t correction;    /* ZEL_RDS_CORRECT_* */
  uint8_t phase;         /* searching: bit phase 0..25; in sync: bits of the block */
  uint8_t expect;        /* in sync: next block 0 A, 1 B, 2 C or C', 3 D */
  uint8_t failed;        /* failed blocks in the loss window */
  uint8_t version_b;     /* in sync: the last block B said version B */
  uint8_t last_failed;   /* in sync: the last block was not received without error */
  uint8_t reserved[3];   /* 0 */
} zel_rds_sync;

/* Starts a synchroniser afresh: searching, counters at 0. A correction
 * setting out of range is taken as ZEL_RDS_CORRECT_DEFAULT. */
ZEL_RDS_EXPORT void ZEL_RdsSyncInit(zel_rds_sync *s, uint8_t correction);

/* Changes the correction setting; state and counters are kept. */
ZEL_RDS_EXPORT void ZEL_RdsSyncSetCorrection(zel_rds_sync *s, uint8_t correction);

/* Feeds bits (count bits of data in the given format); every block found
 * is handed to on_block with ctx, in stream order, before the call returns. The
 * records do not depend on how the bits are cut into calls. In sync a block
 * is judged one bit after its end (so that a bit lost or inserted is seen):
 * the last block of a stream comes out with the next bit. An unknown format
 * takes nothing. A record that no call leaves behind (a field out of its
 * range: a damaged or made-up copy) starts the search afresh, its counters
 * and a valid correction setting kept. REQUIRES: on_block does not feed the
 * same record. */
ZEL_RDS_EXPORT void ZEL_RdsSyncBits(zel_rds_sync *s, const uint8_t *data, uint32_t count,
                                    uint8_t format, zel_rds_block_cback on_block, void *ctx);

/* Burst correction of one 26-bit block against one offset word at a
 * correction setting: returns the error level (0, 1, 2, or 3 when it cannot
 * be corrected) and writes the 16-bit information word, corrected where it
 * could be, to *info. */
#define ZEL_RdsCorrect zel_rds_correct
ZEL_RDS_EXPORT uint8_t zel_rds_correct(uint32_t block, uint16_t offset, uint8_t correction,
                                       uint16_t *info);

ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_sync, seen) == 16 &&
                          offsetof(zel_rds_sync, seen_info) == 120 &&
                          offsetof(zel_rds_sync, bits) == 224 &&
                          offsetof(zel_rds_sync, by_level) == 232 &&
                          offsetof(zel_rds_sync, slips) == 256 &&
                          offsetof(zel_rds_sync, syndrome) == 260 &&
                          offsetof(zel_rds_sync, version_b) == 267 &&
                          offsetof(zel_rds_sync, last_failed) == 268 &&
                          sizeof(zel_rds_sync) == 272,
                      "zel_rds_sync");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEL_RDS_BITS_H */
