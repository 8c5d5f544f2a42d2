// Decoder events as redsea prints them (`decode --json redsea`): one JSON
// object per group, with redsea's key names and shapes, so that scripts
// written for redsea's output read ours unchanged. The fields that every
// group carries (PI, group type, TP, programme type, and TA, music/speech
// and the DI bit of 0A, 0B and 15B) come from the group's own blocks; the
// others from the events the group brought (through the confirmation layer
// unless --raw).
#ifndef ZELRDS_TOOLS_REDSEA_JSON_H
#define ZELRDS_TOOLS_REDSEA_JSON_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/events.h"

namespace zel::tool {

class RedseaJsonWriter : public EventSink {
 public:
  // partial: print incomplete RadioTexts (as "partial_radiotext").
  RedseaJsonWriter(std::string &out, const EventContext &ctx, bool partial);
  ~RedseaJsonWriter() override;
  RedseaJsonWriter(const RedseaJsonWriter &) = delete;
  RedseaJsonWriter &operator=(const RedseaJsonWriter &) = delete;

  // The block records of one group, block A first (missing blocks left
  // out); the events that follow, up to end_group(), belong to it.
  void begin_group(const uint8_t *records, std::size_t n);
  // Writes the group's line (nothing before the first group).
  void end_group();
  void on_event(uint8_t event, const void *payload) override;

 private:
  struct Line;
  std::string &out_;
  const EventContext &ctx_;
  bool partial_;
  std::unique_ptr<Line> line_;
};

// redsea's name of a programme type ("No PTY", "Pop music"; RBDS "Top 40").
std::string redsea_pty_name(uint8_t pty, bool rbds);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_REDSEA_JSON_H
