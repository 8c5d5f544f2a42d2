// Decoder control block, registration and event delivery.
#include <cstring>

#include "decoder.h"

zel_rds_ctrl zel_rds_cb;

namespace {

// Clears every byte of the block except the re-entry guard, which belongs to
// the call in progress, not to the decoded state (Register and Reset).
void clear_block(zel_rds_ctrl *cb) {
  const uint8_t busy = cb->busy;
  std::memset(cb, 0, sizeof *cb);
  cb->busy = busy;
}

}  // namespace

extern "C" {

// clang-format off
const zel_rds_reset_fn zel_rds_reset_act[ZEL_RDS_RESETS] = {
  zel_rds_reset_framing, zel_rds_reset_code_table, zel_rds_reset_basic, zel_rds_reset_pin,
  zel_rds_reset_ct,      zel_rds_reset_rt,         zel_rds_reset_ptyn,  zel_rds_reset_ps,
  zel_rds_reset_af,      zel_rds_reset_oda,        zel_rds_reset_eon,   zel_rds_reset_rtplus,
};
// clang-format on

uint32_t ZEL_RdsVersion(void) {
  return (uint32_t{ZEL_RDS_VERSION_MAJOR} << 16) | (uint32_t{ZEL_RDS_VERSION_MINOR} << 8) |
         uint32_t{ZEL_RDS_VERSION_PATCH};
}

uint8_t zel_rds_evt_enabled(const zel_rds_ctrl *cb, uint8_t event) {
  // Events 1..15 use bit event-1, events 17..19 bit event-2; 0 and 16 have none.
  if (event == ZEL_RDS_EVT_REGISTER || event == ZEL_RDS_EVT_CODE_TABLE) return 1;
  if (event >= ZEL_RDS_EVT_COUNT) return 0;
  const unsigned bit = event < ZEL_RDS_EVT_CODE_TABLE ? event - 1u : event - 2u;
  return (cb->evt_mask >> bit) & 1u;
}

void zel_rds_raise(zel_rds_ctrl *cb, uint8_t event, void *payload) {
  if (cb->p_cback == nullptr || !zel_rds_evt_enabled(cb, event)) return;
  // A callback that re-initialises the decoder clears the guard; the decode
  // that raised the event is still in progress once the callback returns.
  const uint8_t busy = cb->busy;
  cb->p_cback(event, payload, cb->app_id);
  cb->busy = busy;
}

// The guard is cleared too: Init is the host's way back after a callback
// that never returned (a longjmp or an exception through ZEL_FmRDSDecode).
// Called from a callback, it clears the decoded state and the decode in
// progress goes on with the rest of its buffer.
void ZEL_FmRDSInitDecoder(void) { std::memset(&zel_rds_cb, 0, sizeof zel_rds_cb); }

uint8_t ZEL_FmRDSRegister(uint8_t pty_names, uint32_t evt_mask, zel_rds_cback p_cback,
                          uint8_t app_id) {
  zel_rds_ctrl *cb = &zel_rds_cb;
  if (p_cback == nullptr) return ZEL_RDS_REFUSED;
  uint8_t status = ZEL_RDS_REFUSED;
  if (cb->app_id == 0 || cb->app_id == app_id) {
    clear_block(cb);
    // The name table has two sets only: any nonzero choice selects RBDS.
    cb->pty_names = pty_names != 0 ? 1 : 0;
    cb->app_id = app_id;
    cb->p_cback = p_cback;
    cb->evt_mask = evt_mask;
    status = ZEL_RDS_OK;
  }
  p_cback(ZEL_RDS_EVT_REGISTER, &status, app_id);
  return status;
}

uint8_t ZEL_FmRDSResetDecoder(uint8_t app_id) {
  zel_rds_ctrl *cb = &zel_rds_cb;
  if (app_id != cb->app_id || cb->suspended != 0 || cb->busy != 0) return ZEL_RDS_CALL_REFUSED;
  const uint32_t evt_mask = cb->evt_mask;
  const zel_rds_cback p_cback = cb->p_cback;
  const uint8_t pty_names = cb->pty_names;
  clear_block(cb);  // padding included
  cb->evt_mask = evt_mask;
  cb->p_cback = p_cback;
  cb->app_id = app_id;
  cb->pty_names = pty_names;
  for (const zel_rds_reset_fn reset : zel_rds_reset_act) reset(cb);
  return ZEL_RDS_OK;
}

}  // extern "C"
