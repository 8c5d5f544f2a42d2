// The RDS character set as a station sends it, turned into UTF-8 for output.
#ifndef ZELRDS_TOOLS_CHARSET_H
#define ZELRDS_TOOLS_CHARSET_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zel::tool {

// Appends the UTF-8 form of the n bytes of text, read in the code table that
// the station designated (0 G0, 1 G1, 2 G2; other values read as G0).
// Control codes (below 0x20) become spaces; a 0 byte ends the text.
void append_rds_text(std::string &out, const uint8_t *text, std::size_t n, uint8_t code_table);

// The same, as a new string.
std::string rds_text(const uint8_t *text, std::size_t n, uint8_t code_table);

// The code point of one RDS character in the given code table.
char32_t rds_char(uint8_t c, uint8_t code_table);

// The one UTF-8 decoder of every text that comes in (commands, options,
// station files, messages): the character at s[i], its length and code
// point, or 0 with what is wrong in *why. Strict, as RFC 3629 and the
// Unicode standard's table of well-formed byte sequences have it: overlong
// forms (C0 AF for '/', E0 80 AF), surrogates (ED A0 80) and code points
// above U+10FFFF are not UTF-8.
std::size_t next_utf8(const std::string &s, std::size_t i, char32_t *cp, const char **why);

// Turns UTF-8 text into RDS G0 bytes. False when the text is not UTF-8 or
// holds a character that G0 lacks; *bad then names it ("invalid UTF-8 (an
// overlong form: C0 AF)", "'x', which the RDS character set lacks"). With
// `replaced`, a character that G0 lacks is sent in its ASCII form where it
// has one (typographic dashes and quotes, the ellipsis, spaces of other
// widths) or as '?', and *replaced lists each such change ("'–' as '-'");
// text that is not UTF-8 is still refused.
bool utf8_to_rds(const std::string &utf8, std::string *rds, std::string *bad,
                 std::string *replaced = nullptr);

// Appends the UTF-8 encoding of one code point.
void append_utf8(std::string &out, char32_t cp);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_CHARSET_H
