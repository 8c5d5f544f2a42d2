// What the feature checkers of the confirmation layer share: the evidence
// (whole groups as the input gives them), the per-pair reception counts
// that texts are judged by, and the way out to the printers.
//
// Each checker keeps its state in a struct of plain members, so that a new
// stream or a new station clears it with `= {}`, and offers up to two entry
// points: one for the group evidence, one for the library's event. The
// Confirmer (confirm.h) calls them through its dispatch tables.
#ifndef ZELRDS_TOOLS_CONFIRM_CHECKER_H
#define ZELRDS_TOOLS_CONFIRM_CHECKER_H

#include <cstdint>
#include <cstring>

#include "common/events.h"
#include "zel_rds_fields.h"

namespace zel::tool {
namespace confirm {

// One whole group: blocks A to D and the receiver's error level of each.
struct Group {
  uint16_t blk[4];
  uint8_t level[4];
};

// The decoder's group type code of block B (0x0A, 0x0B ...).
inline uint8_t group_type(uint16_t b) {
  return zel_rds_group_type_code(zel_rds_group_type_of_b(b));
}

// The code-table designators (G0, G1, G2 as the first pair of a text): never
// text themselves.
inline bool is_designator(uint16_t pair) {
  return pair == ZEL_RDS_DESIGNATOR_G0 || pair == ZEL_RDS_DESIGNATOR_G1 ||
         pair == ZEL_RDS_DESIGNATOR_G2;
}

// How the checkers pass a value on, and what they share with the printers.
struct Emit {
  EventSink &down;
  EventContext &ctx;
  uint64_t groups;  // groups of the input so far: the layer's clock
  void pass(uint8_t event, const void *payload) { down.on_event(event, payload); }
};

// How often each character pair of a text has come in a row with the same
// value: a pair counts as received twice from 2 on.
template <unsigned N>
struct PairHistory {
  uint16_t value[N];
  uint8_t count[N];
  uint32_t period[N];  // the A/B period of the last reception
  bool rewritten[N];   // the value changed within one period
  void note(unsigned k, uint16_t v, uint32_t now = 0) {
    if (k >= N) return;
    if (count[k] != 0 && value[k] == v) {
      if (count[k] < 255) ++count[k];
    } else {
      rewritten[k] = count[k] != 0 && period[k] == now;
      value[k] = v;
      count[k] = 1;
    }
    period[k] = now;
  }
  bool holds(unsigned k, const uint8_t *text) const {
    return value[k] == (text[2 * k] << 8 | text[2 * k + 1]);
  }
  // Pairs 0..n-1 of text that have come twice, matching.
  unsigned twice(const uint8_t *text, unsigned n) const {
    unsigned c = 0;
    for (unsigned k = 0; k < n && k < N; ++k) {
      if (count[k] >= 2 && holds(k, text)) ++c;
    }
    return c;
  }
  // A pair of text that replaced another value within its period and has
  // come once: what a misread pair looks like.
  bool misread(const uint8_t *text, unsigned n) const {
    for (unsigned k = 0; k < n && k < N; ++k) {
      if (count[k] == 1 && rewritten[k] && holds(k, text)) return true;
    }
    return false;
  }
};

// A payload last passed on, to drop repeats.
struct Last {
  uint8_t bytes[160];
  bool valid;
  // True (and remembered) when the n bytes differ from the last ones.
  bool changed(const void *p, std::size_t n) {
    if (n > sizeof bytes) n = sizeof bytes;
    if (valid && std::memcmp(bytes, p, n) == 0) return false;
    std::memcpy(bytes, p, n);
    valid = true;
    return true;
  }
};

}  // namespace confirm
}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_CONFIRM_CHECKER_H
