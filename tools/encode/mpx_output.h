// `zelrds encode --output mpx` (mpx_output.cpp): the FM multiplex signal.
#ifndef ZELRDS_TOOLS_ENCODE_MPX_OUTPUT_H
#define ZELRDS_TOOLS_ENCODE_MPX_OUTPUT_H

#include <memory>
#include <string>

#include "encode/output.h"
#include "zel_rds_mpx.h"

namespace zel::tool {

struct MpxOutputSettings {
  double rate_hz = 228000;  // ZEL_RDS_MPX_MIN_RATE_HZ to 2 MHz
  std::string file;         // .wav or .flac; empty: raw s16le on standard output
  bool pilot = false;       // the 19 kHz pilot (always with audio)
  bool rds2 = false;        // the groups on the RDS2 streams 1-3 as well
  std::string audio;        // a stereo sound file mixed in
  float rds_level = ZEL_RDS_MPX_RDS_LEVEL;
  float pilot_level = ZEL_RDS_MPX_PILOT_LEVEL;
  int preemphasis_us = 50;  // of the audio: 0, 50 or 75
};

// The writer, or null with the message and the exit status.
std::unique_ptr<GroupWriter> make_mpx_writer(const MpxOutputSettings &s, std::string *error, int *status);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_ENCODE_MPX_OUTPUT_H
