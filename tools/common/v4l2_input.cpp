#include "common/v4l2_input.h"

#include "zel_rds.h"

#if defined(__has_include)
#if __has_include(<linux/videodev2.h>)
#include <linux/videodev2.h>
#define ZELRDS_HAVE_VIDEODEV2 1
#endif
#endif

namespace zel::tool {
namespace {

#ifndef ZELRDS_HAVE_VIDEODEV2
// Without the kernel's header (another system): its values, which are
// part of the kernel's interface to programs and never change.
constexpr uint8_t V4L2_RDS_BLOCK_MSK = 0x7, V4L2_RDS_BLOCK_C_ALT = 4, V4L2_RDS_BLOCK_INVALID = 7,
                  V4L2_RDS_BLOCK_CORRECTED = 0x40, V4L2_RDS_BLOCK_ERROR = 0x80;
#endif

// Byte 2 of a record:  E C ... NNN  E: error (uncorrectable), C: corrected,
// NNN: block number (A, B, C, D, C'; 7 invalid). Bits 5..3 are a
// deprecated copy of the number.
constexpr uint8_t kIdOfNumber[V4L2_RDS_BLOCK_C_ALT + 1] = {
    ZEL_RDS_BLK_A, ZEL_RDS_BLK_B, ZEL_RDS_BLK_C, ZEL_RDS_BLK_D, ZEL_RDS_BLK_CP};
// The error levels of the flags: a corrected block as the bit layer rates
// a short burst corrected, an error as uncorrectable.
constexpr uint8_t kLevelCorrected = 1, kLevelError = 3;

}  // namespace

V4l2Block v4l2_to_record(const uint8_t *v, uint8_t *record) {
  const uint8_t number = v[2] & V4L2_RDS_BLOCK_MSK;
  if (number >= sizeof kIdOfNumber)
    return number == V4L2_RDS_BLOCK_INVALID ? V4l2Block::kInvalid : V4l2Block::kUndefined;
  const uint8_t level = (v[2] & V4L2_RDS_BLOCK_ERROR) != 0       ? kLevelError
                        : (v[2] & V4L2_RDS_BLOCK_CORRECTED) != 0 ? kLevelCorrected
                                                                 : 0;
  record[0] = static_cast<uint8_t>(kIdOfNumber[number] | level << ZEL_RDS_ERR_SHIFT);
  record[1] = v[1];
  record[2] = v[0];
  return V4l2Block::kBlock;
}

bool v4l2_record(const uint8_t *v4l2, uint8_t *record) {
  return v4l2_to_record(v4l2, record) == V4l2Block::kBlock;
}

std::size_t v4l2_to_records(const uint8_t *p, std::size_t n, uint8_t *out) {
  std::size_t k = 0;
  for (std::size_t i = 0; i + kV4l2RecordBytes <= n; i += kV4l2RecordBytes) {
    const V4l2Block b = v4l2_to_record(p + i, out + k);
    if (b == V4l2Block::kInvalid) continue;
    // A number the kernel does not define: an identity no block has.
    if (b == V4l2Block::kUndefined) out[k] = 0xF0;
    k += ZEL_RDS_RECORD_BYTES;
  }
  return k;
}

std::unique_ptr<InputForm> make_v4l2_input() {
  return make_record_stream_input(v4l2_record, "V4L2 records", "");
}

}  // namespace zel::tool
