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

#include "events.h"

namespace zelcli {

// Reception figures of one input.
struct Stats {
  uint64_t lines = 0;        // group lines (hex) or block runs (blocks)
  uint64_t lost_groups = 0;  // lines with all four blocks missing
  uint64_t blocks = 0;       // blocks received
  uint64_t missing = 0;      // blocks not received (hex "----")
  uint64_t levels[4] = {0, 0, 0, 0};  // received blocks by error level
  uint64_t group_types[32] = {0};     // by group number * 2 + version B
  uint64_t bad_lines = 0;
};

class Station : public EventSink {
 public:
  explicit Station(const EventContext &ctx) : ctx_(ctx) {}
  void on_event(uint8_t event, const void *payload) override;

  // The report, as lines of text.
  std::string report(const Stats &stats, bool rbds) const;

 private:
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
};

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_SUMMARY_H
