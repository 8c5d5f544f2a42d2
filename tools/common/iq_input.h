// `zelrds decode --input iq`: the complex samples of a software radio for
// one station: raw cu8 (rtl_sdr), cs8, cs16 or cf32 at --rate, a
// two-channel IQ WAV file (SDR#, SDRconnect, SDR++; its rate from the
// header), or a SigMF recording (.sigmf-meta beside .sigmf-data: rate,
// format and centre frequency from the metadata). The station --offset Hz
// from the centre goes through the signal library's FM front end, then the
// MPX demodulator and the bit synchroniser into block records.
#ifndef ZELRDS_TOOLS_IQ_INPUT_H
#define ZELRDS_TOOLS_IQ_INPUT_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/block_records.h"
#include "common/input.h"

namespace zel::tool {

struct IqInputSettings {
  std::string format;      // cu8, cs8, cs16, cf32; empty: from the file, else cu8
  double rate_hz = 0;      // of raw samples; 0: from the file (required for raw)
  double offset_hz = 0;    // the station against the centre
  double frequency_hz = 0; // the centre's frequency, 0: from the file or unknown
  uint8_t correction;      // ZEL_RDS_CORRECT_*
};

// The sample formats by name, in the signal library's numbering; -1 for
// a name that is none. SigMF's names (ci8, ci16_le, cf32_le) are taken.
int iq_format_by_name(const std::string &name);

std::unique_ptr<InputForm> make_iq_input(const IqInputSettings &s);

// True when the path names a SigMF recording (.sigmf-meta or .sigmf-data).
bool is_sigmf_path(const std::string &path);

// The report lines {label, value} of the station's figures.
std::vector<std::pair<std::string, std::string>> iq_report(const IqFigures &f);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_IQ_INPUT_H
