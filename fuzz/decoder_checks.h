// Properties of the decoder that hold whatever the stream: every event and
// its payload, the control block between and during calls, and the
// entry points' answers to refused, empty and null calls.
#ifndef ZELRDS_FUZZ_DECODER_CHECKS_H
#define ZELRDS_FUZZ_DECODER_CHECKS_H

#include <cstddef>
#include <cstdint>

#include "zel_rds.h"

namespace zel::fuzz {

// Sees every event after it passed its checks (the round trip keeps values).
using EventSink = void (*)(uint8_t event, const void *payload);

// What a callback may do to the decoder that is calling it.
enum class Reentry : uint8_t {
  kNone,
  kDecodeAndReset,   // both must be refused and change nothing
  kRegisterAgain,    // the same application registers again (clears the block)
  kInitAndRegister,  // Init, the same registration again, a nested decode
};

// Init, Register (with the checking callback) and Reset, each checked.
void start_decoder(uint8_t pty_names, uint32_t evt_mask, uint8_t app_id, EventSink sink);
// Decode with its answer checked: a refused, empty or null call changes
// nothing; every other call leaves a consistent control block.
uint8_t checked_decode(uint8_t app_id, uint8_t *data, uint16_t len);
// Reset with its answer checked.
void checked_reset(uint8_t app_id);
// Register again, as the running application or as another one.
void checked_register(uint8_t pty_names, uint32_t evt_mask, uint8_t app_id);
// The host's hold flag.
void set_suspended(uint8_t value);
// What the callback does once, at the next event raised inside a decode.
void reenter_at_next_event(Reentry kind);
// The host writes a byte anywhere in the control block (its callback
// pointer aside), against the interface's contract. From then on only
// memory safety and the refusal rules are checked: the decoded state is the
// host's doing.
void scribble(std::size_t offset, uint8_t value);

void check_decoder_state(const zel_rds_ctrl &cb);
void check_af_list(const zel_rds_af_list &list);

}  // namespace zel::fuzz

#endif  // ZELRDS_FUZZ_DECODER_CHECKS_H
