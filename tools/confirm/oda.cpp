// ODA: open data applications, announced in 3A groups (AID in block D) and
// carried in the group type the announcement names.
#include "common/rds_info.h"
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {
namespace {

void pass(State &s, Emit &e, uint8_t event, const zel_rds_oda_evt &o) {
  constexpr uint16_t kAnnouncedTwice = 2;
  if (s.oda.aids.of(o.aid) < kAnnouncedTwice) return;
  // Announcements repeat every few seconds: each one is passed on once.
  if (o.grp_type == kGroup3A) {
    const uint8_t key[4] = {static_cast<uint8_t>(o.aid >> 8), static_cast<uint8_t>(o.aid),
                            static_cast<uint8_t>(o.msg >> 8), static_cast<uint8_t>(o.msg)};
    if (!s.oda.announced[event].changed(key, sizeof key)) return;
  }
  e.pass(event, &o);
}

}  // namespace

void oda_aid_group(State &s, Emit & /*e*/, const Group &g) {
  if (g.level[3] == 0) s.oda.aids.note(g.blk[3]);
}

void oda_event(State &s, Emit &e, const void *payload) {
  pass(s, e, ZEL_RDS_EVT_ODA, *static_cast<const zel_rds_oda_evt *>(payload));
}

void oda_tmc_event(State &s, Emit &e, const void *payload) {
  pass(s, e, ZEL_RDS_EVT_ODA_TMC, *static_cast<const zel_rds_oda_evt *>(payload));
}

}  // namespace confirm
}  // namespace zel::tool
