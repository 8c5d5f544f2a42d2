// The confirmation layer: on weak signals a block with an undetected error
// completes a false programme service name or RadioText, which the library,
// following its rules, reports like any other. This layer passes on a text
// only once it has been received again unchanged, and drops repeats of
// values already passed on. It sits between the library's callback and the
// printers; in raw mode it passes every event through.
//
//  - PS and PTYN: a name the library reports counts once each of its pairs
//    has come twice in a row with that value; a name that gives way to a
//    different one (two pairs or more changed: a new name, not a corrected
//    pair) counts when half of its pairs had.
//  - RadioText: a complete text counts once each of its pairs has come
//    twice in a row with that value; or, when the station starts a new text
//    (A/B flag, read in two groups) or the stream ends, once half of them
//    have and none replaced another value within the text's A/B period
//    (what a misread pair does).
//  The counts come from the groups as the input gives them, which run a few
//  groups ahead of the library's events (one buffer).
//  - EON: an other network counts once two groups named it; its PS is
//    assembled here from the 14A groups and counts when it has come complete
//    twice with the same characters.
//  - Clock time: only times whose fields are in range, once the station's
//    PI is confirmed, and that fit the time before them (the input's
//    groups, 11.4 a second, measure the time between).
//  - AF lists: once the code of each FM frequency has come twice in block C.
//  - RT+ tags: once the RadioText they point into is complete, and only
//    the tags sent while that text stands and received twice.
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
  // A whole group as the input gives it (a hex log line with all four
  // blocks): better evidence than records, whose framing can join blocks of
  // two damaged groups. Once called, records are no longer looked at.
  void on_input_group(const uint16_t *blk, const uint8_t *level) {
    grouped_ = true;
    on_group(blk, level);
  }
  // A line of the input, whole or not: the count that measures time.
  void on_input_line() { ++groups_; }
  // An event of the library.
  void on_event(uint8_t event, const void *payload) override;
  // The end of the stream: a text still standing counts.
  void finish();

 private:
  // How often each character pair of a text has come in a row with the
  // same value: a pair counts as received twice from 2 on.
  template <unsigned N>
  struct PairHistory {
    uint16_t value[N];
    uint8_t count[N];
    uint32_t period[N];  // the A/B period of the last reception
    bool rewritten[N];   // the value changed within one period
    void note(unsigned k, uint16_t v, uint32_t now = 0) {
      if (count[k] != 0 && value[k] == v) {
        if (count[k] < 255) ++count[k];
      } else {
        rewritten[k] = count[k] != 0 && period[k] == now;
        value[k] = v;
        count[k] = 1;
      }
      period[k] = now;
    }
    bool holds(unsigned k, const uint8_t *text) const {
      return value[k] == (text[2 * k] << 8 | text[2 * k + 1]);
    }
    // Pairs 0..n-1 of text that have come twice, matching.
    unsigned twice(const uint8_t *text, unsigned n) const {
      unsigned c = 0;
      for (unsigned k = 0; k < n && k < N; ++k) {
        if (count[k] >= 2 && holds(k, text)) ++c;
      }
      return c;
    }
    // A pair of text that replaced another value within its period and has
    // come once: what a misread pair looks like.
    bool misread(const uint8_t *text, unsigned n) const {
      for (unsigned k = 0; k < n && k < N; ++k) {
        if (count[k] == 1 && rewritten[k] && holds(k, text)) return true;
      }
      return false;
    }
  };
  // A name of four character pairs (PS; PTYN as C and D of two segments).
  struct NameCheck {
    uint8_t candidate[9];
    bool has_candidate;
    uint8_t passed[9];
    bool has_passed;
    uint8_t best;  // most pairs of the candidate that stood twice at once
    PairHistory<4> hist;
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
    uint8_t bytes[128];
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
  void flush_radiotext();
  bool rt_half_twice() const;
  void rt_flag(uint8_t ab);
  void rt_evidence(unsigned pair, uint16_t value);
  void rt_check();
  void name_check(NameCheck &check, uint8_t event);
  void name_pass(NameCheck &check, uint8_t event);
  void pass_radiotext(const uint8_t *text);
  void pass_rtplus();
  void pass_af();
  bool clock_time_fits(const zel_rds_ct &ct);
  void rtplus_evidence(const uint16_t *blk);
  void eon(const zel_rds_eon_evt &e);
  void eon_ps_pair(uint16_t pi, unsigned seg, uint16_t pair);
  Network *network(uint16_t pi, bool create);
  bool changed(Last &last, const void *p, std::size_t n);

  EventSink &down_;
  EventContext &ctx_;
  bool raw_;

  // Group assembly from the records: position in A B C D, values, levels.
  bool grouped_;
  bool pi_known_;  // the library has confirmed a PI
  int rec_pos_;
  uint16_t rec_blk_[4];
  uint8_t rec_level_[4];

  NameCheck ps_, ptyn_;
  uint8_t rt_text_[65];
  bool rt_has_;
  PairHistory<32> rt_hist_;
  uint8_t rt_hist_ab_;  // A/B flag of the groups in rt_hist_
  bool toggle_pending_;  // one group carried another A/B flag
  uint8_t toggle_ab_;
  bool toggle_ok_;       // the text before it counts if the flag holds
  uint8_t toggle_text_[65];
  unsigned rt_pairs_;   // pairs the text takes
  uint8_t rt_grp_;
  uint8_t rt_passed_[65];
  bool rt_has_passed_;
  Last last_[ZEL_RDS_EVT_COUNT];
  zel_rds_rtp rtp_;  // the last RT+ tags, waiting for their RadioText
  bool has_rtp_;
  zel_rds_af_list af_;  // the library's last list
  bool has_af_;
  uint8_t af_codes_[256];  // receptions of each AF code in block C
  uint8_t rtp_grp_;        // group type code that carries RT+, from 3A
  uint32_t rt_gen_;        // RadioTexts begun (A/B flag changes) so far
  uint32_t tag_gen_[64];   // by content type: rt_gen_ + 1 when last sent
  PairHistory<64> rtp_hist_;  // by content type: start << 8 | length
  uint64_t groups_;        // groups of the input so far, the tool's clock
  struct TimeMark {
    double minutes;  // clock time in minutes since MJD 0
    uint64_t groups;
    bool valid;
  };
  TimeMark ct_anchor_, ct_odd_;  // last time taken; last one refused
  static constexpr std::size_t kNetworks = 64;
  Network nets_[kNetworks];
  std::size_t net_count_;
};

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_CONFIRM_H
