// The group builder: blocks A..D of one group from its writer table, the
// writers every group shares (PI, block B), and the designator table.
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::put_block;

namespace {

constexpr zel_rdse_grp_ops kGroup0 = {zel_rdse_bits_ps, zel_rdse_blk_af, zel_rdse_blk_ps};
constexpr zel_rdse_grp_ops kGroup2 = {zel_rdse_bits_rt, zel_rdse_blk_rt, zel_rdse_blk_rt};
constexpr zel_rdse_grp_ops kGroup3 = {zel_rdse_bits_oda, zel_rdse_blk_zero, zel_rdse_blk_aid};
constexpr zel_rdse_grp_ops kGroup4 = {zel_rdse_bits_ct, zel_rdse_blk_ct_c, zel_rdse_blk_ct_d};
constexpr zel_rdse_grp_ops kGroup10 = {zel_rdse_bits_ptyn, zel_rdse_blk_ptyn, zel_rdse_blk_ptyn};
constexpr zel_rdse_grp_ops kGroup11 = {zel_rdse_bits_rtp, zel_rdse_blk_rtp_c, zel_rdse_blk_rtp_d};

constexpr unsigned kBlockBytes = 2;
constexpr unsigned kGroupBlocks = 4;
constexpr unsigned kBlockA = 0;
constexpr unsigned kBlockB = 1;
constexpr unsigned kBlockC = 2;
constexpr unsigned kBlockD = 3;

bool is_version_b(uint8_t grp_code) { return zel_rds_group_type_of_sched(grp_code).version_b != 0; }

}  // namespace

extern "C" {

// Indexed by group number (bits 7..4 of grp_code); null = no writers.
const zel_rdse_grp_ops *const zel_rdse_grp_tab[16] = {
    &kGroup0, nullptr, &kGroup2,  &kGroup3,  &kGroup4, nullptr, nullptr, nullptr,
    nullptr,  nullptr, &kGroup10, &kGroup11, nullptr,  nullptr, nullptr, nullptr,
};

// Tables G0, G1 and G2; index 3 repeats the default table.
const uint16_t zel_rdse_code_tab[4] = {ZEL_RDS_DESIGNATOR_G0, ZEL_RDS_DESIGNATOR_G1,
                                       ZEL_RDS_DESIGNATOR_G2, ZEL_RDS_DESIGNATOR_G0};

void zel_rdse_blk_pi(uint8_t *out, zel_rdse_ctrl *cb) { put_block(out, cb->pi); }

// Block B: group type, TP, PTY and the five bits of the group's own.
void zel_rdse_blk_b(uint8_t *out, zel_rdse_ctrl *cb, uint8_t grp_code) {
  put_block(out,
            zel_rds_b_make(zel_rds_group_type_of_sched(grp_code), cb->tp, cb->pty, cb->blk_b_bits));
  cb->blk_b_bits = 0;
}

uint8_t zel_rdse_build_grp(zel_rdse_ctrl *cb, uint8_t **out, uint16_t *remaining,
                           uint8_t grp_code) {
  static_assert(sizeof zel_rdse_grp_tab / sizeof zel_rdse_grp_tab[0] == 16,
                "one entry per group number");
  const zel_rdse_grp_ops *ops = zel_rdse_grp_tab[zel_rds_group_type_of_sched(grp_code).number];
  if (ops == nullptr) return ZEL_RDSE_UNKNOWN;
  ops->bits(*out, cb);
  // Version B groups repeat the PI code in block C.
  const zel_rdse_blk_fn blk_c = is_version_b(grp_code) ? zel_rdse_blk_pi : ops->blk_c;
  // The blocks that fit, in order: all four but at the end of a short buffer.
  const unsigned room = *remaining / kBlockBytes;
  const unsigned blocks = room < kGroupBlocks ? room : kGroupBlocks;
  uint8_t *p = *out;
  if (blocks > kBlockA) zel_rdse_blk_pi(p + kBlockA * kBlockBytes, cb);
  if (blocks > kBlockB) zel_rdse_blk_b(p + kBlockB * kBlockBytes, cb, grp_code);
  if (blocks > kBlockC) blk_c(p + kBlockC * kBlockBytes, cb);
  if (blocks > kBlockD) ops->blk_d(p + kBlockD * kBlockBytes, cb);
  *out = p + blocks * kBlockBytes;
  *remaining = static_cast<uint16_t>(*remaining - blocks * kBlockBytes);
  return ZEL_RDSE_OK;
}

void zel_rdse_add_blk_tag(uint8_t *out, uint8_t blk) {
  if (out == nullptr) return;
  // The status byte of a decoder block record: identity in bits 7..4,
  // error level 0.
  *out = static_cast<uint8_t>(blk << 4);
}

}  // extern "C"
