// Names and conversions of RDS values that the tool prints: event names,
// group types, RT+ content types, clock time, frequencies, PI codes.
#ifndef ZELRDS_TOOLS_RDS_INFO_H
#define ZELRDS_TOOLS_RDS_INFO_H

#include <cstdint>
#include <string>

#include "zel_rds.h"

namespace zelcli {

// Stable snake_case name of a decoder event ("pi", "radiotext", ...); null
// for numbers that are no event.
const char *event_name(uint8_t event);
// The event number of a name, or -1.
int event_by_name(const std::string &name);
// The bit of the registration mask that enables the event; 0 for the events
// that are always delivered (0 and 16).
uint32_t event_mask_bit(uint8_t event);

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
// The coverage area of an RDS PI code (its second nibble).
const char *pi_area(uint16_t pi);

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_RDS_INFO_H
