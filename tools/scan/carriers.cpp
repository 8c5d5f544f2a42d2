#include "scan/carriers.h"

#include <algorithm>
#include <cmath>

namespace zel::tool {

CarrierFinder::CarrierFinder(std::size_t n, std::size_t first, std::size_t last,
                             const CarrierSettings &s)
    : first_(first), last_(last), s_(s), state_(n) {}

void CarrierFinder::update(const float *power_db, const float *mean_hz) {
  floor_ = *std::min_element(power_db, power_db + state_.size());
  for (std::size_t c = first_; c <= last_; ++c) {
    State &st = state_[c];
    const double above = power_db[c] - floor_;
    const double off_centre = std::fabs(mean_hz[c]);
    const bool against = st.on ? (above < s_.off_db || off_centre > 2 * s_.centred_hz)
                               : (above >= s_.on_db && off_centre <= s_.centred_hz);
    st.run = against ? st.run + 1 : 0;
    if (st.run >= (st.on ? s_.off_blocks : s_.on_blocks)) {
      st.on = !st.on;
      st.run = 0;
    }
  }
}

}  // namespace zel::tool
