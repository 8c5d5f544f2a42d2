#include "hex_log.h"

#include <cstring>
#include <fstream>

namespace zel::tool {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

constexpr const char *kNotABlock = "a block is not 4 hex digits or ----";

}  // namespace

LineKind parse_hex_line(const char *s, std::size_t n, HexGroup &g, const char **reason) {
  std::size_t i = 0;
  while (i < n && is_space(s[i])) ++i;
  if (i == n || s[i] == '#' || s[i] == '%' || s[i] == '<') return LineKind::kSkip;
  for (int b = 0; b < 4; ++b) {
    if (b > 0) {
      if (i < n && !is_space(s[i])) {
        *reason = kNotABlock;
        return LineKind::kBad;
      }
      while (i < n && is_space(s[i])) ++i;
    }
    if (n - i < 4) {
      *reason = i == n ? "fewer than 4 blocks" : kNotABlock;
      return LineKind::kBad;
    }
    if (std::memcmp(s + i, "----", 4) == 0) {
      g.present[b] = false;
      g.blk[b] = 0;
    } else {
      unsigned v = 0;
      for (int k = 0; k < 4; ++k) {
        const int d = hex_digit(s[i + static_cast<std::size_t>(k)]);
        if (d < 0) {
          *reason = kNotABlock;
          return LineKind::kBad;
        }
        v = v << 4 | static_cast<unsigned>(d);
      }
      g.present[b] = true;
      g.blk[b] = static_cast<uint16_t>(v);
    }
    i += 4;
  }
  // Anything after the fourth block is ignored, but it must be apart from
  // the block.
  if (i < n && !is_space(s[i])) {
    *reason = kNotABlock;
    return LineKind::kBad;
  }
  g.rx_time = nullptr;
  g.rx_time_len = 0;
  while (i < n && is_space(s[i])) ++i;
  if (i < n && s[i] == '@') {
    std::size_t end = n;
    while (end > i + 1 && is_space(s[end - 1])) --end;
    g.rx_time = s + i + 1;
    g.rx_time_len = end - i - 1;
    // A time stamp is printable ASCII; a damaged one (a byte that is no
    // character, and so no UTF-8 for the JSON) is left out.
    for (std::size_t k = 0; k < g.rx_time_len; ++k) {
      const auto c = static_cast<unsigned char>(g.rx_time[k]);
      if (c < 0x20 || c > 0x7E) {
        g.rx_time = nullptr;
        g.rx_time_len = 0;
        break;
      }
    }
  }
  return LineKind::kGroup;
}

std::vector<HexGroup> read_hex_log(const std::string &path, std::size_t *bad) {
  std::vector<HexGroup> groups;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    HexGroup g;
    const char *reason = nullptr;
    const LineKind kind = parse_hex_line(line.data(), line.size(), g, &reason);
    if (kind == LineKind::kBad && bad != nullptr) ++*bad;
    if (kind != LineKind::kGroup) continue;
    g.rx_time = nullptr;
    g.rx_time_len = 0;
    groups.push_back(g);
  }
  return groups;
}

void append_hex_line(const uint16_t blk[4], const bool present[4], std::string *out) {
  static const char kDigits[] = "0123456789ABCDEF";
  char line[20];
  char *p = line;
  for (int b = 0; b < 4; ++b) {
    if (b > 0) *p++ = ' ';
    for (int shift = 12; shift >= 0; shift -= 4)
      *p++ = present[b] ? kDigits[(blk[b] >> shift) & 0xF] : '-';
  }
  *p++ = '\n';
  out->append(line, static_cast<std::size_t>(p - line));
}

void append_hex_line(const uint8_t group[8], std::string *out) {
  uint16_t blk[4];
  for (int b = 0; b < 4; ++b) blk[b] = static_cast<uint16_t>(group[2 * b] << 8 | group[2 * b + 1]);
  static const bool kAll[4] = {true, true, true, true};
  append_hex_line(blk, kAll, out);
}

}  // namespace zel::tool
