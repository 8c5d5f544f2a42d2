// RDS group logs in hex, one group per line: "D311 2409 2020 2020", "----"
// for a block not received, as RDS Spy and redsea write them. Anything after
// the fourth block is ignored; an RDS Spy time stamp there ("@2019/05/04
// 15:05:13.18") is kept as the line's receive time.
//
// The one reader and writer of the format, for the tool, the tests, the
// fuzzers and the benchmarks (library zelrds_hex_log: the C++ library only;
// included as "hex_log/hex_log.h").
#ifndef ZELRDS_TOOLS_HEX_LOG_H
#define ZELRDS_TOOLS_HEX_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::tool {

// One line of a hex log.
struct HexGroup {
  uint16_t blk[4] = {0, 0, 0, 0};
  bool present[4] = {false, false, false, false};
  const char *rx_time = nullptr;  // into the line; null when it has none
  std::size_t rx_time_len = 0;
};

enum class LineKind { kGroup, kSkip, kBad };

// Parses one line (without its line end). Blank lines, comments (# or %)
// and log headers (<...>, as RDS Spy writes them) are kSkip. On kBad,
// *reason says what is wrong.
LineKind parse_hex_line(const char *s, std::size_t n, HexGroup &g, const char **reason);

// Every group of a log file, in order: lines that are no group (kSkip) and
// bad lines are left out, the latter counted in *bad when given. The groups
// carry no receive time. An unreadable file gives no groups.
std::vector<HexGroup> read_hex_log(const std::string &path, std::size_t *bad = nullptr);

// Appends one line: four blocks of four upper-case hex digits, "----" for a
// block not present, apart by one space, and a line feed.
void append_hex_line(const uint16_t blk[4], const bool present[4], std::string *out);
// The same for a group every block of which is present, as 8 bytes, blocks A
// to D most significant byte first.
void append_hex_line(const uint8_t group[8], std::string *out);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_HEX_LOG_H
