// The sender of the signal library's tests: a station through the core
// encoder into the modulator.
#ifndef ZEL_MPX_TESTS_STATION_H
#define ZEL_MPX_TESTS_STATION_H

#include <cstdint>
#include <string>

#include "zel_rds.h"
#include "zel_rds_mpx.h"

namespace zel::test {

struct Station {
  uint16_t pi = 0xD311;
  uint8_t pty = 10;
  std::string ps = "ZELRDS";
  std::string rt = "zelrds: RDS from and to the multiplex signal";
  bool ct = true;  // 2026-12-24 18:00 UTC, +1 h
};

// Enables the core encoder for the station (continuous mode).
void start_encoder(const Station &st);
// A zel_rds_group_cback: the encoder's next group.
void next_group(uint8_t *group, void *ctx);

// Modulator for a station started with start_encoder.
zel_rds_mod *make_modulator(double rate_hz, bool pilot);

}  // namespace zel::test

#endif
