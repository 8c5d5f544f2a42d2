// The clock time of a stream of groups, for group 4A: IEC 62106 sends it
// once a minute, at the minute change. The encode command runs it on the
// stream's own time, the live encoder on the wall clock; both count groups
// at 1187.5 bit/s from a reference group whose time is known.
#ifndef ZELRDS_TOOLS_ENCODE_MINUTE_CLOCK_H
#define ZELRDS_TOOLS_ENCODE_MINUTE_CLOCK_H

#include <cstdint>

#include "zel_rds.h"

namespace zel::tool {

class MinuteClock {
 public:
  MinuteClock() = default;
  // The clock at `ct` (UTC, with its local offset) and `second` seconds at
  // the start of group `ref_group`.
  MinuteClock(const zel_rdse_ct &ct, unsigned second, uint64_t ref_group);

  // The minute group g (from the reference group on) starts in, counted
  // from MJD 0; exact, however long the stream runs.
  long minute_at(uint64_t g) const;
  // Whether group g starts in another minute than the group before it.
  bool minute_changes_at(uint64_t g) const {
    return g > ref_group_ && minute_at(g) != minute_at(g - 1);
  }
  // The clock time of a minute, with the reference's local offset.
  zel_rdse_ct ct_of(long minute) const;
  // UTC seconds since 1970 at the start of group g.
  double unix_seconds_at(uint64_t g) const;

 private:
  long ref_minute_ = 0;  // minutes since MJD 0 at the reference group
  unsigned ref_second_ = 0;
  uint64_t ref_group_ = 0;
  uint8_t lto_ = 0;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_ENCODE_MINUTE_CLOCK_H
