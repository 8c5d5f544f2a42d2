// Transparent data channels (groups 5A and 5B, event 13; IEC 62106): raw
// bytes of one of 32 channels, for groups that no application claims.
#include <cstring>

#include "fields.h"
#include "decoder.h"

namespace {

// Block D carries data in both versions and must be exact; the third block
// may be labelled C or C' by the receiver, and a little noise is tolerated.
constexpr uint8_t kDataMaxError = 0;
constexpr uint8_t kThirdMaxError = 2;
constexpr uint8_t kVersionB = 0xB;
constexpr uint8_t kBytesA = 4;  // blocks C and D
constexpr uint8_t kBytesB = 2;  // block D only: C' repeats the PI

bool third_block_ok(const uint8_t *group) {
  const uint8_t st = zel::dec::status_of(group, zel::dec::kBlockC);
  return zel::dec::block_ok(ZEL_RDS_BLK_CP, st, kThirdMaxError) ||
         zel::dec::block_ok(ZEL_RDS_BLK_C, st, kThirdMaxError);
}

}  // namespace

extern "C" {

//   Block B: GGGG V T PPPPP CCCCC       channel number
//   5A: block C and block D are data    5B: block D is data
void zel_rds_read_tdc(zel_rds_ctrl *cb, const uint8_t *group, uint8_t version) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD),
                          kDataMaxError) ||
      !third_block_ok(group)) {
    return;
  }
  zel_rds_tdc_evt evt;
  std::memset(&evt, 0, sizeof evt);
  evt.chan =
      static_cast<uint8_t>(zel::dec::get_bits<5>(zel::dec::lsb_of(group, zel::dec::kBlockB), 0));
  uint8_t *out = evt.data;
  if (version != kVersionB) {
    *out++ = zel::dec::msb_of(group, zel::dec::kBlockC);
    *out++ = zel::dec::lsb_of(group, zel::dec::kBlockC);
  }
  *out++ = zel::dec::msb_of(group, zel::dec::kBlockD);
  *out = zel::dec::lsb_of(group, zel::dec::kBlockD);
  evt.len = version != kVersionB ? kBytesA : kBytesB;
  zel_rds_raise(cb, ZEL_RDS_EVT_TDC, &evt);
}

}  // extern "C"
