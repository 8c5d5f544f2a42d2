// Emergency warning system (group 9A, event 14; IEC 62106):
// the format is national, so the 37 bits are handed over as received.
#include "decoder.h"

extern "C" {

// No block is tested: the application judges its own data.
void zel_rds_read_ews(zel_rds_ctrl *cb, const uint8_t *group) {
  zel_rds_seg_data evt{};
  zel_rds_read_seg_data(group, &evt);
  zel_rds_raise(cb, ZEL_RDS_EVT_EWS, &evt);
}

}  // extern "C"
