// One encoder group to its 104 transmitted bits.
#include "bit_layer.h"

using namespace zel::bits;

extern "C" {

ZEL_RDS_EXPORT void ZEL_RdsGroupToBits(const uint8_t *group, uint8_t *out) {
  const uint16_t block_b = zel_rds_block_at(group + ZEL_RDS_OUT_B);
  // Bits go out through a 32-bit accumulator, half a block (13 bits) at a
  // time, so that at most 20 bits are pending.
  constexpr unsigned kHalf = ZEL_RDS_BLOCK_BITS / 2;
  uint32_t acc = 0;
  unsigned pending = 0;
  unsigned k = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const uint16_t info = zel_rds_block_at(group + ZEL_RDS_BLOCK_BYTES * i);
    const uint16_t offset =
        (i == 2 && block_b_version_b(block_b)) ? kPlaceCp.offset : kPlaces[i].offset;
    const uint32_t block = (uint32_t{info} << kCheckBits) | zel_rds_checkword(info, offset);
    for (unsigned half = 0; half < 2; ++half) {
      acc = (acc << kHalf) | ((block >> (kHalf * (1 - half))) & ((1u << kHalf) - 1u));
      pending += kHalf;
      for (; pending >= 8; pending -= 8) out[k++] = static_cast<uint8_t>(acc >> (pending - 8));
    }
  }
}

}  // extern "C"
