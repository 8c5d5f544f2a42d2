// `zelrds scan`: every FM station of a wideband IQ stream or recording
// found and decoded at once.
#ifndef ZELRDS_TOOLS_SCAN_CMD_H
#define ZELRDS_TOOLS_SCAN_CMD_H

#include <CLI/CLI.hpp>

#include <string>

#include "common/cli.h"

namespace zel::tool {

struct ScanOptions {
  std::string file = "-";
  std::string format;       // raw samples: cu8 (default), cs8, cs16, cf32
  double rate_hz = 0;       // raw samples: required
  double frequency_hz = 0;  // the centre (a SigMF recording's own by default); 0: unknown
  std::string output = "jsonl";
  std::string events = "all";
  unsigned threads = 0;  // 0: one per core
  double on_db = 6;      // a channel this far above the noise floor is a station...
  double off_db = 3;     // ...until it falls below this
  bool rbds = false;
};

void add_scan_command(CLI::App &app, ScanOptions &o);
int run_scan(const ScanOptions &o);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_SCAN_CMD_H
