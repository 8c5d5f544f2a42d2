// Encoder entry points. Not yet implemented.
#include <cstring>

#include "zel_rds.h"

zel_rdse_ctrl zel_rdse_cb;

extern "C" {

void ZEL_RdsEncEnable(const zel_rdse_enable *) { std::memset(&zel_rdse_cb, 0, sizeof zel_rdse_cb); }
void ZEL_RdsEncDisable(void) { std::memset(&zel_rdse_cb, 0, sizeof zel_rdse_cb); }
void ZEL_RdsEncSetFeatMask(uint32_t) {}
uint8_t ZEL_RdsEncSetValue(uint32_t, const void *) { return ZEL_RDSE_UNKNOWN; }
uint8_t ZEL_RdsEncode(uint8_t *, uint8_t *, uint8_t) { return ZEL_RDSE_DISABLED; }
void zel_rdse_add_blk_tag(uint8_t *out, uint8_t blk) { *out = static_cast<uint8_t>(blk << 4); }

}  // extern "C"
