// PI: the library confirms the programme identification itself; a change
// it reports is a new station (two captures in one file, a receiver
// retuned), and everything known about the last one is forgotten (the
// session resets the decoder too).
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {

void pi_event(State &s, Emit &e, const void *payload) {
  const uint16_t pi = *static_cast<const uint16_t *>(payload);
  // The decoder, reset for the new station, confirms its PI afresh: it was
  // reported already.
  if (s.pi.again && e.ctx.has_station && pi == e.ctx.station_pi) {
    s.pi.again = false;
    return;
  }
  s.pi.again = false;
  if (e.ctx.has_station && pi != e.ctx.station_pi) {
    s = {};
    e.ctx.code_table = 0;
    std::memset(e.ctx.rt_text, 0, sizeof e.ctx.rt_text);
    e.ctx.rt_complete = false;
    e.down.on_new_station();
  }
  e.ctx.has_station = true;
  e.ctx.station_pi = pi;
  s.pi.known = true;
  e.pass(ZEL_RDS_EVT_PI, payload);
}

}  // namespace confirm
}  // namespace zel::tool
