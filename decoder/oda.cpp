// Open data applications: the registry of announced applications (group
// 3A) and the report of application groups (events 12 and 18).
#include "bits.h"
#include "decoder.h"

namespace {

// Application identifications with a fixed meaning here.
constexpr uint16_t kAidRtPlus = 0x4BD7;  // RadioText Plus, decoded into tags
constexpr uint16_t kAidDabXref = 0xCD46; // reported as event 18
constexpr uint16_t kAidDabXref2 = 0x4B02;

bool reported_apart(uint16_t aid) { return aid == kAidDabXref || aid == kAidDabXref2; }

}  // namespace

extern "C" {

void zel_rds_read_oda_aid(zel_rds_ctrl *, const uint8_t *) {}

void zel_rds_read_seg_data(const uint8_t *group, zel_rds_seg_data *out) {
  out->addr = static_cast<uint8_t>(zel::get_bits<5>(zel::lsb_of(group, zel::kBlockB), 0));
  out->blk_c = zel::block_of(group, zel::kBlockC);
  out->blk_d = zel::block_of(group, zel::kBlockD);
}

void zel_rds_read_oda(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type, uint16_t aid) {
  if (aid == kAidRtPlus && zel_rds_evt_enabled(cb, ZEL_RDS_EVT_RTPLUS)) {
    zel_rds_read_rtplus(cb, group);
    return;
  }
  zel_rds_oda_evt evt{};
  evt.aid = aid;
  evt.grp_type = grp_type;
  zel_rds_read_seg_data(group, &evt.data);
  if ((grp_type & 0x0F) == 0xB) evt.data.blk_c = 0;  // C' carries the PI
  zel_rds_raise(cb, reported_apart(aid) ? ZEL_RDS_EVT_ODA_DAB : ZEL_RDS_EVT_ODA, &evt);
}

}  // extern "C"
