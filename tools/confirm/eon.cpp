// EON: enhanced other networks, groups 14A (variants: PS, AF, mapped
// frequencies, linkage, PTY/TA, PIN) and 14B (TA switching).
#include <cstddef>

#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {
namespace {

constexpr std::size_t kNameLen = ZEL_RDS_PS_LEN;
constexpr uint8_t kAllPairs = 0x0F;

Network *network(EonState &eon, uint16_t pi, bool create) {
  for (unsigned i = 0; i < eon.count; ++i) {
    if (eon.nets[i].pi == pi) return &eon.nets[i];
  }
  if (!create) return nullptr;
  Network *slot = nullptr;
  if (eon.count < EonState::kNetworks) {
    slot = &eon.nets[eon.count++];
  } else {
    // A full table holds mostly PIs read wrong once; one of those gives way.
    for (unsigned i = 0; i < eon.count && slot == nullptr; ++i) {
      if (eon.nets[i].groups <= 1) slot = &eon.nets[i];
    }
    if (slot == nullptr) return nullptr;
  }
  *slot = Network{};
  slot->pi = pi;
  return slot;
}

void ps_pair(EonState &eon, Emit &e, uint16_t pi, unsigned seg, uint16_t pair) {
  Network *net = network(eon, pi, false);
  if (net == nullptr || !e.ctx.has_station) return;
  net->ps[2 * seg] = static_cast<uint8_t>(zel::fields::get_bits<8>(pair, 8));
  net->ps[2 * seg + 1] = static_cast<uint8_t>(zel::fields::get_bits<8>(pair, 0));
  net->ps_mask = static_cast<uint8_t>(net->ps_mask | 1u << seg);
  if (net->ps_mask != kAllPairs) return;
  net->ps_mask = 0;
  const bool again = net->has_last_ps && std::memcmp(net->last_ps, net->ps, kNameLen) == 0;
  std::memcpy(net->last_ps, net->ps, kNameLen);
  net->has_last_ps = true;
  if (!again || (net->has_passed_ps && std::memcmp(net->passed_ps, net->ps, kNameLen) == 0)) return;
  std::memcpy(net->passed_ps, net->ps, kNameLen);
  net->passed_ps[kNameLen] = 0;
  net->has_passed_ps = true;
  zel_rds_eon_evt out;
  std::memset(static_cast<void *>(&out), 0, sizeof out);
  out.pi_on = pi;
  out.sub_type = ZEL_RDS_EON_PS;
  out.p_ps = net->passed_ps;
  e.pass(ZEL_RDS_EVT_EON, &out);
}

void count_group(EonState &eon, uint16_t pi) {
  Network *net = network(eon, pi, true);
  if (net != nullptr && net->groups < 0xFFFF) ++net->groups;
}

}  // namespace

void eon_group(State &s, Emit &e, const Group &g) {
  // 14A: block B ........... T VVVV: V the variant; block C its data, block
  // D the other network's PI. The library takes both blocks error-free.
  if (g.level[2] != 0 || g.level[3] != 0) return;
  count_group(s.eon, g.blk[3]);
  const unsigned variant = zel::fields::get_bits<4>(g.blk[1], 0);
  constexpr unsigned kLastPsVariant = 3;
  if (variant <= kLastPsVariant) ps_pair(s.eon, e, g.blk[3], variant, g.blk[2]);
}

void eon_ta_group(State &s, Emit & /*e*/, const Group &g) {
  if (g.level[3] == 0) count_group(s.eon, g.blk[3]);
}

void eon_event(State &s, Emit &e, const void *payload) {
  const auto &ev = *static_cast<const zel_rds_eon_evt *>(payload);
  // Names are assembled from the groups themselves (eon_group). Other
  // networks are those of the station: none before its PI is confirmed.
  if (ev.sub_type == ZEL_RDS_EON_PS || ev.sub_type >= ZEL_RDS_EON_SUB_TYPES || !s.pi.known) return;
  constexpr uint16_t kConfirmingGroups = 1;
  Network *net = network(s.eon, ev.pi_on, false);
  if (net == nullptr || net->groups < kConfirmingGroups) return;
  // Compare only the bytes that the sub-type defines.
  std::size_t n = 4;
  switch (ev.sub_type) {
    case ZEL_RDS_EON_AF: n = 4 + sizeof ev.af; break;
    case ZEL_RDS_EON_MAPPED: n = offsetof(zel_rds_eon_evt, mapped_freq) + 2; break;
    case ZEL_RDS_EON_PIN: n = offsetof(zel_rds_eon_evt, minute) + 1; break;
    case ZEL_RDS_EON_PTY: n = offsetof(zel_rds_eon_evt, p_pty_name) + sizeof ev.p_pty_name; break;
    case ZEL_RDS_EON_TA: n = offsetof(zel_rds_eon_evt, ta) + 1; break;
    case ZEL_RDS_EON_TP_TA: n = offsetof(zel_rds_eon_evt, tp_ta) + 1; break;
    case ZEL_RDS_EON_LINK: n = offsetof(zel_rds_eon_evt, lsn_lo) + 1; break;
    default: break;
  }
  uint8_t copy[sizeof net->last[0]] = {0};
  std::memcpy(copy, &ev, n);
  if (net->has_last[ev.sub_type] && std::memcmp(net->last[ev.sub_type], copy, n) == 0) return;
  std::memcpy(net->last[ev.sub_type], copy, n);
  net->has_last[ev.sub_type] = true;
  e.pass(ZEL_RDS_EVT_EON, &ev);
}

}  // namespace confirm
}  // namespace zel::tool
