// Real captures: RDS group logs recorded off air (one group per line, four
// hex blocks, "----" for a block not received), turned into the receiver's
// block records. The logs live outside the project, in ZELRDS_REAL_DATA_DIR;
// tests skip when it is absent, except in CI (the environment's CI set, as
// CI services and .ci/run do), where an absent capture is a failure.
#ifndef ZELRDS_TESTS_CAPTURE_H
#define ZELRDS_TESTS_CAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "hex_log/hex_log.h"

namespace zel::test {

inline std::string real_data_path(const std::string &file) {
  return std::string(ZELRDS_REAL_DATA_DIR) + "/" + file;
}

inline bool in_ci() {
  const char *ci = std::getenv("CI");
  return ci != nullptr && *ci != 0 && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

// Whether a capture is there to test with; in CI its absence also fails the
// test, which then skips the rest.
inline bool real_data_present(const std::string &file) {
  std::ifstream in(real_data_path(file));
  if (in.good()) return true;
  if (in_ci()) ADD_FAILURE() << "real capture absent in CI: " << real_data_path(file);
  return false;
}

// The groups of a hex log (the tool's reader), a missing block marked as
// not received.
inline std::vector<Group> read_hex_groups(const std::string &file) {
  std::vector<Group> groups;
  for (const zel::tool::HexGroup &h : zel::tool::read_hex_log(real_data_path(file))) {
    Group g;
    for (int i = 0; i < 4; ++i) {
      if (h.present[i]) {
        g.blk[i] = h.blk[i];
      } else {
        g.drop(i);
      }
    }
    groups.push_back(g);
  }
  return groups;
}

// Turns a hex group log into block records from group `from` on: a missing
// block is left out, the third block is C' when block B says version B.
inline Stream load_hex_capture(const std::string &file, std::size_t from = 0) {
  Stream s;
  const std::vector<Group> groups = read_hex_groups(file);
  // Without block B the version is unknown: a received third block is
  // then labelled C, as a receiver in sync but unsure of the type would.
  for (std::size_t i = from; i < groups.size(); ++i) s.group(groups[i]);
  return s;
}

// Decodes a capture with a fresh registration (every event) and returns
// the recorded events.
inline const std::vector<Event> &decode_capture(const std::string &file, uint8_t pty_names = 0,
                                                std::size_t chunk = 48) {
  ZEL_FmRDSInitDecoder();
  ZEL_FmRDSRegister(pty_names, ZEL_RDS_MASK_ALL, Recorder::cback, 1);
  ZEL_FmRDSResetDecoder(1);
  Recorder::clear();
  feed(load_hex_capture(file), chunk);
  return Recorder::events();
}

}  // namespace zel::test

#endif  // ZELRDS_TESTS_CAPTURE_H
