// Programme item number (groups 1A, 1B). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_pin(zel_rds_ctrl *, const uint8_t *) {}

}  // extern "C"
