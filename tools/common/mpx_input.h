// `zelrds decode --input mpx`: the FM multiplex signal (a WAV or FLAC file
// read with libsndfile, or raw signed 16-bit little-endian mono samples, the
// form rtl_fm writes) through the signal library's demodulator and the bit
// synchroniser into block records; and the signal's figures for the
// summary. Without the signal library (liquid-dsp or libsndfile missing at
// build time) the reader refuses every input.
#ifndef ZELRDS_TOOLS_MPX_INPUT_H
#define ZELRDS_TOOLS_MPX_INPUT_H

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/block_records.h"
#include "common/input.h"

namespace zel::tool {

struct MpxInputSettings {
  double rate_hz = 171000;  // raw samples; a sound file's header gives its own
  int channel = 1;          // of a sound file, from 1
  uint8_t correction;       // ZEL_RDS_CORRECT_*
  bool progress = true;     // a progress line on a terminal's standard error
  bool rds2 = false;        // the RDS2 streams 1-3 as well (from ZEL_RDS2_MIN_RATE_HZ)
};

// The options of a command that reads MPX: --rate (of raw samples, k and M
// taken: 171k) and --channel (of a sound file); prefix starts their help
// texts. A command that also reads IQ samples takes rates up to
// max_rate_hz, iq_help saying so.
void add_mpx_input_options(CLI::App *cmd, double *rate_hz, int *channel, const std::string &prefix,
                           double max_rate_hz = 2e6, const std::string &iq_help = "");

// The transform of options in Hz: 2.4M, 171k, -200k.
CLI::AsNumberWithUnit hz_option();

// True when the tool was built with the signal library.
bool mpx_available();

std::unique_ptr<InputForm> make_mpx_input(const MpxInputSettings &s);

// True when the input starts as a sound file libsndfile reads (RIFF/RF64
// WAVE, FLAC): the magic bytes only.
bool looks_like_sound_file(const uint8_t *p, std::size_t n);

// The figures of the later point (the demodulator's figures are not sums).
SignalFigures signal_between(const SignalFigures &from, const SignalFigures &to);

// The report lines {label, value}: the signal's figures and the block error
// rate against the blocks its length carried (1 - blocks received intact
// or corrected / blocks sent).
std::vector<std::pair<std::string, std::string>> signal_report(const SignalFigures &f,
                                                               const SyncFigures &sync);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_MPX_INPUT_H
