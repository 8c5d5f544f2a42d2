// The encode loop: fills the host's buffer with groups chosen by a weighted
// credit schedule, continuously or in cycles that end once every feature's
// content has been sent.
#include <cstdint>
#include <limits>

#include "fields.h"
#include "encoder.h"

using zel::enc::kPendingContinuous;
using zel::enc::kSchedActive;
using zel::enc::kSchedSelected;

namespace {

// Sending one group costs this much credit.
constexpr int32_t kGroupCost = 100;
// Clock time has no content to finish, and the designator goes out inside
// the PS and RadioText transmissions: neither holds a cycle open.
constexpr uint16_t kNotCycleContent = ZEL_RDSE_FEAT_CT | ZEL_RDSE_FEAT_CODE_TABLE;

// Credit arithmetic saturates: the encoder's own weights stay far from the
// limits, but a host may write any weight or credit into the block.
int32_t add_sat(int32_t a, int64_t b) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const int64_t sum = int64_t{a} + b;
  return static_cast<int32_t>(sum < kMin ? kMin : sum > kMax ? kMax : sum);
}
// The same for two 32-bit values, as the scheduling pass adds them after
// every group: without 64-bit arithmetic, which costs a 32-bit target code
// and time.
int32_t add_sat(int32_t a, int32_t b) {
  int32_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
}

// The charge of every group is the common case: instead of a saturating
// add, a credit below this (which only a host writes) is not charged.
constexpr int32_t kCreditFloor = std::numeric_limits<int32_t>::min() + kGroupCost;

bool is_active(const zel_rdse_sched &e) { return (e.flags & kSchedActive) != 0; }
bool is_selected(const zel_rdse_sched &e) { return (e.flags & kSchedSelected) != 0; }
void deselect(zel_rdse_sched &e) { e.flags &= static_cast<uint8_t>(~kSchedSelected); }

uint16_t cycle_pending(const zel_rdse_ctrl *cb) {
  return static_cast<uint16_t>(cb->pending & ~kNotCycleContent);
}

// An entry that finished its content in cycle mode leaves its weight and
// credit to the nearest active entry before it (entry 0 excepted).
void hand_over(zel_rdse_sched *sched, unsigned from) {
  zel_rdse_sched &e = sched[from];
  for (unsigned k = from - 1; k >= 1; --k) {
    if (!is_active(sched[k])) continue;
    sched[k].weight = add_sat(sched[k].weight, e.weight);
    if (e.credit < kGroupCost) e.credit = add_sat(e.credit, e.weight);
    sched[k].credit = add_sat(sched[k].credit, int64_t{e.credit} - kGroupCost);
    break;
  }
  e.weight = 0;
  e.credit = 0;
}

// The scheduling pass after each group: charge the sender, replenish when
// the sender ran short, and choose the entry whose group goes next.
void pick_next(zel_rdse_ctrl *cb) {
  zel_rdse_sched *sched = cb->sched;
  const unsigned sent = cb->cur;
  const zel_rdse_sched &e = sched[sent];
  // Judged before a hand-over clears the sender's credit.
  const bool replenish = e.one_shot == 0 && e.credit < kGroupCost;
  if (!is_active(e) && sent > 1) hand_over(sched, sent);
  if (replenish) {
    // A replenish round: every credit entry gains its weight.
    zel_rdse_upd_ps_scroll_cb(cb);
    for (unsigned i = 0; i < ZEL_RDSE_SCHED_ENTRIES; ++i) {
      zel_rdse_sched &s = sched[i];
      if (is_active(s) && s.one_shot == 0) s.credit = add_sat(s.credit, s.weight);
    }
  }

  unsigned chosen = 0;
  bool taken = false;  // the one-shot entry overrides the choice by credit
  for (unsigned i = 0; i < ZEL_RDSE_SCHED_ENTRIES; ++i) {
    zel_rdse_sched &s = sched[i];
    if (!is_active(s)) continue;
    if (s.one_shot != 0) {
      // A countdown: due once its credit has run down to 0 or below.
      if (s.credit > 0) {
        s.credit -= kGroupCost;  // above 0: no overflow
      } else if (!taken) {
        s.credit = s.weight;
        taken = true;
        deselect(sched[chosen]);
        chosen = i;
      }
      continue;
    }
    if (is_selected(s) && s.credit >= kCreditFloor) s.credit -= kGroupCost;
    deselect(s);
    if (!taken && s.credit >= sched[chosen].credit) {
      deselect(sched[chosen]);
      chosen = i;
      s.flags |= kSchedSelected;
    }
  }
  cb->cur = static_cast<uint8_t>(chosen);
}

}  // namespace

extern "C" {

uint8_t ZEL_RdsEncode(uint8_t *count, uint8_t *out, uint8_t mode) {
  zel_rdse_ctrl *cb = &zel_rdse_cb;
  if (cb->enabled == 0) return ZEL_RDSE_DISABLED;
  if (count == nullptr) return ZEL_RDSE_FULL;
  uint16_t remaining = out != nullptr ? static_cast<uint16_t>(*count * ZEL_RDSE_GROUP_BYTES) : 0;
  const bool cycle = mode != ZEL_RDSE_MODE_CONTINUOUS;
  cb->mode = mode;
  if (!cycle) cb->pending = kPendingContinuous;

  uint8_t groups = 0;
  for (;;) {
    if (remaining == 0) {
      if (!cycle) return ZEL_RDSE_FULL;
      break;
    }
    if (cycle && cycle_pending(cb) == 0) break;
    ++groups;
    if (cb->cur >= ZEL_RDSE_SCHED_ENTRIES) cb->cur = 0;  // a host wrote the block
    const uint8_t result = zel_rdse_build_grp(cb, &out, &remaining, cb->sched[cb->cur].grp_code);
    if (result != ZEL_RDSE_OK) return result;
    pick_next(cb);
  }

  if (cycle_pending(cb) != 0) return ZEL_RDSE_FULL;  // the cycle goes on next call
  *count = groups;
  cb->pending = cb->feat_mask;
  zel_rdse_init_sched_cb(cb, cb->feat_mask >> 4u);
  return ZEL_RDSE_OK;
}

}  // extern "C"
