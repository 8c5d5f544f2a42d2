#include "common/text.h"

#include <cstdint>

#include "common/charset.h"

namespace zel::tool {

std::string printable(const std::string &s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    char32_t cp;
    const char *why;
    const std::size_t n = c >= 0x80 ? next_utf8(s, i, &cp, &why) : 0;
    if (n > 0) {
      out.append(s, i, n);
      i += n;
      continue;
    }
    out += "\\x";
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
    ++i;
  }
  return out;
}

}  // namespace zel::tool
