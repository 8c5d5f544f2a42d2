// Burst-error correction of one block (IEC 62106, Annex B). The (26,16)
// code is a shortened cyclic code: the syndrome of a burst B at position p is
// B * x^p mod g(x), so multiplying the syndrome by x^-1 until it is a short
// polynomial with its lowest bit set finds B and p ("error trapping", what a
// receiver chip does with its shift register as the block goes by). At most
// 26 steps of a shift and an exclusive or, and only for a block received
// with errors; no table of syndromes.
#include "bit_layer.h"

namespace zel::bits {
namespace {

constexpr unsigned kMaxBurst = 5;

// Multiplies a remainder by x^-1 modulo g(x) (g(0) = 1, so x is invertible).
constexpr uint16_t times_inverse_x(uint16_t r) {
  return static_cast<uint16_t>((r & 1u) != 0 ? (r ^ kGenerator) >> 1 : r >> 1);
}

// Length of a burst pattern of up to 5 bits (its highest set bit).
constexpr uint8_t kBurstLength[1u << kMaxBurst] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                                   5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

struct Burst {
  uint16_t pattern;  // lowest bit set; 0: no burst of up to 5 bits fits
  uint8_t pos;       // its lowest bit's place in the block
  uint8_t len;
};

// The burst of up to 5 bits inside the block whose syndrome is diff (not 0).
constexpr Burst trap(uint16_t diff) {
  uint16_t t = diff;
  for (uint8_t pos = 0; pos < ZEL_RDS_BLOCK_BITS; ++pos) {
    if (t < (1u << kMaxBurst) && (t & 1u) != 0) {
      const uint8_t len = kBurstLength[t];
      if (pos + len > ZEL_RDS_BLOCK_BITS) break;  // reaches past the block
      return {t, pos, len};
    }
    t = times_inverse_x(t);
  }
  return {0, 0, 0};
}

// Checked while compiling: every burst of up to 5 bits inside a block is
// trapped as itself, and so each is told apart from every other.
constexpr uint16_t remainder(uint32_t block) {
  uint16_t r = 0;
  for (int b = ZEL_RDS_BLOCK_BITS - 1; b >= 0; --b)
    r = static_cast<uint16_t>(times_x(r) ^ ((block >> b) & 1u));
  return r;
}
constexpr bool every_burst_trapped() {
  for (unsigned pattern = 1; pattern < (1u << kMaxBurst); pattern += 2) {
    for (unsigned pos = 0; pos + kBurstLength[pattern] <= ZEL_RDS_BLOCK_BITS; ++pos) {
      const Burst b = trap(remainder(uint32_t{pattern} << pos));
      if (b.pattern != pattern || b.pos != pos) return false;
    }
  }
  return true;
}
static_assert(every_burst_trapped(), "the code tells apart every burst of up to 5 bits");

// Longest burst corrected by setting, and the error level of each length.
constexpr uint8_t kMaxLen[3] = {0, 2, 5};
constexpr uint8_t kLevelOfLen[kMaxBurst + 1] = {0, 1, 1, 2, 2, 2};

}  // namespace
}  // namespace zel::bits

using namespace zel::bits;

extern "C" {

ZEL_RDS_EXPORT uint8_t zel_rds_correct(uint32_t block, uint16_t offset, uint8_t correction,
                                       uint16_t *info) {
  block &= kBlockMask;
  *info = static_cast<uint16_t>(block_info(block));
  const uint16_t diff = static_cast<uint16_t>((zel_rds_syndrome(block) ^ offset) & kCheckMask);
  if (diff == 0) return 0;
  const unsigned max_len =
      correction <= ZEL_RDS_CORRECT_5 ? kMaxLen[correction] : kMaxLen[ZEL_RDS_CORRECT_DEFAULT];
  if (max_len == 0) return 3;
  const Burst b = trap(diff);
  if (b.len == 0 || b.len > max_len) return 3;
  *info = static_cast<uint16_t>(block_info(block ^ (uint32_t{b.pattern} << b.pos)));
  return kLevelOfLen[b.len];
}

}  // extern "C"
