/*
 * zelrds internals: every reader and helper of the decoder and the encoder,
 * exported from the library under its own name (C linkage), so that tests,
 * tools and hosts that want to drive one reader alone can reach them.
 *
 * These are the library's internals, not its interface. Their names,
 * arguments and behaviour may change between any two versions without
 * notice, patch versions included; only zel_rds.h and zel_rds_bits.h stay
 * compatible within a major version. A host should use zel_rds.h: this
 * header is installed so that every name the shared library exports is
 * declared in an installed header.
 *
 * The conventions of zel_rds.h apply: calls into one half are serialised by
 * the host, every pointer is REQUIRED to be valid unless named otherwise,
 * and the functions work on the control block given (or on zel_rds_cb and
 * zel_rdse_cb where they take none).
 */
#ifndef ZEL_RDS_INTERNAL_H
#define ZEL_RDS_INTERNAL_H

#include "zel_rds.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* Decoder internals                                                        */
/* ======================================================================== */

/* ---- Control block, registration, events ----------------------------- */

/* Delivers an event: events 0 and 16 always, the others when their bit of
 * evt_mask is set; nothing while no callback is registered. */
ZEL_RDS_EXPORT void zel_rds_raise(zel_rds_ctrl *cb, uint8_t event, void *payload);
/* 1 when the event's mask bit is set (always 1 for events 0 and 16). */
ZEL_RDS_EXPORT uint8_t zel_rds_evt_enabled(const zel_rds_ctrl *cb, uint8_t event);

/* ---- Reset values ---------------------------------------------------- */

/* Each reader's members back at their reset values, beside the reader in
 * its own source; ZEL_FmRDSResetDecoder runs them all in turn. */
typedef void (*zel_rds_reset_fn)(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_framing(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_basic(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_code_table(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_ps(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_ptyn(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_rt(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_af(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_ct(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_pin(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_eon(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_oda(zel_rds_ctrl *cb);
ZEL_RDS_EXPORT void zel_rds_reset_rtplus(zel_rds_ctrl *cb);
/* Every reader's reset, in the order of the members they own. */
#define ZEL_RDS_RESETS 12u
ZEL_RDS_EXPORT extern const zel_rds_reset_fn zel_rds_reset_act[ZEL_RDS_RESETS];

/* ---- Framing and dispatch -------------------------------------------- */

ZEL_RDS_EXPORT uint8_t zel_rds_blk_quality(uint8_t id, uint8_t status, uint8_t max_level);
ZEL_RDS_EXPORT uint8_t zel_fm_get_a_group(zel_rds_ctrl *cb, uint8_t **cursor, uint16_t *remaining);
ZEL_RDS_EXPORT uint8_t zel_fm_get_group_type(zel_rds_ctrl *cb, const uint8_t *group);
/* Runs the readers of one 12-byte group record. */
ZEL_RDS_EXPORT void zel_rds_dispatch_grp(zel_rds_ctrl *cb, const uint8_t *group);
/* The AID that the registry gives a group type code, or 0 when none claims it. */
ZEL_RDS_EXPORT uint16_t zel_rds_oda_lookup(const zel_rds_ctrl *cb, uint8_t grp_type);

/* ---- Basic programme fields ------------------------------------------ */

ZEL_RDS_EXPORT void zel_rds_confirm(zel_rds_ctrl *cb, uint8_t event, void *value);
ZEL_RDS_EXPORT void zel_rds_read_pi_code(zel_rds_ctrl *cb, const uint8_t *group, uint8_t version);
ZEL_RDS_EXPORT void zel_rds_read_pty(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_tp_ta(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type);
ZEL_RDS_EXPORT void zel_rds_read_di_ms(zel_rds_ctrl *cb, const uint8_t *group);

/* ---- Programme service name, PTY name, code tables ------------------- */

ZEL_RDS_EXPORT void zel_rds_read_ps(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type);
ZEL_RDS_EXPORT void zel_rds_read_ptyn(zel_rds_ctrl *cb, const uint8_t *group);
/* Returns the designated table 0..2 (after raising event 16), or
 * ZEL_RDS_NO_CODE_TABLE when the pair designates none. */
#define ZEL_RDS_NO_CODE_TABLE ZEL_RDS_CODE_TABLES
ZEL_RDS_EXPORT uint8_t zel_rds_chk_code_table(zel_rds_ctrl *cb, const uint8_t *pair);

/* ---- RadioText ------------------------------------------------------- */

ZEL_RDS_EXPORT void zel_rds_read_rt(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type);
ZEL_RDS_EXPORT uint8_t zel_rds_cmp_blk_quality(const uint8_t *block, zel_rds_ctrl *cb,
                                               uint8_t index, uint8_t type);

/* ---- Alternative frequencies ----------------------------------------- */

typedef void (*zel_rds_af_action)(zel_rds_af_list *list, const uint8_t *codes);
/* Indexed by method: 0 none, 1 method A, 2 method B. */
ZEL_RDS_EXPORT extern const zel_rds_af_action zel_rds_decode_af_act[3];

ZEL_RDS_EXPORT void zel_rds_read_af(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_deduce_method(zel_rds_af_list *list, uint8_t code1, uint8_t code2);
ZEL_RDS_EXPORT uint8_t zel_rds_proc_sample(zel_rds_af_list *list, uint8_t code1, uint8_t code2);
ZEL_RDS_EXPORT void zel_rds_decode_af_a(zel_rds_af_list *list, const uint8_t *codes);
ZEL_RDS_EXPORT void zel_rds_decode_af_b(zel_rds_af_list *list, const uint8_t *codes);
ZEL_RDS_EXPORT void zel_rds_af_add_freq(zel_rds_af_list *list, uint8_t code, uint8_t lfmf);
ZEL_RDS_EXPORT uint16_t zel_rds_af_code_to_freq(uint8_t code, uint8_t lfmf, uint8_t *band);
ZEL_RDS_EXPORT uint8_t zel_rds_af_code_invalid(uint8_t code);
/* The reporting step of a list, in two halves so that the caller raises its
 * own event in between: 1 when the list is due (complete and not reported
 * yet, or marked due); after a due list, raised or not, mark it reported. */
ZEL_RDS_EXPORT uint8_t zel_rds_af_report_due(const zel_rds_af_list *list);
ZEL_RDS_EXPORT void zel_rds_af_mark_reported(zel_rds_af_list *list);
/* Before a list is reported: its counts kept within its arrays, whatever a
 * host wrote into the control block (the decoder itself never exceeds them). */
ZEL_RDS_EXPORT void zel_rds_af_bound(zel_rds_af_list *list);

/* ---- Clock time, programme item number, slow labelling --------------- */

ZEL_RDS_EXPORT void zel_rds_read_ct(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_pin(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_slc(zel_rds_ctrl *cb, const uint8_t *group);

/* ---- Enhanced other networks ----------------------------------------- */

/* blk_c points at the block record of block C: status, MSB, LSB. */
typedef void (*zel_rds_eon_handler)(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                    const uint8_t *blk_c);
/* Indexed by the 14A variant code; null = nothing to do. */
ZEL_RDS_EXPORT extern const zel_rds_eon_handler zel_rds_eon_action[ZEL_RDS_EON_VARIANTS];

ZEL_RDS_EXPORT void zel_rds_read_eon(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_eon_ta(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_eon_ps(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                   const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_af_a(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                     const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_mapped_freq(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                            const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_link(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                     const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_pty_ta(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                       const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_pin(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                    const uint8_t *blk_c);

/* ---- Open data applications ------------------------------------------ */

ZEL_RDS_EXPORT void zel_rds_read_oda_aid(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_oda(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type,
                                     uint16_t aid);
ZEL_RDS_EXPORT void zel_rds_read_seg_data(const uint8_t *group, zel_rds_seg_data *out);
ZEL_RDS_EXPORT void zel_rds_read_rtplus(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_rtp_add_newtag(zel_rds_rtp *rtp, uint8_t content_type, uint8_t start,
                                           uint8_t length, uint8_t ch);
ZEL_RDS_EXPORT void zel_rds_read_tdc(zel_rds_ctrl *cb, const uint8_t *group, uint8_t version);
ZEL_RDS_EXPORT void zel_rds_read_ews(zel_rds_ctrl *cb, const uint8_t *group);

/* ======================================================================== */
/* Encoder internals                                                        */
/* ======================================================================== */

/* ---- Schedule construction and bookkeeping --------------------------- */

/* One record of the constant schedule table. */
typedef struct zel_rdse_sched_rec {
  uint16_t weight;   /* before normalisation */
  uint16_t one_shot; /* 1: runs on a countdown instead of credit */
  uint8_t grp;       /* designation in hex form: 0x2A = 2A, 0xBA = 11A */
} zel_rdse_sched_rec;

/* Records in the order in which they fill the schedule; record i is chosen by
 * bit i of the feature mask shifted right by 4. */
ZEL_RDS_EXPORT extern const zel_rdse_sched_rec zel_rdse_sched_tab[6];

/* Builds the schedule of cb from a feature mask shifted right by 4;
 * zel_rdse_init_sched does it for zel_rdse_cb. */
ZEL_RDS_EXPORT void zel_rdse_init_sched_cb(zel_rdse_ctrl *cb, uint32_t bits);
ZEL_RDS_EXPORT void zel_rdse_init_sched(uint32_t bits);
/* A feature's whole content has just been sent once (bits 0: the 3A
 * announcement): keeps the cycle-mode bookkeeping. */
ZEL_RDS_EXPORT void zel_rdse_upd_feat_mask(zel_rdse_ctrl *cb, uint32_t bits);
/* One replenish round of the PS scroll countdown of cb;
 * zel_rdse_upd_ps_scroll does it for zel_rdse_cb. */
ZEL_RDS_EXPORT void zel_rdse_upd_ps_scroll_cb(zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_upd_ps_scroll(void);

/* ---- Group builder and its tables ------------------------------------ */

/* A block writer (or a group's bits function, which writes nothing): out is
 * where the block's two bytes go, most significant first. */
typedef void (*zel_rdse_blk_fn)(uint8_t *out, zel_rdse_ctrl *cb);

/* The writers of one group number. */
typedef struct zel_rdse_grp_ops {
  zel_rdse_blk_fn bits;  /* sets blk_b_bits */
  zel_rdse_blk_fn blk_c; /* block C of version A */
  zel_rdse_blk_fn blk_d;
} zel_rdse_grp_ops;

/* Indexed by group number; null = the encoder has no writers for it. */
ZEL_RDS_EXPORT extern const zel_rdse_grp_ops *const zel_rdse_grp_tab[16];
/* Code-table designators, indexed by code_table. */
ZEL_RDS_EXPORT extern const uint16_t zel_rdse_code_tab[4];

/* Writes blocks A..D of group grp_code (number << 4 | version B << 3) while
 * *remaining allows, advancing *out and lowering *remaining by 2 per block.
 * Returns 0, or 3 when the group number has no writers (nothing done). */
ZEL_RDS_EXPORT uint8_t zel_rdse_build_grp(zel_rdse_ctrl *cb, uint8_t **out, uint16_t *remaining,
                                          uint8_t grp_code);

/* Block A (and block C of version B): the PI code. */
ZEL_RDS_EXPORT void zel_rdse_blk_pi(uint8_t *out, zel_rdse_ctrl *cb);
/* Block B of group grp_code; consumes blk_b_bits. */
ZEL_RDS_EXPORT void zel_rdse_blk_b(uint8_t *out, zel_rdse_ctrl *cb, uint8_t grp_code);

/* Group 0: PS, TA, M/S, AF. */
ZEL_RDS_EXPORT void zel_rdse_bits_ps(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_af(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ps(uint8_t *out, zel_rdse_ctrl *cb);
/* Group 2A: RadioText (blocks C and D). */
ZEL_RDS_EXPORT void zel_rdse_bits_rt(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_rt(uint8_t *out, zel_rdse_ctrl *cb);
/* Group 3A: announcement of RadioText Plus. */
ZEL_RDS_EXPORT void zel_rdse_bits_oda(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_zero(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_aid(uint8_t *out, zel_rdse_ctrl *cb);
/* Group 4A: clock time. */
ZEL_RDS_EXPORT void zel_rdse_bits_ct(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ct_c(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ct_d(uint8_t *out, zel_rdse_ctrl *cb);
/* Group 10A: PTY name (blocks C and D). */
ZEL_RDS_EXPORT void zel_rdse_bits_ptyn(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_ptyn(uint8_t *out, zel_rdse_ctrl *cb);
/* Group 11A: RadioText Plus tags; the bits function packs the two tags. */
ZEL_RDS_EXPORT void zel_rdse_bits_rtp(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_rtp_c(uint8_t *out, zel_rdse_ctrl *cb);
ZEL_RDS_EXPORT void zel_rdse_blk_rtp_d(uint8_t *out, zel_rdse_ctrl *cb);

/* Layouts of the records above, as for those of zel_rds.h. */
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_sched_rec) == 6 &&
                          offsetof(zel_rdse_sched_rec, one_shot) == 2 &&
                          offsetof(zel_rdse_sched_rec, grp) == 4,
                      "zel_rdse_sched_rec");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_grp_ops) == 3 * sizeof(zel_rdse_blk_fn) &&
                          offsetof(zel_rdse_grp_ops, blk_c) == sizeof(zel_rdse_blk_fn) &&
                          offsetof(zel_rdse_grp_ops, blk_d) == 2 * sizeof(zel_rdse_blk_fn),
                      "zel_rdse_grp_ops");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEL_RDS_INTERNAL_H */
