// RDS group logs in hex, one group per line: "D311 2409 2020 2020", "----"
// for a block not received, as RDS Spy and redsea write them. Anything after
// the fourth block is ignored; an RDS Spy time stamp there ("@2019/05/04
// 15:05:13.18") is kept as the line's receive time.
#ifndef ZELRDS_TOOLS_HEX_LOG_H
#define ZELRDS_TOOLS_HEX_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>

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

// Appends one line: four blocks in upper-case hex, "----" for a block not
// present, and a line end (the receive time is not written).
void append_hex_group(const HexGroup &g, std::string *out);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_HEX_LOG_H
