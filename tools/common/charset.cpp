// RDS character set to UTF-8.
//
// The code points follow the RDS basic character table G0 of IEC 62106
// (EN 50067:1998, Annex E, figure E.1). Positions 0x20..0x7F are ASCII but
// for four: 0x24 is the currency sign, 0x5E a horizontal bar, 0x60 a double
// vertical line and 0x7E an overline (the dollar sign stands at 0xAB).
//
// G1 (designator 0x0E0E) and G2 (0x1B6E) share the Latin lower half with G0;
// their Greek and Cyrillic upper halves are not tabulated here, so their
// upper-half bytes are shown as in G0 (the designation itself is reported as
// its own event).
#include "common/charset.h"

#include <cstdio>

namespace zel::tool {
namespace {

constexpr uint8_t kFirstPrintable = 0x20;

// clang-format off
// EN 50067:1998, Annex E, figure E.1: code table G0, columns 2..F.
constexpr char32_t kG0[224] = {
  // 0x20
  U' ', U'!', U'"', U'#', 0x00A4, U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
  // 0x30
  U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
  // 0x40
  U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
  // 0x50
  U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', 0x2015, U'_',
  // 0x60
  0x2016, U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
  // 0x70
  U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', 0x00AF, U' ',
  // 0x80: á à é è í ì ó ò ú ù Ñ Ç Ş ß ¡ Ĳ
  0x00E1, 0x00E0, 0x00E9, 0x00E8, 0x00ED, 0x00EC, 0x00F3, 0x00F2,
  0x00FA, 0x00F9, 0x00D1, 0x00C7, 0x015E, 0x00DF, 0x00A1, 0x0132,
  // 0x90: â ä ê ë î ï ô ö û ü ñ ç ş ğ ı ĳ
  0x00E2, 0x00E4, 0x00EA, 0x00EB, 0x00EE, 0x00EF, 0x00F4, 0x00F6,
  0x00FB, 0x00FC, 0x00F1, 0x00E7, 0x015F, 0x011F, 0x0131, 0x0133,
  // 0xA0: ª α © ‰ Ğ ě ň ő π € £ $ ← ↑ → ↓
  0x00AA, 0x03B1, 0x00A9, 0x2030, 0x011E, 0x011B, 0x0148, 0x0151,
  0x03C0, 0x20AC, 0x00A3, 0x0024, 0x2190, 0x2191, 0x2192, 0x2193,
  // 0xB0: º ¹ ² ³ ± İ ń ű µ ¿ ÷ ° ¼ ½ ¾ §
  0x00BA, 0x00B9, 0x00B2, 0x00B3, 0x00B1, 0x0130, 0x0144, 0x0171,
  0x00B5, 0x00BF, 0x00F7, 0x00B0, 0x00BC, 0x00BD, 0x00BE, 0x00A7,
  // 0xC0: Á À É È Í Ì Ó Ò Ú Ù Ř Č Š Ž Đ Ŀ
  0x00C1, 0x00C0, 0x00C9, 0x00C8, 0x00CD, 0x00CC, 0x00D3, 0x00D2,
  0x00DA, 0x00D9, 0x0158, 0x010C, 0x0160, 0x017D, 0x0110, 0x013F,
  // 0xD0: Â Ä Ê Ë Î Ï Ô Ö Û Ü ř č š ž đ ŀ
  0x00C2, 0x00C4, 0x00CA, 0x00CB, 0x00CE, 0x00CF, 0x00D4, 0x00D6,
  0x00DB, 0x00DC, 0x0159, 0x010D, 0x0161, 0x017E, 0x0111, 0x0140,
  // 0xE0: Ã Å Æ Œ ŷ Ý Õ Ø Þ Ŋ Ŕ Ć Ś Ź Ŧ ð
  0x00C3, 0x00C5, 0x00C6, 0x0152, 0x0177, 0x00DD, 0x00D5, 0x00D8,
  0x00DE, 0x014A, 0x0154, 0x0106, 0x015A, 0x0179, 0x0166, 0x00F0,
  // 0xF0: ã å æ œ ŵ ý õ ø þ ŋ ŕ ć ś ź ŧ, and 0xFF unassigned
  0x00E3, 0x00E5, 0x00E6, 0x0153, 0x0175, 0x00FD, 0x00F5, 0x00F8,
  0x00FE, 0x014B, 0x0155, 0x0107, 0x015B, 0x017A, 0x0167, U' ',
};
// clang-format on
static_assert(sizeof kG0 / sizeof kG0[0] == 256 - kFirstPrintable, "one entry per byte 0x20..0xFF");

}  // namespace

char32_t rds_char(uint8_t c, uint8_t /*code_table*/) {
  // Control codes (line break 0x0A, end of headline 0x0B, soft hyphen 0x1F,
  // and the carriage return a PS may carry) have no glyph of their own.
  if (c < kFirstPrintable) return U' ';
  return kG0[c - kFirstPrintable];
}

void append_utf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void append_rds_text(std::string &out, const uint8_t *text, std::size_t n, uint8_t code_table) {
  for (std::size_t i = 0; i < n && text[i] != 0; ++i)
    append_utf8(out, rds_char(text[i], code_table));
}

namespace {

// ASCII forms of characters that G0 lacks and texts from the web and from
// music libraries are full of.
struct Transliteration {
  char32_t cp;
  const char *ascii;
};
// clang-format off
constexpr Transliteration kAscii[] = {
  {U'\u2010', "-"}, {U'\u2011', "-"}, {U'\u2012', "-"}, {U'\u2013', "-"}, {U'\u2014', "-"}, {U'\u2015', "-"},
  {U'\u2212', "-"}, {U'\u2018', "'"}, {U'\u2019', "'"}, {U'\u201A', "'"}, {U'\u201B', "'"}, {U'\u2032', "'"},
  {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201E', "\""}, {U'\u201F', "\""}, {U'\u2033', "\""},
  {U'\u00AB', "\""}, {U'\u00BB', "\""}, {U'\u2039', "<"}, {U'\u203A', ">"}, {U'\u2026', "..."},
  {U'\u2022', "*"}, {U'\u00B7', "."}, {U'\u00A0', " "}, {U'\u2002', " "}, {U'\u2003', " "},
  {U'\u2009', " "}, {U'\u202F', " "}, {U'\u00A6', "|"}, {U'\u2122', "TM"},
};
// clang-format on

const char *ascii_form(char32_t cp) {
  for (const Transliteration &t : kAscii) {
    if (t.cp == cp) return t.ascii;
  }
  return "?";
}

}  // namespace

std::size_t next_utf8(const std::string &s, std::size_t i, char32_t *cp, const char **why) {
  const auto at = [&](std::size_t k) { return static_cast<uint8_t>(s[i + k]); };
  const uint8_t c = at(0);
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  // The lead byte gives the length and the range of the second byte
  // (Unicode, table 3-7); every later byte is 80..BF.
  std::size_t len = 0;
  uint8_t lo = 0x80, hi = 0xBF;
  const char *narrow = nullptr;  // what a second byte outside lo..hi makes
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0, narrow = "an overlong form";
    if (c == 0xED) hi = 0x9F, narrow = "a surrogate, which is no character";
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90, narrow = "an overlong form";
    if (c == 0xF4) hi = 0x8F, narrow = "a code point above U+10FFFF";
  } else {
    *why = c == 0xC0 || c == 0xC1   ? "an overlong form"
           : c >= 0xF5 && c <= 0xF7 ? "a code point above U+10FFFF"
                                    : "a byte that starts no character";
    return 0;
  }
  if (i + len > s.size()) {
    *why = "a truncated sequence";
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (at(k) < 0x80 || at(k) > 0xBF) {
      *why = "a truncated sequence";
      return 0;
    }
  }
  if (at(1) < lo || at(1) > hi) {
    *why = narrow;
    return 0;
  }
  char32_t v = c & (0x7Fu >> len);
  for (std::size_t k = 1; k < len; ++k) v = v << 6 | (at(k) & 0x3Fu);
  *cp = v;
  return len;
}

bool utf8_to_rds(const std::string &utf8, std::string *rds, std::string *bad,
                 std::string *replaced) {
  rds->clear();
  if (replaced != nullptr) replaced->clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const char *why = nullptr;
    const std::size_t len = next_utf8(utf8, i, &cp, &why);
    if (len == 0) {
      // The bytes of the sequence as far as its lead byte says it goes.
      const auto c = static_cast<uint8_t>(utf8[i]);
      const std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      std::string hex;
      for (std::size_t k = i; k < utf8.size() && k < i + want; ++k) {
        char b[4];
        std::snprintf(b, sizeof b, "%s%02X", k > i ? " " : "", static_cast<uint8_t>(utf8[k]));
        hex += b;
      }
      *bad = std::string("invalid UTF-8 (") + why + ": " + hex + ")";
      return false;
    }
    int found = -1;
    // The space at 0x7F and 0xFF stands for unassigned places: a space is 0x20.
    for (int b = 0; b < 224 && found < 0; ++b) {
      if (kG0[b] == cp) found = b + kFirstPrintable;
    }
    if (found < 0 && replaced != nullptr) {
      const char *ascii = ascii_form(cp);
      *replaced += std::string(replaced->empty() ? "" : ", ") + "'" + utf8.substr(i, len) +
                   "' as '" + ascii + "'";
      *rds += ascii;
      i += len;
      continue;
    }
    if (found < 0) {
      *bad = "'" + utf8.substr(i, len) + "', which the RDS character set lacks";
      return false;
    }
    rds->push_back(static_cast<char>(found));
    i += len;
  }
  return true;
}

std::string rds_text(const uint8_t *text, std::size_t n, uint8_t code_table) {
  std::string s;
  append_rds_text(s, text, n, code_table);
  return s;
}

}  // namespace zel::tool
