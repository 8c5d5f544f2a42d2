// Group 4A: clock time and date (modified Julian day, UTC hour and minute,
// local time offset).
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::get_bits;
using zel::enc::put_bits;
using zel::enc::put_block;

extern "C" {

// Block B, group 4A: ... x x x J16 J15 (day number bits 16..15).
void zel_rdse_bits_ct(uint8_t *, zel_rdse_ctrl *cb) {
  cb->blk_b_bits = static_cast<uint8_t>(get_bits<2>(cb->ct.mjd, 15));
}

// Block C: JJJJJJJJJJJJJJJ H (day number bits 14..0, hour bit 4).
void zel_rdse_blk_ct_c(uint8_t *out, zel_rdse_ctrl *cb) {
  put_block(out, put_bits<15>(cb->ct.mjd, 1) | put_bits<1>(get_bits<1>(cb->ct.hour, 4), 0));
}

// Block D: HHHH MMMMMM S OOOOO (hour bits 3..0, minute, offset sign and
// half hours).
void zel_rdse_blk_ct_d(uint8_t *out, zel_rdse_ctrl *cb) {
  put_block(out, put_bits<4>(cb->ct.hour, 12) | put_bits<6>(cb->ct.minute, 6) |
                     put_bits<6>(cb->ct.lto, 0));
}

}  // extern "C"
