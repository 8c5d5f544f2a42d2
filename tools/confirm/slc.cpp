// Slow labelling codes: group 1A block C (paging and extended country code,
// language, ...), which the library reports with every 1A group.
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {

void slc_event(State &s, Emit &e, const void *payload) {
  const auto &slc = *static_cast<const zel_rds_slc_evt *>(payload);
  SlcState &c = s.slc;
  const bool again = c.has_last && std::memcmp(&c.last, &slc, sizeof slc) == 0;
  std::memcpy(&c.last, &slc, sizeof slc);
  c.has_last = true;
  if (!again || !c.passed[slc.variant & 7u].changed(&slc, sizeof slc)) return;
  e.pass(ZEL_RDS_EVT_SLC, &slc);
}

}  // namespace confirm
}  // namespace zel::tool
