// Checkwords and syndromes of the (26,16) block code (IEC 62106, Annex B).
#include <cstddef>

#include "bit_layer.h"

namespace zel::bits {

const Place kPlaces[4] = {{ZEL_RDS_OFFSET_A, ZEL_RDS_BLK_A},
                          {ZEL_RDS_OFFSET_B, ZEL_RDS_BLK_B},
                          {ZEL_RDS_OFFSET_C, ZEL_RDS_BLK_C},
                          {ZEL_RDS_OFFSET_D, ZEL_RDS_BLK_D}};

namespace {

// The remainder of (n * x^(10 + 4 * nibble)) by g(x) for each 4-bit value n
// of each nibble of the information word: four lookups make a checkword, and
// the 128 bytes suit a microcontroller's flash.
struct NibbleTables {
  uint16_t rem[4][16];
};

constexpr NibbleTables make_nibble_tables() {
  NibbleTables t{};
  for (unsigned nib = 0; nib < 4; ++nib) {
    for (unsigned n = 0; n < 16; ++n) {
      uint16_t r = 0;
      // Horner's rule over the bits of n, most significant first.
      for (int b = 3; b >= 0; --b) {
        r = times_x(r);
        if (((n >> b) & 1u) != 0) r = static_cast<uint16_t>(r ^ 1u);
      }
      for (unsigned k = 0; k < kCheckBits + 4 * nib; ++k) r = times_x(r);
      t.rem[nib][n] = r;
    }
  }
  return t;
}

constexpr NibbleTables kNibble = make_nibble_tables();

}  // namespace

}  // namespace zel::bits

using namespace zel::bits;

extern "C" {

ZEL_RDS_EXPORT uint16_t zel_rds_checkword(uint16_t info, uint16_t offset) {
  const uint16_t r =
      static_cast<uint16_t>(kNibble.rem[0][info & 0xFu] ^ kNibble.rem[1][(info >> 4) & 0xFu] ^
                            kNibble.rem[2][(info >> 8) & 0xFu] ^ kNibble.rem[3][info >> 12]);
  return static_cast<uint16_t>((r ^ offset) & kCheckMask);
}

ZEL_RDS_EXPORT uint16_t zel_rds_syndrome(uint32_t block) {
  const uint16_t info = static_cast<uint16_t>(block_info(block));
  return static_cast<uint16_t>(zel_rds_checkword(info, 0) ^ (block & kCheckMask));
}

}  // extern "C"
