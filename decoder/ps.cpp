// Programme service name (groups 0A, 0B). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_ps(zel_rds_ctrl *, const uint8_t *, uint8_t) {}

}  // extern "C"
