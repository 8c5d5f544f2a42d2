// Input of the decode command: RDS group logs in hex, one group per line
// ("D311 2409 2020 2020", "----" for a block not received), or the
// receiver's binary stream of 3-byte block records.
#ifndef ZELRDS_TOOLS_HEX_INPUT_H
#define ZELRDS_TOOLS_HEX_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zelcli {

// One line of a hex log.
struct HexGroup {
  uint16_t blk[4] = {0, 0, 0, 0};
  bool present[4] = {false, false, false, false};
};

enum class LineKind { kGroup, kSkip, kBad };

// Parses one line (without its line end; a trailing carriage return is
// allowed). Blank lines, comments (# or %) and log headers (<...>, as RDS Spy
// writes them) are kSkip. On kBad, *reason says what is wrong.
LineKind parse_hex_line(const char *s, std::size_t n, HexGroup &g, const char **reason);

// Writes the block records of a group: status byte (identity in bits 7..4,
// error level in bits 3..2), then the block MSB first. A missing block is
// left out; the third block is C' when block B says version B. Returns the
// number of bytes written (at most 12).
std::size_t group_records(const HexGroup &g, uint8_t error_level, uint8_t *out);

// True when the bytes look like a text log rather than block records: the
// records of blocks A and B carry status bytes below 0x20, which text never
// has.
bool looks_like_text(const uint8_t *p, std::size_t n);

// Reads a stream in large pieces and hands out lines or raw bytes without
// allocating per line.
class InputReader {
 public:
  explicit InputReader(std::FILE *f);

  // Fills the buffer for format detection; returns the bytes available.
  std::size_t peek(const uint8_t **p);

  // The next line, without its '\n'. A line longer than kMaxLine is returned
  // cut to kMaxLine with *too_long set (the rest is skipped). False at end.
  bool next_line(const char **s, std::size_t *n, bool *too_long);

  // The next piece of raw bytes; false at end.
  bool next_bytes(const uint8_t **p, std::size_t *n);

  // True when a read failed (as opposed to the end of the input).
  bool failed() const { return failed_; }
  int error() const { return errno_; }

  static constexpr std::size_t kMaxLine = 4096;

 private:
  bool fill();

  std::FILE *f_;
  std::vector<uint8_t> buf_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false;
  int errno_ = 0;
};

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_HEX_INPUT_H
