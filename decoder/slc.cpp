// Slow labelling codes (block C of group 1A, event 15; IEC 62106): one
// variant per group, reported on every good group; nothing is kept.
#include "fields.h"
#include "decoder.h"

namespace {

// Slow labels repeat for minutes; a block one level worse than the other
// readers of group 1A accept is still worth reporting.
constexpr uint8_t kSlcMaxError = 2;
// Variant 0 carries the paging code and the extended country code.
constexpr uint8_t kVariantPagingEcc = 0;
// Variants 4 and 5 are unassigned by the standard; both are reported as 4.
constexpr uint8_t kVariantUnassigned = 4;
constexpr uint8_t kVariantUnassignedAlias = 5;

//   Block C: L VVV PPPP EEEEEEEE        variant 0: paging code, extended country code
//   Block C: L VVV DDDDDDDDDDDD         other variants: 12 data bits
// L, the linkage actuator, is not read.
zel_rds_slc_evt parse_slc(uint16_t c) {
  zel_rds_slc_evt evt{};
  evt.variant = static_cast<uint8_t>(zel::dec::get_bits<3>(c, 12));
  if (evt.variant == kVariantUnassignedAlias) evt.variant = kVariantUnassigned;
  if (evt.variant == kVariantPagingEcc) {
    evt.paging = static_cast<uint8_t>(zel::dec::get_bits<4>(c, 8));
    evt.ecc = static_cast<uint8_t>(zel::dec::get_bits<8>(c, 0));
  } else {
    evt.data = static_cast<uint16_t>(zel::dec::get_bits<12>(c, 0));
  }
  return evt;
}

}  // namespace

extern "C" {

void zel_rds_read_slc(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC),
                          kSlcMaxError)) {
    return;
  }
  zel_rds_slc_evt evt = parse_slc(zel::dec::block_of(group, zel::dec::kBlockC));
  zel_rds_raise(cb, ZEL_RDS_EVT_SLC, &evt);
}

}  // extern "C"
