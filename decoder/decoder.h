// Internal interface of the RDS decoder: every reader and helper, exported
// under its own name (C linkage) so that hosts and tests can reach them.
#ifndef ZEL_RDS_DECODER_H
#define ZEL_RDS_DECODER_H

#include "zel_rds.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Control block, registration, events -------------------------------

// Delivers an event: events 0 and 16 always, the others when their bit of
// evt_mask is set; nothing while no callback is registered.
ZEL_RDS_EXPORT void zel_rds_raise(zel_rds_ctrl *cb, uint8_t event, void *payload);
// 1 when the event's mask bit is set (always 1 for events 0 and 16).
ZEL_RDS_EXPORT uint8_t zel_rds_evt_enabled(const zel_rds_ctrl *cb, uint8_t event);

// ---- Reset values ----------------------------------------------------------

// Each reader's members back at their reset values, beside the reader in
// its own source; ZEL_FmRDSResetDecoder runs them all in turn.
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
// Every reader's reset, in the order of the members they own.
#define ZEL_RDS_RESETS 12u
ZEL_RDS_EXPORT extern const zel_rds_reset_fn zel_rds_reset_act[ZEL_RDS_RESETS];

// ---- Framing and dispatch ---------------------------------------------

ZEL_RDS_EXPORT uint8_t zel_rds_blk_quality(uint8_t id, uint8_t status, uint8_t max_level);
ZEL_RDS_EXPORT uint8_t zel_fm_get_a_group(zel_rds_ctrl *cb, uint8_t **cursor,
                                          uint16_t *remaining);
ZEL_RDS_EXPORT uint8_t zel_fm_get_group_type(zel_rds_ctrl *cb, const uint8_t *group);
// Runs the readers of one 12-byte group record.
ZEL_RDS_EXPORT void zel_rds_dispatch_grp(zel_rds_ctrl *cb, const uint8_t *group);
// The AID that the registry gives a group type code, or 0 when none claims it.
ZEL_RDS_EXPORT uint16_t zel_rds_oda_lookup(const zel_rds_ctrl *cb, uint8_t grp_type);

// ---- Basic programme fields -------------------------------------------

ZEL_RDS_EXPORT void zel_rds_confirm(zel_rds_ctrl *cb, uint8_t event, void *value);
ZEL_RDS_EXPORT void zel_rds_read_pi_code(zel_rds_ctrl *cb, const uint8_t *group,
                                         uint8_t version);
ZEL_RDS_EXPORT void zel_rds_read_pty(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_tp_ta(zel_rds_ctrl *cb, const uint8_t *group,
                                       uint8_t grp_type);
ZEL_RDS_EXPORT void zel_rds_read_di_ms(zel_rds_ctrl *cb, const uint8_t *group);

// ---- Programme service name, PTY name, code tables --------------------

ZEL_RDS_EXPORT void zel_rds_read_ps(zel_rds_ctrl *cb, const uint8_t *group,
                                    uint8_t grp_type);
ZEL_RDS_EXPORT void zel_rds_read_ptyn(zel_rds_ctrl *cb, const uint8_t *group);
// Returns the designated table 0..2 (after raising event 16), or
// ZEL_RDS_NO_CODE_TABLE when the pair designates none.
#define ZEL_RDS_NO_CODE_TABLE ZEL_RDS_CODE_TABLES
ZEL_RDS_EXPORT uint8_t zel_rds_chk_code_table(zel_rds_ctrl *cb, const uint8_t *pair);

// ---- RadioText ----------------------------------------------------------

ZEL_RDS_EXPORT void zel_rds_read_rt(zel_rds_ctrl *cb, const uint8_t *group,
                                    uint8_t grp_type);
ZEL_RDS_EXPORT uint8_t zel_rds_cmp_blk_quality(const uint8_t *block, zel_rds_ctrl *cb,
                                               uint8_t index, uint8_t type);

// ---- Alternative frequencies -------------------------------------------

typedef void (*zel_rds_af_action)(zel_rds_af_list *list, const uint8_t *codes);
// Indexed by method: 0 none, 1 method A, 2 method B.
ZEL_RDS_EXPORT extern const zel_rds_af_action zel_rds_decode_af_act[3];

ZEL_RDS_EXPORT void zel_rds_read_af(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_deduce_method(zel_rds_af_list *list, uint8_t code1,
                                          uint8_t code2);
ZEL_RDS_EXPORT uint8_t zel_rds_proc_sample(zel_rds_af_list *list, uint8_t code1,
                                           uint8_t code2);
ZEL_RDS_EXPORT void zel_rds_decode_af_a(zel_rds_af_list *list, const uint8_t *codes);
ZEL_RDS_EXPORT void zel_rds_decode_af_b(zel_rds_af_list *list, const uint8_t *codes);
ZEL_RDS_EXPORT void zel_rds_af_add_freq(zel_rds_af_list *list, uint8_t code,
                                        uint8_t lfmf);
ZEL_RDS_EXPORT uint16_t zel_rds_af_code_to_freq(uint8_t code, uint8_t lfmf,
                                                uint8_t *band);
ZEL_RDS_EXPORT uint8_t zel_rds_af_code_invalid(uint8_t code);
// The reporting step of a list, in two halves so that the caller raises its
// own event in between: 1 when the list is due (complete and not reported
// yet, or marked due); after a due list, raised or not, mark it reported.
ZEL_RDS_EXPORT uint8_t zel_rds_af_report_due(const zel_rds_af_list *list);
ZEL_RDS_EXPORT void zel_rds_af_mark_reported(zel_rds_af_list *list);
// Before a list is reported: its counts kept within its arrays, whatever a
// host wrote into the control block (the decoder itself never exceeds them).
ZEL_RDS_EXPORT void zel_rds_af_bound(zel_rds_af_list *list);

// ---- Clock time, programme item number, slow labelling ----------------

ZEL_RDS_EXPORT void zel_rds_read_ct(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_pin(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_slc(zel_rds_ctrl *cb, const uint8_t *group);

// ---- Enhanced other networks -------------------------------------------

// blk_c points at the block record of block C: status, MSB, LSB.
typedef void (*zel_rds_eon_handler)(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                    const uint8_t *blk_c);
// Indexed by the 14A variant code; null = nothing to do.
ZEL_RDS_EXPORT extern const zel_rds_eon_handler zel_rds_eon_action[ZEL_RDS_EON_VARIANTS];

ZEL_RDS_EXPORT void zel_rds_read_eon(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_eon_ta(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_eon_ps(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                   const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_af_a(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                     const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_mapped_freq(zel_rds_ctrl *cb, uint8_t variant,
                                            uint16_t pi_on, const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_link(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                     const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_pty_ta(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                       const uint8_t *blk_c);
ZEL_RDS_EXPORT void zel_rds_eon_pin(zel_rds_ctrl *cb, uint8_t variant, uint16_t pi_on,
                                    const uint8_t *blk_c);

// ---- Open data applications --------------------------------------------

ZEL_RDS_EXPORT void zel_rds_read_oda_aid(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_read_oda(zel_rds_ctrl *cb, const uint8_t *group,
                                     uint8_t grp_type, uint16_t aid);
ZEL_RDS_EXPORT void zel_rds_read_seg_data(const uint8_t *group, zel_rds_seg_data *out);
ZEL_RDS_EXPORT void zel_rds_read_rtplus(zel_rds_ctrl *cb, const uint8_t *group);
ZEL_RDS_EXPORT void zel_rds_rtp_add_newtag(zel_rds_rtp *rtp, uint8_t content_type,
                                           uint8_t start, uint8_t length, uint8_t ch);
ZEL_RDS_EXPORT void zel_rds_read_tdc(zel_rds_ctrl *cb, const uint8_t *group,
                                     uint8_t version);
ZEL_RDS_EXPORT void zel_rds_read_ews(zel_rds_ctrl *cb, const uint8_t *group);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // ZEL_RDS_DECODER_H
