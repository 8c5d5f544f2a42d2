// Programme type name (group 10A): eight characters sent four at a time in
// blocks C and D, in two segments, reported once all four pairs are in.
#include <cstring>

#include "fields.h"
#include "decoder.h"

namespace {

constexpr uint8_t kPtynComplete = 0xFF;  // all four pairs received

// Block B, group 10A: GGGG V T PPPPP AB 0 0 0 C0. The A/B flag is not used:
// a changed pair replaces its characters whatever the flag says.
unsigned ptyn_segment(const uint8_t *group) {
  return zel::dec::get_bits<1>(zel::dec::lsb_of(group, zel::dec::kBlockB), 0);
}

// Takes one pair: `place` is its first character (0, 2, 4 or 6).
void take_pair(zel_rds_ctrl *cb, const uint8_t *pair, unsigned place, bool offer_designator) {
  if (offer_designator && zel_rds_chk_code_table(cb, pair) != ZEL_RDS_NO_CODE_TABLE) return;
  // An unchanged pair is skipped in every state, so a complete name sent
  // again stays held and is not reported again.
  if (std::memcmp(cb->ptyn_text + place, pair, 2) == 0) return;
  if (cb->ptyn_mask == kPtynComplete) {
    cb->ptyn_mask = 0;
    std::memset(cb->ptyn_text, 0, sizeof cb->ptyn_text);
  }
  std::memcpy(cb->ptyn_text + place, pair, 2);
  cb->ptyn_mask = static_cast<uint8_t>(cb->ptyn_mask | (0x3u << place));
  if (cb->ptyn_mask != kPtynComplete) return;
  cb->ptyn_text[ZEL_RDS_PS_LEN] = 0;  // whatever a host wrote there
  zel_rds_name_evt evt{cb->ptyn_text};
  zel_rds_raise(cb, ZEL_RDS_EVT_PTYN, &evt);
}

}  // namespace

extern "C" {

void zel_rds_reset_ptyn(zel_rds_ctrl *cb) {
  cb->ptyn_mask = 0;
  std::memset(cb->ptyn_text, 0, sizeof cb->ptyn_text);
}

void zel_rds_read_ptyn(zel_rds_ctrl *cb, const uint8_t *group) {
  const unsigned seg = ptyn_segment(group);
  // Segment 0 may open with a designator in either of its pairs.
  const bool first = seg == 0;
  if (zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC), 1)) {
    take_pair(cb, group + zel::dec::kBlockC + 1, 4u * seg, first);
  }
  if (zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD), 1)) {
    take_pair(cb, group + zel::dec::kBlockD + 1, 4u * seg + 2u, first);
  }
}

}  // extern "C"
