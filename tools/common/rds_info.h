// Names and conversions of RDS values that the tool prints:
// group types, RT+ content types, clock time, frequencies, PI codes,
// programme types, languages and countries.
#ifndef ZELRDS_TOOLS_RDS_INFO_H
#define ZELRDS_TOOLS_RDS_INFO_H

#include <cstdint>
#include <string>

#include "zel_rds.h"

namespace zel::tool {

// Group type codes (group number in the high nibble, 0xA or 0xB for the
// version) that the tool names.
constexpr uint8_t kGroup0A = 0x0A;
constexpr uint8_t kGroup2A = 0x2A;
constexpr uint8_t kGroup2B = 0x2B;
constexpr uint8_t kGroup3A = 0x3A;  // ODA announcements

// "0A", "14B", ... of a group type code (group number high nibble, 0xA or 0xB
// low nibble).
std::string group_name(uint8_t grp_type);

// RadioText Plus content type name ("item.title"), or null for unknown.
const char *rtplus_type_name(uint8_t content_type);
int rtplus_type_by_name(const std::string &name);

// Clock time as ISO 8601 local time with its offset, "2019-05-04T15:06:00+02:00";
// empty when a field is out of range (hour above 23, minute above 59).
std::string iso_clock_time(const zel_rds_ct &ct);
// Modified Julian day of a civil date in the proleptic Gregorian calendar.
long mjd_from_civil(int year, unsigned month, unsigned day);

// An AF list entry in kHz: FM entries are held in 10 kHz units, LF/MF in kHz.
long af_khz(uint16_t freq, uint8_t band);

// The call sign an RBDS PI code stands for (NRSC-4 PI assignment for K and
// W stations), or empty when the PI is not in those ranges.
std::string rbds_call_sign(uint16_t pi);
// The inverse: the PI of a four-letter K or W call sign (any case), or -1.
int rbds_pi(const std::string &call_sign);
// The coverage area of an RDS PI code (its second nibble).
const char *pi_area(uint16_t pi);

// The long programme type name ("Pop music"; RBDS: "Top 40").
const char *pty_long_name(uint8_t pty, bool rbds);
// The programme type number of a name pointer from zel_rds_pty_name_tbl,
// or -1.
int pty_of_name(const char *name);
// The programme type a station's operator names: a short (8-character) or
// long name of the RDS set, else of the RBDS set, in any case, spaces and
// punctuation left out, whole or a prefix that only one type's names start
// with ("ROCK" is RDS 11, Rock music; "TOP40" RBDS 9). -1 when none fits.
int pty_by_name(const std::string &name);
// The language of a language code (group 1A variant 3), or null.
const char *language_name(uint8_t code);
// The country of an extended country code and the PI's country nibble, or
// null when the tool does not know the pair.
const char *country_name(uint8_t ecc, uint16_t pi);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_RDS_INFO_H
