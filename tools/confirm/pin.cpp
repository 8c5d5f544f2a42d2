// PIN: the programme item number, block D of 1A and 1B groups. A misread
// group gives an item nobody announced.
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {
namespace {

// Block D: DDDDD HHHHH MMMMMM (day, hour, minute).
uint16_t block_of(const zel_rds_pin &p) {
  return static_cast<uint16_t>((p.day & 0x1Fu) << 11 | (p.hour & 0x1Fu) << 6 | (p.minute & 0x3Fu));
}

void check(State &s, Emit &e) {
  PinState &p = s.pin;
  if (p.has_pending && p.blocks.of(block_of(p.pending)) >= 2) {
    p.has_pending = false;
    e.pass(ZEL_RDS_EVT_PIN, &p.pending);
  }
}

}  // namespace

void pin_group(State &s, Emit &e, const Group &g) {
  if (g.level[3] != 0) return;
  s.pin.blocks.note(g.blk[3]);
  check(s, e);
}

void pin_event(State &s, Emit &e, const void *payload) {
  std::memcpy(&s.pin.pending, payload, sizeof s.pin.pending);
  s.pin.has_pending = true;
  check(s, e);
}

}  // namespace confirm
}  // namespace zel::tool
