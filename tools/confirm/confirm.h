// The confirmation layer: on weak signals a block with an undetected error
// completes a false programme service name or RadioText, which the library,
// following its rules, reports like any other. This layer passes on a value
// only once the groups bear it out, and drops repeats of values already
// passed on. It sits between the library's callback and the printers; in
// raw mode it passes every event through.
//
// The evidence is every whole group of the input, handed over just before
// the library decodes it, so that evidence and events stay in step however
// the stream is cut into decoder calls. The checkers (checkers.h, one file
// per feature) say what confirms what.
#ifndef ZELRDS_TOOLS_CONFIRM_CONFIRM_H
#define ZELRDS_TOOLS_CONFIRM_CONFIRM_H

#include <cstdint>
#include <memory>

#include "common/events.h"

namespace zel::tool {
namespace confirm {
struct State;
struct Group;
}  // namespace confirm

class Confirmer : public EventSink {
 public:
  Confirmer(EventSink &down, EventContext &ctx, bool raw);
  ~Confirmer() override;
  Confirmer(const Confirmer &) = delete;
  Confirmer &operator=(const Confirmer &) = delete;

  // Forgets everything (a new stream).
  void reset();
  // The library was reset for the new station: the PI it reports next, if
  // it is the station's, is no news.
  void decoder_reset_for_station();
  // One group slot of the input went by (a log line, or a block A): the
  // count that measures time.
  void tick() { ++groups_; }
  // A whole group as the library was handed it: the evidence.
  void on_group(const confirm::Group &g);
  // An event of the library.
  void on_event(uint8_t event, const void *payload) override;
  // The end of the stream: a text still standing counts.
  void finish();

 private:
  EventSink &down_;
  EventContext &ctx_;
  bool raw_;
  uint64_t groups_ = 0;
  std::unique_ptr<confirm::State> s_;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_CONFIRM_CONFIRM_H
