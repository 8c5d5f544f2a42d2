// Programme type name (group 10A). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_ptyn(zel_rds_ctrl *, const uint8_t *) {}

}  // extern "C"
