// How `decode --input auto` tells the binary record streams apart (the
// receiver's block records, V4L2's RDS records): a guess is taken only when
// the records it gives frame groups consistently, so that no event is ever
// printed from a stream read in the wrong format.
#ifndef ZELRDS_TOOLS_DETECT_H
#define ZELRDS_TOOLS_DETECT_H

#include <cstddef>
#include <cstdint>

namespace zel::tool {

// What a run of block records {status, MSB, LSB} shows of its framing.
struct Framing {
  std::size_t records = 0;
  std::size_t groups = 0;  // A, B, C or C', D in a row, C' exactly when block B says version B
  std::size_t impossible =
      0;  // identities no block has, or a third block that belies block B's version
};

Framing check_framing(const uint8_t *records, std::size_t n);

// True when the records frame groups consistently: no impossible record,
// at least kGroupsNeeded groups (a shorter input: as many as it has room
// for), and at least half of the records inside groups.
bool frames_consistently(const Framing &f);

constexpr std::size_t kGroupsNeeded = 4;

enum class RecordGuess { kBlocks, kV4l2, kNone };

// Which binary record stream the start of an input is: the one form whose
// records frame groups consistently; kNone when neither does, or both.
RecordGuess guess_record_form(const uint8_t *p, std::size_t n);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_DETECT_H
