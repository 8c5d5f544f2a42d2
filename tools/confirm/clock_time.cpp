// Clock time: group 4A, sent once a minute at the minute change. A damaged
// group of another type that reads as 4A gives an impossible or a wrong
// time; only times that a second 4A group bears out are passed on.
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {
namespace {

// 11.4 groups a second (1187.5 bit/s, 104 bits a group) make 684.1 groups
// a minute: the input's groups measure the time between two 4A groups.
constexpr double kGroupsPerMinute = 1187.5 / 104.0 * 60.0;

// Two times agree when the later one is the earlier one plus the groups
// between them, within a minute (times have minute steps) and a little
// more for lost groups that the input does not show.
bool agrees(const TimeMark &earlier, const TimeMark &later) {
  if (earlier.ct.offset != later.ct.offset || earlier.ct.offset_sign != later.ct.offset_sign)
    return false;
  const double elapsed = static_cast<double>(later.groups - earlier.groups) / kGroupsPerMinute;
  const double off = later.minutes - (earlier.minutes + elapsed);
  const double slack = 1.0 + 0.05 * elapsed;
  return off <= slack && -off <= slack;
}

void pass_time(State &s, Emit &e, const zel_rds_ct &ct) {
  // A time heard before the station is identified may be another's: the
  // first groups after tuning in. The PI event may be masked out: the
  // control block tells too (a PI held with its counter back at 0 is a
  // confirmed one).
  if (!s.pi.known && (zel_rds_cb.pi == 0 || zel_rds_cb.confirm[ZEL_RDS_EVT_PI] != 0)) return;
  if (s.ct.last.changed(&ct, sizeof ct)) e.pass(ZEL_RDS_EVT_CT, &ct);
}

}  // namespace

bool ct_possible(const zel_rds_ct &ct) {
  constexpr uint8_t kMaxOffsetHalfHours = 28;  // local offsets reach +-14 h
  return ct.hour <= 23 && ct.minute <= 59 && ct.offset <= kMaxOffsetHalfHours;
}

void ct_event(State &s, Emit &e, const void *payload) {
  const auto &ct = *static_cast<const zel_rds_ct *>(payload);
  if (!ct_possible(ct)) return;
  ClockState &c = s.ct;
  TimeMark now = {};
  now.minutes = static_cast<double>(ct.mjd) * 1440.0 + ct.hour * 60.0 + ct.minute;
  now.groups = e.groups;
  now.ct = ct;
  now.valid = true;
  if (c.reference.valid && agrees(c.reference, now)) {
    c.reference = now;
    c.candidate.valid = false;
    pass_time(s, e, ct);
    return;
  }
  if (c.candidate.valid && agrees(c.candidate, now)) {
    // The earlier time is borne out too: it comes late, but it was right.
    pass_time(s, e, c.candidate.ct);
    pass_time(s, e, ct);
    c.reference = now;
    c.candidate.valid = false;
    return;
  }
  c.candidate = now;
}

}  // namespace confirm
}  // namespace zel::tool
