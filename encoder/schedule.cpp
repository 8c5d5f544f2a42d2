// Schedule construction and feature bookkeeping: which group types are sent,
// with which weights, and which features have had their content sent once.
#include <cstdint>

#include "fields.h"
#include "encoder.h"

using zel::enc::kPendingContinuous;
using zel::enc::kSchedActive;
using zel::enc::kSchedSelected;

extern "C" {

// clang-format off
const zel_rdse_sched_rec zel_rdse_sched_tab[6] = {
  // weight, one-shot, group     feature (mask >> 4)
  {400, 0, 0x0A},  // 0A          bit 0: 0x010 AF (turns group 0 into 0A)
  {320, 0, 0x2A},  // 2A          bit 1: 0x020 RadioText
  {200, 0, 0xAA},  // 10A         bit 2: 0x040 PTY name
  {100, 1, 0x4A},  // 4A          bit 3: 0x080 clock time, on a countdown
  {100, 0, 0xBA},  // 11A         bit 4: 0x100 RT+ tags
  {100, 0, 0x3A},  // 3A          bit 5: 0x200, and always after 11A
};
// clang-format on

}  // extern "C"

namespace {

static_assert(sizeof zel_rdse_sched_tab / sizeof zel_rdse_sched_tab[0] == ZEL_RDSE_SCHED_ENTRIES,
              "one schedule record per schedule entry");

// Group 0 is always scheduled: as 0B with this credit, or as 0A by record 0.
constexpr int32_t kGroup0Weight = 400;
constexpr uint8_t kGroup0B = zel_rds_group_type_sched(zel_rds_group_type_make(0, 1));
constexpr unsigned kAfRecord = 0;
// Announcing RT+ in 3A goes with its tags in 11A: record 4 pulls in record 5.
constexpr unsigned kRtPlusRecord = 4;
// The normalised weights add up to about this: with 100 per group, one
// replenish round pays for about eleven groups.
constexpr int32_t kWeightTotal = 1140;
// A table weight is 16 bits wide, so a weight times kWeightTotal fits 32
// bits: a 32-bit target needs no 64-bit multiplication or division here.
static_assert(int64_t{UINT16_MAX} * kWeightTotal <= INT32_MAX, "normalisation fits 32 bits");

// Hex designation (0x2A, 0xBA) to the schedule's group code.
uint8_t grp_code_of(uint8_t designation) {
  return zel_rds_group_type_sched(zel_rds_group_type_of_code(designation));
}

}  // namespace

extern "C" {

void zel_rdse_init_sched_cb(zel_rdse_ctrl *cb, uint32_t bits) {
  zel_rdse_sched *sched = cb->sched;
  sched[0].credit = kGroup0Weight;
  sched[0].grp_code = kGroup0B;
  sched[0].flags = kSchedActive | kSchedSelected;
  int32_t total = kGroup0Weight;
  unsigned slot = 0;
  bool forced = false;
  for (unsigned i = 0; i < ZEL_RDSE_SCHED_ENTRIES; ++i, bits >>= 1) {
    if (bits == 0 && !forced) break;
    if ((bits & 1u) == 0 && !forced) continue;
    const zel_rdse_sched_rec &rec = zel_rdse_sched_tab[i];
    if (i == kRtPlusRecord) forced = true;
    if (i != kAfRecord) {
      ++slot;
      total += rec.weight;
    }
    sched[slot].credit = rec.weight;
    sched[slot].one_shot = static_cast<uint8_t>(rec.one_shot);
    sched[slot].grp_code = grp_code_of(rec.grp);
    sched[slot].flags |= kSchedActive;  // the selected bit stays as it was
  }
  // Only the entries of this build: an entry left over from an earlier build
  // (the 3A entry of bit 0x200, which a rebuild from feat_mask no longer
  // includes) would otherwise be scaled up again at every cycle end.
  for (unsigned i = 0; i <= slot && sched[i].credit != 0; ++i) {
    sched[i].credit = sched[i].credit * kWeightTotal / total;
    sched[i].weight = sched[i].credit;
  }
}

void zel_rdse_init_sched(uint32_t bits) { zel_rdse_init_sched_cb(&zel_rdse_cb, bits); }

void zel_rdse_upd_feat_mask(zel_rdse_ctrl *cb, uint32_t bits) {
  if (cb->pending == kPendingContinuous) return;
  cb->pending = static_cast<uint16_t>(cb->pending & ~bits);
  if (cb->mode == ZEL_RDSE_MODE_CONTINUOUS || cb->cur >= ZEL_RDSE_SCHED_ENTRIES) return;
  // Group 0 carries PS and AF together and never drops out.
  zel_rdse_sched &e = cb->sched[cb->cur];
  if (zel_rds_group_type_of_sched(e.grp_code).number != 0)
    e.flags &= static_cast<uint8_t>(~kSchedActive);
}

void zel_rdse_upd_ps_scroll_cb(zel_rdse_ctrl *cb) {
  constexpr uint8_t kCountdown = 0x0F;
  if (cb->mode != ZEL_RDSE_MODE_CONTINUOUS || cb->ps.scroll_on == 0) return;
  if ((cb->ps.scroll_delay & kCountdown) != 0) --cb->ps.scroll_delay;
}

void zel_rdse_upd_ps_scroll(void) { zel_rdse_upd_ps_scroll_cb(&zel_rdse_cb); }

}  // extern "C"
