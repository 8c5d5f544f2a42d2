// Where the stations of a band are: the channels of the 100 kHz raster
// whose power stands above the noise floor and whose mean frequency is near
// their centre (a channel beside a station sees half of it, off centre),
// with hysteresis, so that a station is taken once it has held for a while
// and let go once it has faded for longer.
#ifndef ZELRDS_TOOLS_SCAN_CARRIERS_H
#define ZELRDS_TOOLS_SCAN_CARRIERS_H

#include <cstddef>
#include <vector>

namespace zel::tool {

struct CarrierSettings {
  double on_db = 6;   // above the floor to be taken
  double off_db = 3;  // above the floor to be kept
  double centred_hz =
      25000;  // mean frequency within this of the centre to be taken (twice it to be kept)
  unsigned on_blocks = 2;    // measuring blocks in a row to take a station
  unsigned off_blocks = 10;  // ...and to let it go
};

class CarrierFinder {
 public:
  // Channels first..last (inclusive) of n are looked at; all n give the floor.
  CarrierFinder(std::size_t n, std::size_t first, std::size_t last, const CarrierSettings &s);
  // One measuring block: each channel's power (dB) and mean frequency (Hz).
  void update(const float *power_db, const float *mean_hz);
  bool on(std::size_t c) const { return state_[c].on; }
  // The noise floor of the last block: the weakest channel's power, those
  // at the edges of the input included (a channel beside a station sees
  // most of it, so that only an empty one shows the floor; in a band full
  // to its edges the weakest station stands for it and is not taken).
  float floor_db() const { return floor_; }

 private:
  struct State {
    bool on = false;
    unsigned run = 0;  // blocks in a row against the state
  };
  std::size_t first_, last_;
  CarrierSettings s_;
  std::vector<State> state_;
  float floor_ = 0;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_SCAN_CARRIERS_H
