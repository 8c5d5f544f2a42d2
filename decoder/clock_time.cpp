// Clock time and date (group 4A, event 11; IEC 62106).
// Reported on every good group as sent: no range check, no comparison with
// the time before, so that the application sees each minute tick.
#include "fields.h"
#include "decoder.h"

namespace {

// Blocks C and D each carry bits of several fields; one bad bit would shift
// the time, so one error level is the most accepted.
constexpr uint8_t kCtMaxError = 1;
// Block C holds the low 15 bits of the 17-bit MJD; block B the top two.
constexpr unsigned kMjdLowBits = 15;

//   Block B: GGGG V T PPPPP xxx MM      MJD bits 16..15
//   Block C: MMMMMMMMMMMMMMM H          MJD bits 14..0, hour bit 4
//   Block D: HHHH mmmmmm S OOOOO        hour bits 3..0, minute, offset sign, offset
zel_rds_ct parse_ct(uint16_t b, uint16_t c, uint16_t d) {
  zel_rds_ct ct{};
  ct.mjd = (uint32_t{zel::dec::get_bits<2>(b, 0)} << kMjdLowBits) | zel::dec::get_bits<15>(c, 1);
  ct.hour = static_cast<uint8_t>((zel::dec::get_bits<1>(c, 0) << 4) | zel::dec::get_bits<4>(d, 12));
  ct.minute = static_cast<uint8_t>(zel::dec::get_bits<6>(d, 6));
  ct.offset_sign = static_cast<uint8_t>(zel::dec::get_bits<1>(d, 5));
  ct.offset = static_cast<uint8_t>(zel::dec::get_bits<5>(d, 0));
  return ct;
}

}  // namespace

extern "C" {

void zel_rds_reset_ct(zel_rds_ctrl *cb) { cb->ct = zel_rds_ct{}; }

void zel_rds_read_ct(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC),
                          kCtMaxError) ||
      !zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD),
                          kCtMaxError)) {
    return;
  }
  cb->ct = parse_ct(zel::dec::block_of(group, zel::dec::kBlockB),
                    zel::dec::block_of(group, zel::dec::kBlockC),
                    zel::dec::block_of(group, zel::dec::kBlockD));
  zel_rds_raise(cb, ZEL_RDS_EVT_CT, &cb->ct);
}

}  // extern "C"
