// Emergency warning (group 9A). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_ews(zel_rds_ctrl *, const uint8_t *) {}

}  // extern "C"
