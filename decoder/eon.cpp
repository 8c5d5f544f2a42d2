// Enhanced other networks (groups 14A, 14B). Not yet decoded.
#include "decoder.h"

extern "C" {

const zel_rds_eon_handler zel_rds_eon_action[16] = {};
void zel_rds_read_eon(zel_rds_ctrl *, const uint8_t *) {}
void zel_rds_read_eon_ta(zel_rds_ctrl *, const uint8_t *) {}

}  // extern "C"
