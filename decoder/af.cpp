// Alternative frequencies (group 0A). Not yet decoded.
#include "decoder.h"

extern "C" {

const zel_rds_af_action zel_rds_decode_af_act[3] = {nullptr, nullptr, nullptr};
void zel_rds_read_af(zel_rds_ctrl *, const uint8_t *) {}

}  // extern "C"
