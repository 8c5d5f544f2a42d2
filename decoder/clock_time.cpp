// Clock time (group 4A). Not yet decoded.
#include "decoder.h"

extern "C" {

void zel_rds_read_ct(zel_rds_ctrl *, const uint8_t *) {}

}  // extern "C"
