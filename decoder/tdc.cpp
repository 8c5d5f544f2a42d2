// Transparent data channels (groups 5A, 5B). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_tdc(zel_rds_ctrl *, const uint8_t *, uint8_t) {}

}  // extern "C"
