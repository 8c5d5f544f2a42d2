// The decoder extension's events as JSON: the keys after "event", "pi"
// and "rx_time" (README, event table).
#ifndef ZELRDS_TOOLS_EXT_JSON_H
#define ZELRDS_TOOLS_EXT_JSON_H

#include <array>
#include <string>

#include "common/events.h"
#include "common/json_out.h"

namespace zel::tool {

// event: the tool's number of an extension event.
void write_ext_event(JsonOut &j, uint8_t event, const void *payload, const EventContext &ctx);

// Text from a station that says it is UTF-8, made valid (a bad sequence
// becomes U+FFFD); UCS-2 (big-endian) converted to UTF-8.
std::string utf8_text(const uint8_t *text, std::size_t n);
std::string ucs2_text(const uint8_t *text, std::size_t n);

// The urgency of a TMC message: the first event's default (event list),
// moved by the message's control codes; 0 when unknown.
char tmc_urgency(char base, int shift);

// The groups between a TMC service's messages, from its gap code 0..3.
int tmc_gap_groups(uint8_t gap);
// The names of the scope bits set ("national", "regional"), the widest
// first, null after the last.
std::array<const char *, 4> tmc_scopes(uint8_t scope);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_EXT_JSON_H
