// Group builders for the text features: programme service name (0A, 0B),
// PTY name (10A) and RadioText (2A, 2B), each carrying characters given as
// a string, in the order of transmission.
#ifndef ZELRDS_TESTS_TEXT_GROUPS_H
#define ZELRDS_TESTS_TEXT_GROUPS_H

#include <cstdint>
#include <string>

#include "fixture.h"

namespace zel::test {

constexpr uint16_t kTextPi = 0xD311;
// Block C of a 0A group: AF codes 224 (no AF follows) and 205 (filler).
constexpr uint16_t kNoAfBlock = ZEL_RDS_AF_NO_AF << 8 | ZEL_RDS_AF_FILLER;

// Two characters as one block: the first in the MSB.
inline uint16_t chars(const std::string &s, std::size_t at) {
  const auto c = [&](std::size_t i) { return static_cast<uint8_t>(i < s.size() ? s[i] : ' '); };
  return static_cast<uint16_t>((c(at) << 8) | c(at + 1));
}

// Group 0A or 0B with PS segment `seg` carrying `pair`.
inline Group ps_group(unsigned seg, const std::string &pair, bool version_b = false) {
  return Group(kTextPi, block_b(0, version_b, 0, 0, seg & 3u), version_b ? kTextPi : kNoAfBlock,
               chars(pair, 0));
}

// The four 0A (or 0B) groups of an eight-character name, segments 0..3.
inline Stream ps_stream(const std::string &name, bool version_b = false) {
  Stream s;
  for (unsigned seg = 0; seg < 4; ++seg) s.group(ps_group(seg, name.substr(2 * seg, 2), version_b));
  return s;
}

// Group 10A with PTYN segment `seg` carrying four characters; `ab` is the
// A/B flag of block B bit 4.
inline Group ptyn_group(unsigned seg, const std::string &four, bool ab = false) {
  return Group(kTextPi, block_b(10, false, 0, 0, (ab ? 0x10u : 0u) | (seg & 1u)), chars(four, 0),
               chars(four, 2));
}

inline Stream ptyn_stream(const std::string &name) {
  return Stream().group(ptyn_group(0, name.substr(0, 4))).group(ptyn_group(1, name.substr(4, 4)));
}

// Group 2A with RadioText segment `seg`: four characters in blocks C and D.
inline Group rt_a_group(unsigned seg, const std::string &four, bool ab = false) {
  return Group(kTextPi, block_b(2, false, 0, 0, (ab ? 0x10u : 0u) | (seg & 15u)), chars(four, 0),
               chars(four, 2));
}

// Group 2B with RadioText segment `seg`: two characters in block D.
inline Group rt_b_group(unsigned seg, const std::string &pair, bool ab = false) {
  return Group(kTextPi, block_b(2, true, 0, 0, (ab ? 0x10u : 0u) | (seg & 15u)), kTextPi,
               chars(pair, 0));
}

// A text in 2A groups from segment 0, padded with spaces to whole groups.
inline Stream rt_a_stream(const std::string &text, bool ab = false) {
  Stream s;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    s.group(rt_a_group(static_cast<unsigned>(at / 4), text.substr(at, 4), ab));
  }
  return s;
}

// A text in 2B groups from segment 0.
inline Stream rt_b_stream(const std::string &text, bool ab = false) {
  Stream s;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    s.group(rt_b_group(static_cast<unsigned>(at / 2), text.substr(at, 2), ab));
  }
  return s;
}

// The 12 bytes of one complete group record.
inline std::vector<uint8_t> record_of(const Group &g) { return Stream().group(g).bytes(); }

}  // namespace zel::test

#endif  // ZELRDS_TESTS_TEXT_GROUPS_H
