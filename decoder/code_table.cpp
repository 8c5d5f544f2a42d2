// Code-table designators. Not yet decoded.
#include "decoder.h"

extern "C" {

uint8_t zel_rds_chk_code_table(zel_rds_ctrl *, const uint8_t *) { return 3; }

}  // extern "C"
