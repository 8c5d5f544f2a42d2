// Programme service name (groups 0A, 0B): eight characters sent two at a
// time in block D, in four segments, reported once all four are in.
#include <cstring>

#include "fields.h"
#include "decoder.h"

namespace {

constexpr uint8_t kPsComplete = 0xFF;  // all four segments received

unsigned ps_segment(const uint8_t *group) {
  return zel_rds_b_ps_segment(zel::dec::lsb_of(group, zel::dec::kBlockB));
}

// Segment s holds characters 2s and 2s+1 and owns bits 2s and 2s+1.
uint8_t segment_bits(unsigned seg) { return static_cast<uint8_t>(0x3u << (2u * seg)); }

}  // namespace

extern "C" {

void zel_rds_reset_ps(zel_rds_ctrl *cb) {
  std::memset(cb->ps_text, ' ', ZEL_RDS_PS_LEN);
  cb->ps_text[ZEL_RDS_PS_LEN] = 0;
  cb->ps_mask = 0;
  cb->ps_grp = 0;
}

void zel_rds_read_ps(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD), 1)) return;
  const unsigned seg = ps_segment(group);
  const uint8_t *pair =
      group + zel::dec::kBlockD + 1;  // block D: MSB, LSB in order of transmission
  if (seg == 0 && zel_rds_chk_code_table(cb, pair) != ZEL_RDS_NO_CODE_TABLE) return;

  uint8_t *place = cb->ps_text + 2u * seg;
  if (cb->ps_mask == kPsComplete || grp_type != cb->ps_grp) {
    // A complete name repeated changes nothing; anything else, including
    // the same name in the other group version, starts a new one.
    if (grp_type == cb->ps_grp && std::memcmp(place, pair, 2) == 0) return;
    std::memset(cb->ps_text, 0, sizeof cb->ps_text);
    cb->ps_grp = grp_type;
    cb->ps_mask = 0;
  }
  // While a name is being assembled a segment received again overwrites
  // its pair unchecked.
  std::memcpy(place, pair, 2);
  cb->ps_mask = static_cast<uint8_t>(cb->ps_mask | segment_bits(seg));
  if (cb->ps_mask != kPsComplete) return;
  cb->ps_text[ZEL_RDS_PS_LEN] = 0;  // whatever a host wrote there
  zel_rds_name_evt evt{cb->ps_text};
  zel_rds_raise(cb, ZEL_RDS_EVT_PS, &evt);
}

}  // extern "C"
