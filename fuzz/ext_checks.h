// Properties of the decoder extension that hold whatever the groups: every
// event's payload within its documented ranges, and the basic decoder's
// control block untouched by it.
#ifndef ZELRDS_FUZZ_EXT_CHECKS_H
#define ZELRDS_FUZZ_EXT_CHECKS_H

#include <cstddef>
#include <cstdint>

namespace zel::fuzz {

// Hands every group of a stream of block records (a block A and the three
// records after it) to a fresh extension state, checking each event.
void check_ext_stream(const uint8_t *records, std::size_t n);

}  // namespace zel::fuzz

#endif  // ZELRDS_FUZZ_EXT_CHECKS_H
