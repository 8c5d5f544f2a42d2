// Slow labelling codes (group 1A). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_slc(zel_rds_ctrl *, const uint8_t *) {}

}  // extern "C"
