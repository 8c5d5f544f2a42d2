// Open data applications (IEC 62106): the registry of announced applications
// (group 3A) and the report of application groups (events 12 and 18).
// RadioText Plus is decoded apart, in rtplus.cpp.
#include <cstring>

#include "fields.h"
#include "decoder.h"

namespace {

// Application identifications with a fixed meaning here.
constexpr uint16_t kAidRtPlus = ZEL_RDS_AID_RTPLUS;  // decoded into tags
constexpr uint16_t kAidTmc = ZEL_RDS_AID_TMC;        // reported as event 18
constexpr uint16_t kAidTmcAlt = ZEL_RDS_AID_TMC_ALT;
constexpr uint16_t kAidNone = 0;  // an application withdrawn

// The AID must be exact: a wrong one would route data to the wrong
// application. The message bits are the application's own and only reported.
constexpr uint8_t kAidMaxError = 0;
constexpr uint8_t kMsgMaxError = 2;
// Announcements are reported with this group type code.
constexpr uint8_t kGroup3A = 0x3A;
constexpr uint8_t kVersionB = 0xB;
// Application group 00000 (0A, never an application group): the data, if
// any, travel in the 3A group itself.
constexpr unsigned kNoAppGroup = 0;

bool reported_apart(uint16_t aid) { return aid == kAidTmc || aid == kAidTmcAlt; }

uint8_t oda_event(uint16_t aid) {
  return reported_apart(aid) ? ZEL_RDS_EVT_ODA_TMC : ZEL_RDS_EVT_ODA;
}

//   Block B of 3A: GGGG V T PPPPP NNNN v   application group number N, version v
uint8_t app_group_code(uint16_t b) {
  const unsigned a = zel_rds_b_low(b);
  if (a == kNoAppGroup) return 0;
  return zel_rds_group_type_code(zel_rds_group_type_of_index(a));
}

// The entry for a group type: the one that holds it, else the first free one.
zel_rds_oda_entry *entry_for(zel_rds_ctrl *cb, uint8_t code) {
  for (zel_rds_oda_entry &entry : cb->oda_reg) {
    if (entry.grp == code || entry.grp == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

extern "C" {

void zel_rds_reset_oda(zel_rds_ctrl *cb) { std::memset(cb->oda_reg, 0, sizeof cb->oda_reg); }

//   Block C: application message bits     Block D: AID
void zel_rds_read_oda_aid(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD),
                          kAidMaxError) ||
      !zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC),
                          kMsgMaxError)) {
    return;
  }
  const uint8_t code = app_group_code(zel::dec::block_of(group, zel::dec::kBlockB));
  zel_rds_oda_entry *entry = entry_for(cb, code);
  if (entry == nullptr) return;  // ten other group types hold the registry
  const uint16_t aid = zel::dec::block_of(group, zel::dec::kBlockD);
  // Code 0 leaves the entry free (grp 0), so the next type announced takes it.
  entry->grp = code;
  entry->aid = aid;
  // AID 0 withdraws the application; RT+ announces nothing the host needs.
  if (aid == kAidNone || aid == kAidRtPlus) return;
  zel_rds_oda_evt evt{};
  evt.aid = aid;
  evt.grp_type = kGroup3A;
  evt.msg = zel::dec::block_of(group, zel::dec::kBlockC);
  zel_rds_raise(cb, oda_event(aid), &evt);
}

void zel_rds_read_seg_data(const uint8_t *group, zel_rds_seg_data *out) {
  out->addr =
      static_cast<uint8_t>(zel::dec::get_bits<5>(zel::dec::lsb_of(group, zel::dec::kBlockB), 0));
  out->blk_c = zel::dec::block_of(group, zel::dec::kBlockC);
  out->blk_d = zel::dec::block_of(group, zel::dec::kBlockD);
}

// Blocks C and D are the application's: reported whatever their error level.
void zel_rds_read_oda(zel_rds_ctrl *cb, const uint8_t *group, uint8_t grp_type, uint16_t aid) {
  if (aid == kAidRtPlus && zel_rds_evt_enabled(cb, ZEL_RDS_EVT_RTPLUS)) {
    zel_rds_read_rtplus(cb, group);
    return;
  }
  zel_rds_oda_evt evt{};
  evt.aid = aid;
  evt.grp_type = grp_type;
  zel_rds_read_seg_data(group, &evt.data);
  if ((grp_type & 0x0F) == kVersionB) evt.data.blk_c = 0;  // C' carries the PI
  zel_rds_raise(cb, oda_event(aid), &evt);
}

}  // extern "C"
