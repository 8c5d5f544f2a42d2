#include "common/json_out.h"

#include <cstdio>
#include <cstring>

#include "common/charset.h"

namespace zel::tool {

JsonOut &JsonOut::str(const char *s) { return str(s, std::strlen(s)); }

JsonOut &JsonOut::fixed(double v, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  value_prefix();
  out_.append(buf);
  return *this;
}

JsonOut &JsonOut::str(const char *s, std::size_t n) {
  static const char kHex[] = "0123456789abcdef";
  value_prefix();
  out_.push_back('"');
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out_.push_back('\\');
      out_.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      out_.append("\\u00");
      out_.push_back(kHex[c >> 4]);
      out_.push_back(kHex[c & 0xF]);
    } else {
      out_.push_back(static_cast<char>(c));
    }
  }
  out_.push_back('"');
  return *this;
}

JsonOut &JsonOut::rds(const uint8_t *text, std::size_t n, uint8_t code_table, bool trim) {
  std::size_t len = 0;
  while (len < n && text[len] != 0) ++len;
  if (trim) {
    while (len > 0 && rds_char(text[len - 1], code_table) == U' ') --len;
  }
  value_prefix();
  out_.push_back('"');
  for (std::size_t i = 0; i < len; ++i) {
    const char32_t cp = rds_char(text[i], code_table);
    if (cp == U'"' || cp == U'\\') out_.push_back('\\');
    append_utf8(out_, cp);
  }
  out_.push_back('"');
  return *this;
}

JsonOut &JsonOut::num(long long v) {
  value_prefix();
  char buf[24];
  char *p = buf + sizeof buf;
  const bool neg = v < 0;
  unsigned long long u =
      neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (neg) *--p = '-';
  out_.append(p, static_cast<std::size_t>(buf + sizeof buf - p));
  return *this;
}

JsonOut &JsonOut::hex16(uint16_t v) {
  static const char kHex[] = "0123456789ABCDEF";
  value_prefix();
  char buf[8] = {'"',           '0', 'x', kHex[v >> 12], kHex[(v >> 8) & 0xF], kHex[(v >> 4) & 0xF],
                 kHex[v & 0xF], '"'};
  out_.append(buf, sizeof buf);
  return *this;
}

}  // namespace zel::tool
