// The station report of `zelrds decode --output summary`: what the events
// said last, gathered while decoding, and the reception figures.
#ifndef ZELRDS_TOOLS_SUMMARY_H
#define ZELRDS_TOOLS_SUMMARY_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/block_records.h"
#include "common/events.h"
#include "decode/ext_summary.h"

namespace zel::tool {

// The figures between two points of one input (a station's share).
Stats stats_between(const Stats &from, const Stats &to);

class StationReport : public EventSink {
 public:
  explicit StationReport(const EventContext &ctx) : ctx_(ctx), ext_(ctx) {}
  void on_event(uint8_t event, const void *payload) override;

  // The report, as lines of text.
  std::string report(const Stats &stats, bool rbds) const;

 private:
  // The event handlers, by event number, and the report's steps, one per
  // part of the report (summary.cpp).
  struct Steps;
  friend struct Steps;

  struct Network {
    std::string ps, pty;
    std::vector<long> af_khz;
    int ta = -1, tp = -1;
  };

  const EventContext &ctx_;
  uint64_t counts_[ZEL_RDS_EVT_COUNT] = {0};
  bool has_pi_ = false;
  uint16_t pi_ = 0;
  int pty_ = -1;
  std::string pty_name_;
  int tp_ = -1, ta_ = -1, di_ = -1, ms_ = -1;
  std::string ps_, ptyn_, rt_;
  std::vector<std::pair<std::string, std::string>> rtplus_;
  std::vector<long> af_;
  char af_method_ = 0;
  std::string ct_;
  bool has_pin_ = false;
  zel_rds_pin pin_{};
  int ecc_ = -1, language_ = -1;
  std::map<uint16_t, Network> eon_;
  std::set<std::pair<uint16_t, uint8_t>> oda_;  // AID, application group (0x3A: announced)
  std::set<int> code_tables_;
  ExtSummary ext_;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_SUMMARY_H
