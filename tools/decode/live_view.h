// `zelrds decode --output live`: the station as a panel that is redrawn in
// place on a terminal (PI, PS, PTY, RadioText with its RT+ items, AF, clock
// time, TP/TA, the block error rate as a bar, the signal's level for MPX),
// or, when standard output is no terminal, one plain line per value that
// changes.
#ifndef ZELRDS_TOOLS_LIVE_VIEW_H
#define ZELRDS_TOOLS_LIVE_VIEW_H

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/block_records.h"
#include "common/events.h"

namespace zel::tool {

class LiveView : public EventSink {
 public:
  // terminal: redraw a panel in place; else plain lines. stats: the
  // figures of the stream (signal level), read at each draw.
  LiveView(std::FILE *out, const EventContext &ctx, bool terminal);
  void set_stats(const Stats *stats) { stats_ = stats; }
  void on_event(uint8_t event, const void *payload) override;
  void on_new_station() override;
  // After each group: redraws when the last draw is old enough.
  void end_group();
  // The end of a stream: the last draw.
  void end_stream();
  // False once writing failed.
  bool ok() const { return ok_; }

  // The panel's lines, width-limited (for the tests and the draw).
  std::vector<std::string> panel() const;

 private:
  struct Field {
    std::string value;
    bool changed = false;
  };
  void set(Field &f, const std::string &v);
  void draw();
  void write(const std::string &s);

  std::FILE *out_;
  const EventContext &ctx_;
  bool terminal_;
  const Stats *stats_ = nullptr;
  bool ok_ = true;
  // The fields, in the panel's order.
  Field pi_, ps_, pty_, tp_ta_, rt_, rtplus_, af_, ct_, ptyn_;
  std::size_t drawn_lines_ = 0;
  bool dirty_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_LIVE_VIEW_H
