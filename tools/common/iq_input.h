// `zelrds decode --input iq`: the complex samples of a software radio for
// one station: raw cu8 (rtl_sdr), cs8, cs16 or cf32 at --rate, a
// two-channel IQ WAV file (SDR#, SDRconnect, SDR++; its rate from the
// header), or a SigMF recording (.sigmf-meta beside .sigmf-data: rate,
// format and centre frequency from the metadata). The station --offset Hz
// from the centre goes through the signal library's FM front end, then the
// MPX demodulator and the bit synchroniser into block records.
#ifndef ZELRDS_TOOLS_IQ_INPUT_H
#define ZELRDS_TOOLS_IQ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/block_records.h"
#include "common/input.h"

namespace zel::tool {

struct IqInputSettings {
  std::string format;       // cu8, cs8, cs16, cf32; empty: from the file, else cu8
  double rate_hz = 0;       // of raw samples; 0: from the file (required for raw)
  double offset_hz = 0;     // the station against the centre
  double frequency_hz = 0;  // the centre's frequency, 0: from the file or unknown
  uint8_t correction;       // ZEL_RDS_CORRECT_*
};

// The sample formats by name, in the signal library's numbering; -1 for
// a name that is none. SigMF's names (ci8, ci16_le, cf32_le) are taken.
int iq_format_by_name(const std::string &name);

std::unique_ptr<InputForm> make_iq_input(const IqInputSettings &s);

// True when the path names a SigMF recording (.sigmf-meta or .sigmf-data).
bool is_sigmf_path(const std::string &path);

// Where IQ samples come from: raw bytes, a SigMF recording's data, an IQ
// WAV file; with what the file says of them.
class IqSource {
 public:
  virtual ~IqSource() = default;
  // Up to max whole samples into buf [size: max x sample bytes]; 0 at the end.
  virtual std::size_t read(uint8_t *buf, std::size_t max) = 0;
  uint8_t format = 0;  // ZEL_RDS_IQ_*
  double rate_hz = 0;
  double frequency_hz = 0;  // of the centre, 0: unknown
};

// Opens the samples of an input: path names the file (empty: standard
// input, read through in), s the options that complete or override what
// the file says. Null, with the reason, when it cannot.
std::unique_ptr<IqSource> open_iq_source(ByteReader &in, const std::string &path,
                                         const IqInputSettings &s, std::string *error);

// One station's chain: the FM front end, the MPX demodulator and the bit
// synchroniser; its records go to a feed, its figures into the stats. The
// signal work (process) may run on any thread, one call at a time; what it
// delivers goes to the feed on the feed's thread.
class StationChain {
 public:
  // For samples at rate_hz whose centre is at frequency_hz (0: unknown),
  // the station s.offset_hz from it. Null, with the reason, when the front
  // end or the demodulator refuses.
  static std::unique_ptr<StationChain> create(double rate_hz, double frequency_hz,
                                              const IqInputSettings &s, RecordFeed &feed, Stats &st,
                                              std::string *error);
  ~StationChain();
  StationChain(const StationChain &) = delete;
  StationChain &operator=(const StationChain &) = delete;
  // n samples of the format (ZEL_RDS_IQ_*) through the signal chain.
  void process(uint8_t format, const void *iq, std::size_t n);
  // The records made so far to the feed, the figures to the stats; false
  // when the feed stops.
  bool deliver();
  // The last block judged and delivered; no sync at all is reported.
  ReadEnd end(const InputNote &note);
  double block_error_rate() const;

 private:
  StationChain() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Why the FM front end refuses a rate and offset.
std::string front_end_refusal(double rate_hz, double offset_hz);

// The report lines {label, value} of the station's figures.
std::vector<std::pair<std::string, std::string>> iq_report(const IqFigures &f);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_IQ_INPUT_H
