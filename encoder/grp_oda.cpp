// Group 3A: announcement of the RadioText Plus application, carried in 11A.
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::put_bits;
using zel::enc::put_block;

namespace {

constexpr uint16_t kAidRtPlus = ZEL_RDS_AID_RTPLUS;
// The application group type of the tags: 11A.
constexpr unsigned kRtPlusGroup = 11;
constexpr unsigned kRtPlusVersion = 0;  // A

}  // namespace

extern "C" {

// Block B, group 3A: ... GGGG V (application group number and version).
void zel_rdse_bits_oda(uint8_t *, zel_rdse_ctrl *cb) {
  cb->blk_b_bits =
      static_cast<uint8_t>(put_bits<4>(kRtPlusGroup, 1) | put_bits<1>(kRtPlusVersion, 0));
}

// Block C, the application's message bits: RT+ sends none.
void zel_rdse_blk_zero(uint8_t *out, zel_rdse_ctrl *) { put_block(out, 0); }

// Block D: the AID. One group is the whole announcement.
void zel_rdse_blk_aid(uint8_t *out, zel_rdse_ctrl *cb) {
  put_block(out, kAidRtPlus);
  zel_rdse_upd_feat_mask(cb, 0);
}

}  // extern "C"
