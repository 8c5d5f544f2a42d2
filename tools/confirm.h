// The confirmation layer: on weak signals a block with an undetected error
// completes a false programme service name or RadioText, which the library,
// following its rules, reports like any other. This layer passes on a text
// only once it has been received again unchanged, and drops repeats of
// values already passed on. It sits between the library's callback and the
// printers; in raw mode it passes every event through.
//
//  - PS and PTYN: a name the library reports counts once each of its pairs
//    has come again, matching, in later groups, with no differing pair in
//    between (a differing pair makes the library start the name anew).
//  - RadioText: a complete text counts once the library has reported it
//    unchanged in as many further groups as the text has segments.
//  - EON: an other network counts once two groups named it; its PS is
//    assembled here from the 14A groups and counts when it has come complete
//    twice with the same characters.
//  - Clock time: only times whose fields are in range.
//  - Everything else: passed on when it differs from what was passed last.
#ifndef ZELRDS_TOOLS_CONFIRM_H
#define ZELRDS_TOOLS_CONFIRM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "events.h"

namespace zelcli {

class Confirmer : public EventSink {
 public:
  Confirmer(EventSink &down, EventContext &ctx, bool raw) : down_(down), ctx_(ctx), raw_(raw) { reset(); }

  // Forgets everything (a new stream).
  void reset();
  // Block records about to be decoded: the evidence that confirms texts
  // already reported. Call before the library decodes them.
  void on_records(const uint8_t *records, std::size_t n);
  // An event of the library.
  void on_event(uint8_t event, const void *payload) override;

 private:
  // A name of four character pairs (PS; PTYN as C and D of two segments).
  struct NameCheck {
    uint8_t candidate[9];
    bool has_candidate;
    uint8_t seen;  // pairs received again, matching, since the candidate came
    uint8_t passed[9];
    bool has_passed;
  };
  struct Network {
    uint16_t pi;
    uint16_t groups;  // groups that named this network
    uint8_t ps[9];
    uint8_t ps_mask;
    uint8_t last_ps[9];
    bool has_last_ps;
    uint8_t passed_ps[9];
    bool has_passed_ps;
    uint8_t last[8][sizeof(zel_rds_eon_evt)];  // last payload passed on, per EON sub-type
    bool has_last[8];
  };
  // A small dedupe memory of one payload.
  struct Last {
    uint8_t bytes[96];
    bool valid;
    bool same(const void *p, std::size_t n) const { return valid && std::memcmp(bytes, p, n) == 0; }
    void set(const void *p, std::size_t n) {
      std::memcpy(bytes, p, n);
      valid = true;
    }
  };

  void on_group(const uint16_t *blk, const uint8_t *level);
  void name_evidence(NameCheck &check, unsigned pair, uint16_t value, uint8_t event);
  void name_candidate(NameCheck &check, const uint8_t *text, uint8_t event);
  void radiotext(const zel_rds_rt_evt &e);
  void eon(const zel_rds_eon_evt &e);
  void eon_ps_pair(uint16_t pi, unsigned seg, uint16_t pair);
  Network *network(uint16_t pi, bool create);
  bool changed(Last &last, const void *p, std::size_t n);

  EventSink &down_;
  EventContext &ctx_;
  bool raw_;

  // Group assembly from the records: position in A B C D, values, levels.
  int rec_pos_;
  uint16_t rec_blk_[4];
  uint8_t rec_level_[4];

  NameCheck ps_, ptyn_;
  uint8_t rt_text_[65];
  bool rt_has_;
  unsigned rt_streak_;
  uint8_t rt_passed_[65];
  bool rt_has_passed_;
  Last last_[ZEL_RDS_EVT_COUNT];
  static constexpr std::size_t kNetworks = 64;
  Network nets_[kNetworks];
  std::size_t net_count_;
};

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_CONFIRM_H
