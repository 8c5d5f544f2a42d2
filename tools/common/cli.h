// The zelrds command-line tool: options of its commands, their entry
// points, and the exit statuses (BSD sysexits) with their one description.
#ifndef ZELRDS_TOOLS_CLI_H
#define ZELRDS_TOOLS_CLI_H

#include <cstdint>
#include <string>
#include <vector>

#include "zel_rds_bits.h"

namespace zel::tool {

// clang-format off
#define ZELCLI_EXIT_TABLE(X)                                                          \
  X(kExitOk,    0,  "success")                                                        \
  X(kExitUsage, 64, "usage error (an unknown option, a value out of range)")          \
  X(kExitData,  65, "bad input data (bad lines, bits without sync, a bad station file)") \
  X(kExitInput, 66, "an input file cannot be opened or read")                         \
  X(kExitUnavailable, 69, "a control port cannot be listened on (encode --live)")     \
  X(kExitSoftware, 70, "an internal error (such as memory exhausted)")              \
  X(kExitIo,    74, "the output cannot be written")
// clang-format on

#define ZELCLI_EXIT_ENUM(name, code, text) name = code,
enum Exit : int { ZELCLI_EXIT_TABLE(ZELCLI_EXIT_ENUM) };
#undef ZELCLI_EXIT_ENUM

// "Exit status: 0 success, 64 ...", for the help texts.
std::string exit_status_help();

enum class InputFormat { kAuto, kHex, kBlocks, kBits, kMpx, kV4l2, kIq };
enum class OutputFormat { kJsonl, kSummary, kHex, kLive };
// The JSON Lines: one object per event (ours), or one per group in redsea's
// key names and shapes.
enum class JsonStyle { kEvents, kRedsea };

struct DecodeOptions {
  std::vector<std::string> files;  // empty or "-": standard input
  InputFormat input = InputFormat::kAuto;
  OutputFormat output = OutputFormat::kJsonl;
  bool raw = false;       // every library event, no confirmation layer
  bool rbds = false;      // RBDS programme type names
  bool strict = false;    // stop at the first bad line
  uint32_t mask = 0;      // registration mask
  uint32_t selected = 0;  // events printed: bit e = event e
  std::size_t chunk = 0;  // bytes per decoder call; 0: one group (log line) per call
  uint8_t error_level[4] = {0, 0, 0, 0};         // given to every received block A..D
  uint8_t correction = ZEL_RDS_CORRECT_DEFAULT;  // bits: the synchroniser's setting
  double rate_hz = 171000;                       // mpx: the rate of raw samples
  int channel = 1;                               // mpx: the channel of a sound file, from 1
  bool rds2 = false;                             // mpx: the RDS2 streams 1-3 as well
  bool rate_given = false;                       // --rate was given
  std::string iq_format;    // iq: cu8, cs8, cs16, cf32 (empty: from the file, else cu8)
  double offset_hz = 0;     // iq: the station against the centre
  double frequency_hz = 0;  // iq: the centre's frequency (0: from the file or unknown)
  JsonStyle json = JsonStyle::kEvents;
  bool timestamp = false;        // the wall clock on every line
  bool time_from_start = false;  // the position in the input on every line
  bool bler = false;             // the block error rate on every line
  bool partial = false;          // RadioText also while it is incomplete
  std::string tmc_locations;     // a TMC location table folder (.DAT files), or empty
  std::string tmc_events;        // a TMC event list file, or empty
};

// Parses an event list ("ps,radiotext" or "all") into the registration
// mask and the printed events; false with a message when a name is unknown.
bool parse_event_list(const std::string &list, uint32_t *mask, uint32_t *selected,
                      std::string *error);

int run_decode(const DecodeOptions &o);

// Prints "zelrds: error: ..." on standard error, control characters of the
// message escaped.
void error_message(const std::string &msg);
// The same as "zelrds: note: ...", for what was done but should be known.
void note_message(const std::string &msg);

// Writes the buffer to standard output; false when that fails.
bool write_stdout(std::string &buf);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_CLI_H
