// Decoder events as JSON Lines: one object per event, "event" first.
#ifndef ZELRDS_TOOLS_EVENTS_JSON_H
#define ZELRDS_TOOLS_EVENTS_JSON_H

#include <string>

#include "common/events.h"

namespace zel::tool {

// Appends one JSON object and its line end for the event.
void format_event(std::string &out, uint8_t event, const void *payload, const EventContext &ctx);

// Prints the selected events into a buffer that the caller flushes.
class JsonEventWriter : public EventSink {
 public:
  // selected: bit e set = print event e.
  JsonEventWriter(std::string &out, const EventContext &ctx, uint32_t selected)
      : out_(out), ctx_(ctx), selected_(selected) {}
  void on_event(uint8_t event, const void *payload) override;

 private:
  std::string &out_;
  const EventContext &ctx_;
  uint32_t selected_;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_EVENTS_JSON_H
