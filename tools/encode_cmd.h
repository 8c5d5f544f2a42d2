// `zelrds encode` and `zelrds demo`: a station's settings, checked, handed
// to the library's encoder, and its groups written out.
#ifndef ZELRDS_TOOLS_ENCODE_CMD_H
#define ZELRDS_TOOLS_ENCODE_CMD_H

#include <cstdint>
#include <string>
#include <vector>

#include "zel_rds.h"

namespace CLI {
class App;
}

namespace zelcli {

// Settings as given (options, or the same names in a JSON file); empty =
// not given.
struct EncodeOptions {
  std::string config;
  std::string pi, pty, ms, ps, ps_scroll, af, ptyn, ct, code_table, features;
  std::vector<std::string> rt;
  int tp = -1, ta = -1;  // flags: -1 not given
  long groups = 0;       // 0: the default count
  bool cycle = false;
  std::string output = "hex";
};

// A station checked against every range, in the encoder's terms.
struct StationConfig {
  uint16_t pi = 0;
  uint8_t pty = 0;
  bool tp = false, ta = false, music = true;
  std::string ps = "        ";  // RDS bytes, 8..16 when scrolling
  bool scroll = false;
  uint8_t scroll_step = 0, scroll_delay = 0;
  std::vector<uint16_t> af;  // 10 kHz units
  struct Item {
    std::string text;  // RDS bytes
    uint8_t rtplus = 255;
  };
  std::vector<Item> rt;
  bool has_ptyn = false;
  std::string ptyn;
  bool has_ct = false;
  zel_rdse_ct ct{};
  int code_table = -1;
  uint32_t features = 0;
};

// Checks the settings; false with a message naming the setting and its range.
bool build_station(const EncodeOptions &o, StationConfig *st, std::string *error, bool *from_config);

// Configures the library's encoder and writes groups, 8 bytes each, blocks A
// to D most significant byte first: `groups` in continuous mode, or one
// complete cycle. False with a message when the encoder refuses.
bool encode_station(const StationConfig &st, long groups, bool cycle, std::vector<uint8_t> *out,
                    std::string *error);

void add_encode_command(CLI::App &app, EncodeOptions &o);
int run_encode(const EncodeOptions &o);

struct DemoOptions {
  unsigned seed = 1;
  double loss = 3.0;     // percent of blocks lost
  double errors = 5.0;   // percent of blocks received with a raised error level
  double flips = 0.5;    // percent of blocks with an undetected bit error
  long groups = 2280;    // 200 s of RDS
  bool raw = false;
};

void add_demo_command(CLI::App &app, DemoOptions &o);
int run_demo(const DemoOptions &o);

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_ENCODE_CMD_H
