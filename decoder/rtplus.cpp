// RadioText Plus (AID 0x4BD7). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_rtplus(zel_rds_ctrl *, const uint8_t *) {}
void zel_rds_rtp_add_newtag(zel_rds_rtp *, uint8_t, uint8_t, uint8_t, uint8_t) {}

}  // extern "C"
