// PS: the programme service name, four character pairs in block D of 0A and
// 0B groups, confirmed pair by pair. The name logic serves PTYN too.
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {
namespace {

constexpr std::size_t kNameLen = ZEL_RDS_PS_LEN;

void name_pass(NameState &n, Emit &e, uint8_t event) {
  if (n.has_passed && std::memcmp(n.passed, n.candidate, kNameLen) == 0) return;
  std::memcpy(n.passed, n.candidate, sizeof n.passed);
  n.has_passed = true;
  const zel_rds_name_evt out = {n.passed};
  e.pass(event, &out);
}

void name_check(NameState &n, Emit &e, uint8_t event) {
  if (!n.has_candidate) return;
  const unsigned twice = n.hist.twice(n.candidate, 4);
  if (twice > n.best) n.best = static_cast<uint8_t>(twice);
  if (twice == 4) name_pass(n, e, event);
}

}  // namespace

void name_evidence(NameState &n, Emit &e, unsigned pair, uint16_t value, uint8_t event) {
  if (pair == 0 && is_designator(value)) return;
  n.hist.note(pair, value);
  name_check(n, e, event);
}

void name_candidate(NameState &n, Emit &e, const uint8_t *text, uint8_t event) {
  if (n.has_candidate) {
    unsigned changed_pairs = 0;
    for (unsigned k = 0; k < 4; ++k) {
      if (std::memcmp(n.candidate + 2 * k, text + 2 * k, 2) != 0) ++changed_pairs;
    }
    constexpr unsigned kNewName = 3, kHalf = 2;
    if (changed_pairs >= kNewName && n.best >= kHalf) name_pass(n, e, event);
  }
  std::memcpy(n.candidate, text, kNameLen);
  n.candidate[kNameLen] = 0;
  n.has_candidate = true;
  n.best = 0;
  name_check(n, e, event);
}

void ps_group(State &s, Emit &e, const Group &g) {
  // Block B of 0A/0B: GGGG V T PPPPP A M D SS: S the pair in block D.
  if (g.level[3] <= 1) name_evidence(s.ps, e, zel::fields::get_bits<2>(g.blk[1], 0), g.blk[3], ZEL_RDS_EVT_PS);
}

void ps_event(State &s, Emit &e, const void *payload) {
  name_candidate(s.ps, e, static_cast<const zel_rds_name_evt *>(payload)->p_text, ZEL_RDS_EVT_PS);
}

}  // namespace confirm
}  // namespace zel::tool
