// PTYN: the programme type name, two segments of two pairs in blocks C and
// D of 10A groups, confirmed like PS.
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {

void ptyn_group(State &s, Emit &e, const Group &g) {
  // Block B of 10A: GGGG V T PPPPP F ... S: S the segment.
  const unsigned seg = zel::fields::get_bits<1>(g.blk[1], 0);
  if (g.level[2] <= 1) name_evidence(s.ptyn, e, seg * 2, g.blk[2], ZEL_RDS_EVT_PTYN);
  if (g.level[3] <= 1) name_evidence(s.ptyn, e, seg * 2 + 1, g.blk[3], ZEL_RDS_EVT_PTYN);
}

void ptyn_event(State &s, Emit &e, const void *payload) {
  name_candidate(s.ptyn, e, static_cast<const zel_rds_name_evt *>(payload)->p_text,
                 ZEL_RDS_EVT_PTYN);
}

}  // namespace confirm
}  // namespace zel::tool
