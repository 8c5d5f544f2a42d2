// Decoder events as the tool passes them on: the library's own events, and
// the confirmation layer's, which take the same event numbers and payloads.
#ifndef ZELRDS_TOOLS_EVENTS_H
#define ZELRDS_TOOLS_EVENTS_H

#include <cstdint>

#include "zel_rds.h"

namespace zelcli {

// What the printers need beside the payload.
struct EventContext {
  uint8_t code_table = 0;      // last designated code table
  uint8_t rt_text[65] = {0};   // the RadioText as last received (RT+ tags point into it)
  uint8_t rt_ab = 0;           // A/B flag of that RadioText, 0 or 1
  bool rt_complete = false;    // that RadioText has every part
  bool rbds = false;           // RBDS programme type names and PI call signs
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // payload: as the library hands it for that event number.
  virtual void on_event(uint8_t event, const void *payload) = 0;
};

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_EVENTS_H
