// Internal interface of the RDS encoder: the schedule, the group builder, its
// writer tables and every block writer, exported under their own names (C
// linkage) so that hosts and tests can reach them.
#ifndef ZEL_RDS_ENCODER_H
#define ZEL_RDS_ENCODER_H

#include "zel_rds.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Schedule construction and bookkeeping ------------------------------

// One record of the constant schedule table.
typedef struct zel_rdse_sched_rec {
  uint16_t weight;   // before normalisation
  uint16_t one_shot; // 1: runs on a countdown instead of credit
  uint8_t grp;       // designation in hex form: 0x2A = 2A, 0xBA = 11A
} zel_rdse_sched_rec;

// Records in the order in which they fill the schedule; record i is chosen by
// bit i of the feature mask shifted right by 4.
ZEL_RDS_EXPORT extern const zel_rdse_sched_rec zel_rdse_sched_tab[6];

// Builds the schedule of cb from a feature mask shifted right by 4;
// zel_rdse_init_sched does it for zel_rdse_cb.
ZEL_RDS_EXPORT void zel_rdse_init_sched_cb(zel_rdse_ctrl *cb, uint32_t bits);
ZEL_RDS_EXPORT void zel_rdse_init_sched(uint32_t bits);
// A feature's whole content has just been sent once (bits 0: the 3A
// announcement): keeps the cycle-mode bookkeeping.
ZEL_RDS_EXPORT void zel_rdse_upd_feat_mask(zel_rdse_ctrl *cb, uint32_t bits);
// One replenish round of the PS scroll countdown of cb;
// zel_rdse_upd_ps_scroll does it for zel_rdse_cb.
ZEL_RDS_EXPORT void zel_rdse_upd_ps_scroll_cb(zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_upd_ps_scroll(void);

// ---- Group builder and its tables --------------------------------------

// A block writer (or a group's bits function, which writes nothing): out is
// where the block's two bytes go, most significant first.
typedef void (*zel_rdse_blk_fn)(uint8_t *out, zel_rdse_ctrl *cb);

// The writers of one group number.
typedef struct zel_rdse_grp_ops {
  zel_rdse_blk_fn bits;  // sets blk_b_bits
  zel_rdse_blk_fn blk_c; // block C of version A
  zel_rdse_blk_fn blk_d;
} zel_rdse_grp_ops;

// Indexed by group number; null = the encoder has no writers for it.
ZEL_RDS_EXPORT extern const zel_rdse_grp_ops *const zel_rdse_grp_tab[16];
// Code-table designators, indexed by code_table.
ZEL_RDS_EXPORT extern const uint16_t zel_rdse_code_tab[4];

// Writes blocks A..D of group grp_code (number << 4 | version B << 3) while
// *remaining allows, advancing *out and lowering *remaining by 2 per block.
// Returns 0, or 3 when the group number has no writers (nothing done).
ZEL_RDS_EXPORT uint8_t zel_rdse_build_grp(zel_rdse_ctrl *cb, uint8_t **out,
                                          uint16_t *remaining, uint8_t grp_code);

// Block A (and block C of version B): the PI code.
ZEL_RDS_EXPORT void zel_rdse_blk_pi(uint8_t *out, zel_rdse_ctrl *cb);
// Block B of group grp_code; consumes blk_b_bits.
ZEL_RDS_EXPORT void zel_rdse_blk_b(uint8_t *out, zel_rdse_ctrl *cb, uint8_t grp_code);

// Group 0: PS, TA, M/S, AF.
ZEL_RDS_EXPORT void zel_rdse_bits_ps(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_af(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ps(uint8_t *out, zel_rdse_ctrl *cb);
// Group 2A: RadioText (blocks C and D).
ZEL_RDS_EXPORT void zel_rdse_bits_rt(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_rt(uint8_t *out, zel_rdse_ctrl *cb);
// Group 3A: announcement of RadioText Plus.
ZEL_RDS_EXPORT void zel_rdse_bits_oda(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_zero(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_aid(uint8_t *out, zel_rdse_ctrl *cb);
// Group 4A: clock time.
ZEL_RDS_EXPORT void zel_rdse_bits_ct(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ct_c(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ct_d(uint8_t *out, zel_rdse_ctrl *cb);
// Group 10A: PTY name (blocks C and D).
ZEL_RDS_EXPORT void zel_rdse_bits_ptyn(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ptyn(uint8_t *out, zel_rdse_ctrl *cb);
// Group 11A: RadioText Plus tags; the bits function packs the two tags.
ZEL_RDS_EXPORT void zel_rdse_bits_rtp(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_rtp_c(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_rtp_d(uint8_t *out, zel_rdse_ctrl *cb);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // ZEL_RDS_ENCODER_H
