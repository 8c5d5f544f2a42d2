// The scan's carrier finder on made-up channel measurements: what a band's
// power and mean frequencies look like beside stations, adjacent stations,
// and stations that come and go.
#include <gtest/gtest.h>

#include <vector>

#include "scan/carriers.h"

namespace zel::tool {
namespace {

// Nine channels, 0 and 8 outside the band looked at. A station at channel
// c shows its power there with a mean near 0, and most of it in c +- 1 with
// the mean 100 kHz off (towards the station).
struct Band {
  std::vector<float> power = std::vector<float>(9, -60.0f), mean = std::vector<float>(9, 0.0f);
  void station(int c, float db) {
    for (int d = -1; d <= 1; ++d) {
      if (c + d < 0 || c + d > 8 || power[c + d] > db) continue;
      power[c + d] = db;
      mean[c + d] = -100000.0f * d;
    }
  }
};

TEST(CarrierFinder, StationsAndNotTheChannelsBesideThem) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, float>> stations;
    std::vector<bool> on;  // channels 1..7
  };
  const Case cases[] = {
      {"one", {{3, -20}}, {false, false, true, false, false, false, false}},
      {"two 200 kHz apart", {{2, -20}, {4, -30}}, {false, true, false, true, false, false, false}},
      {"at the edge of the band looked at",
       {{1, -25}},
       {true, false, false, false, false, false, false}},
      {"below the threshold", {{3, -56}}, {false, false, false, false, false, false, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Band b;
    for (const auto &s : c.stations) b.station(s.first, s.second);
    CarrierFinder f(9, 1, 7, CarrierSettings());
    for (int block = 0; block < 3; ++block) f.update(b.power.data(), b.mean.data());
    for (int ch = 1; ch <= 7; ++ch) EXPECT_EQ(f.on(ch), c.on[ch - 1]) << "channel " << ch;
  }
}

TEST(CarrierFinder, HysteresisTakesAStationLateAndLetsItGoLater) {
  const CarrierSettings s;
  CarrierFinder f(9, 1, 7, s);
  Band quiet, loud, faded;
  loud.station(3, -20);
  faded.station(3, -58);  // 2 dB above the floor: below off_db
  f.update(quiet.power.data(), quiet.mean.data());
  // One block is not enough to take it.
  for (unsigned k = 1; k < s.on_blocks; ++k) f.update(loud.power.data(), loud.mean.data());
  EXPECT_FALSE(f.on(3));
  f.update(loud.power.data(), loud.mean.data());
  EXPECT_TRUE(f.on(3));
  // A short fade keeps it; a long one lets it go.
  for (unsigned k = 1; k < s.off_blocks; ++k) f.update(faded.power.data(), faded.mean.data());
  EXPECT_TRUE(f.on(3));
  f.update(loud.power.data(), loud.mean.data());
  for (unsigned k = 0; k < s.off_blocks; ++k) f.update(faded.power.data(), faded.mean.data());
  EXPECT_FALSE(f.on(3));
}

}  // namespace
}  // namespace zel::tool
