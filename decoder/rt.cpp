// RadioText (groups 2A, 2B). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_rt(zel_rds_ctrl *, const uint8_t *, uint8_t) {}
uint8_t zel_rds_cmp_blk_quality(const uint8_t *, zel_rds_ctrl *, uint8_t, uint8_t) { return 0; }

}  // extern "C"
