// Properties of the encoder that hold whatever the host sets: output never
// beyond 8 bytes per offered group, every group well formed, results within
// their codes, refused calls without effect, indices within their tables.
#ifndef ZELRDS_FUZZ_ENCODER_CHECKS_H
#define ZELRDS_FUZZ_ENCODER_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zel_rds.h"

namespace zel::fuzz {

// cfg points at the host's record (the caller sizes it exactly).
void checked_enable(const zel_rdse_enable *cfg);
void checked_disable();
void checked_set_feat_mask(uint32_t feat_mask);
// value must hold the type's record (the caller sizes it exactly).
uint8_t checked_set_value(uint32_t type, const void *value);
// Encodes into a buffer of 8 * count bytes followed by a guard zone; the
// groups written are appended to *groups when it is not null.
uint8_t checked_encode(uint8_t count, uint8_t mode, std::vector<uint8_t> *groups);

// The host writes a byte anywhere in the control block. Until the next
// Enable or Disable clears it, only memory safety, the output bounds and the
// result codes are checked (and, under UBSan, the arithmetic).
void scribble_encoder(std::size_t offset, uint8_t value);

void check_encoder_state(const zel_rdse_ctrl &cb);

}  // namespace zel::fuzz

#endif  // ZELRDS_FUZZ_ENCODER_CHECKS_H
