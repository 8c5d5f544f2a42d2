// The zelrds command-line tool: options of its commands and their entry
// points. Exit statuses follow BSD sysexits.
#ifndef ZELRDS_TOOLS_CLI_H
#define ZELRDS_TOOLS_CLI_H

#include <cstdint>
#include <string>
#include <vector>

namespace zelcli {

enum Exit : int {
  kExitOk = 0,
  kExitUsage = 64,  // EX_USAGE: bad options
  kExitData = 65,   // EX_DATAERR: bad input lines, or values out of range
  kExitInput = 66,  // EX_NOINPUT: an input file cannot be opened or read
  kExitIo = 74,     // EX_IOERR: writing the output failed
};

enum class InputFormat { kAuto, kHex, kBlocks };
enum class OutputFormat { kJsonl, kSummary };

struct DecodeOptions {
  std::vector<std::string> files;  // empty or "-": standard input
  InputFormat input = InputFormat::kAuto;
  OutputFormat output = OutputFormat::kJsonl;
  bool raw = false;      // every library event, no confirmation layer
  bool rbds = false;     // RBDS programme type names
  bool strict = false;   // stop at the first bad line
  uint32_t mask = 0;     // registration mask
  uint32_t selected = 0; // events printed: bit e = event e
  std::size_t chunk = 48;
  uint8_t error_level = 0;
};

// Parses an event list ("ps,radiotext" or "all") into the registration
// mask and the printed events; false with a message when a name is unknown.
bool parse_event_list(const std::string &list, uint32_t *mask, uint32_t *selected, std::string *error);

int run_decode(const DecodeOptions &o);

// Prints a message "zelrds: error: ..." on standard error.
void error_message(const std::string &msg);

// Writes the buffer to standard output; false when that fails.
bool write_stdout(std::string &buf);

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_CLI_H
