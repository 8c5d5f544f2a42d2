// The RDS records of Linux radio drivers (V4L2, /dev/radioN): 3 bytes a
// block, LSB, MSB, then a byte with the block's number and error flags, as
// the kernel's struct v4l2_rds_data defines them (linux/videodev2.h).
#ifndef ZELRDS_TOOLS_V4L2_INPUT_H
#define ZELRDS_TOOLS_V4L2_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/input.h"

namespace zel::tool {

constexpr std::size_t kV4l2RecordBytes = 3;

enum class V4l2Block { kBlock, kInvalid, kUndefined };

// One V4L2 record as a block record {status, MSB, LSB}: the block number to
// the identity (A, B, C, D, C'), the flags to the error level (error: 3,
// corrected: 1, neither: 0). kInvalid: the driver's "invalid" number, a
// block not received; kUndefined: a number the kernel does not define.
// Neither carries anything (record is not written).
V4l2Block v4l2_to_record(const uint8_t *v4l2, uint8_t *record);
// The same as a record converter of the reader (common/input.h).
bool v4l2_record(const uint8_t *v4l2, uint8_t *record);

// The V4L2 reader.
std::unique_ptr<InputForm> make_v4l2_input();

// The start of an input read as V4L2 records, turned to block records (for
// the auto-detection): invalid blocks are left out, undefined numbers get
// an identity no block has. Returns the bytes written (at most n).
std::size_t v4l2_to_records(const uint8_t *p, std::size_t n, uint8_t *out);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_V4L2_INPUT_H
