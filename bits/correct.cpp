// Burst-error correction of one block (IEC 62106, Annex B): the (26,16)
// code is a shortened cyclic code whose syndromes tell apart every burst of
// up to 5 bits, so one lookup by syndrome gives the burst, if there is one.
#include "bit_layer.h"

namespace zel_bits {
namespace {

constexpr unsigned kMaxBurst = 5;

// A table entry: burst pattern (lowest bit set) in bits 4..0, its lowest
// position in the block in bits 9..5, its length in bits 12..10; 0 where the
// syndrome belongs to no burst of up to 5 bits.
constexpr uint16_t entry_pattern(uint16_t e) { return e & 0x1Fu; }
constexpr unsigned entry_pos(uint16_t e) { return (e >> 5) & 0x1Fu; }
constexpr unsigned entry_len(uint16_t e) { return (e >> 10) & 0x7u; }

constexpr uint16_t remainder(uint32_t block) {
  uint16_t r = 0;
  for (int b = ZEL_RDS_BLOCK_BITS - 1; b >= 0; --b) {
    r = static_cast<uint16_t>(times_x(r) ^ ((block >> b) & 1u));
  }
  return r;
}

struct BurstTable {
  uint16_t entry[1u << kCheckBits];
  bool clash;  // two bursts with one syndrome: the code could not tell them apart
};

constexpr BurstTable make_burst_table() {
  BurstTable t{};
  for (unsigned len = 1; len <= kMaxBurst; ++len) {
    // Bursts of this length: first and last bit set, any bits between.
    const unsigned inner = len > 2 ? 1u << (len - 2) : 1u;
    for (unsigned mid = 0; mid < inner; ++mid) {
      const unsigned pattern = len == 1 ? 1u : (1u | (mid << 1) | (1u << (len - 1)));
      for (unsigned pos = 0; pos + len <= ZEL_RDS_BLOCK_BITS; ++pos) {
        const uint16_t s = remainder(uint32_t{pattern} << pos);
        if (t.entry[s] != 0 || s == 0) t.clash = true;
        t.entry[s] = static_cast<uint16_t>(pattern | (pos << 5) | (len << 10));
      }
    }
  }
  return t;
}

constexpr BurstTable kBursts = make_burst_table();
static_assert(!kBursts.clash, "every burst of up to 5 bits has a syndrome of its own");

// Longest burst corrected and the error level of each burst length, by
// correction setting.
constexpr uint8_t kMaxLen[3] = {0, 2, 5};
constexpr uint8_t kLevelOfLen[kMaxBurst + 1] = {0, 1, 1, 2, 2, 2};

}  // namespace
}  // namespace zel_bits

using namespace zel_bits;

extern "C" {

ZEL_RDS_EXPORT uint8_t zel_rds_correct(uint32_t block, uint16_t offset, uint8_t correction,
                                       uint16_t *info) {
  block &= kBlockMask;
  const uint16_t diff = static_cast<uint16_t>((zel_rds_syndrome(block) ^ offset) & kCheckMask);
  const uint16_t e = kBursts.entry[diff];
  const unsigned max_len = correction < 3 ? kMaxLen[correction] : kMaxLen[ZEL_RDS_CORRECT_DEFAULT];
  const unsigned len = entry_len(e);
  *info = static_cast<uint16_t>(block_info(block));
  if (len == 0) return diff == 0 ? 0 : 3;
  if (len > max_len) return 3;
  *info = static_cast<uint16_t>(block_info(block ^ (uint32_t{entry_pattern(e)} << entry_pos(e))));
  return kLevelOfLen[len];
}

}  // extern "C"
