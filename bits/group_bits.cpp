// One encoder group to its 104 transmitted bits.
#include <cstring>

#include "bit_layer.h"

using namespace zel_bits;

extern "C" {

ZEL_RDS_EXPORT void ZEL_RdsGroupToBits(const uint8_t *group, uint8_t *out) {
  std::memset(out, 0, ZEL_RDS_GROUP_PACKED_BYTES);
  const uint16_t block_b = static_cast<uint16_t>((group[2] << 8) | group[3]);
  unsigned pos = 0;  // next bit of out, counted from the first byte's MSB
  for (unsigned i = 0; i < 4; ++i) {
    const uint16_t info = static_cast<uint16_t>((group[2 * i] << 8) | group[2 * i + 1]);
    const uint16_t offset = (i == 2 && block_b_version_b(block_b)) ? kPlaceCp.offset : kPlaces[i].offset;
    const uint32_t block = (uint32_t{info} << kCheckBits) | zel_rds_checkword(info, offset);
    for (int b = ZEL_RDS_BLOCK_BITS - 1; b >= 0; --b, ++pos) {
      out[pos >> 3] = static_cast<uint8_t>(out[pos >> 3] | (((block >> b) & 1u) << (7u - (pos & 7u))));
    }
  }
}

}  // extern "C"
