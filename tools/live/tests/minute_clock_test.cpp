// The minute clock that places group 4A for the encode command and the live
// encoder: where each minute change falls, and the time it sends.
#include <gtest/gtest.h>

#include "encode/minute_clock.h"

using zel::tool::MinuteClock;

namespace {

constexpr uint32_t kMjd = 58607;  // 2019-05-04

zel_rdse_ct at(uint32_t mjd, uint8_t hour, uint8_t minute, uint8_t lto = 0) {
  zel_rdse_ct ct{};
  ct.mjd = mjd;
  ct.hour = hour;
  ct.minute = minute;
  ct.lto = lto;
  return ct;
}

}  // namespace

// A group takes 208/2375 s: the first group of a minute is the first that
// starts at or after its zeroth second, also when one starts exactly on it.
TEST(MinuteClock, ChangesAtTheFirstGroupOfEachMinute) {
  struct Case {
    const char *what;
    unsigned second;
    uint64_t ref_group;
    uint64_t change;  // first group of the next minute
    unsigned minutes_on;
  };
  const Case cases[] = {
      {"from a whole minute", 0, 0, 686, 1},         // 60 s = 685.1 groups
      {"exactly on a minute", 32, 0, 2375, 4},       // 32 s + 2375 groups = 240 s
      {"reference group later", 59, 1000, 1012, 1},  // 1 s = 11.4 groups
      {"52 minutes on", 0, 0, 35625, 52},            // 3120 s exactly
  };
  for (const Case &c : cases) {
    const MinuteClock clock(at(kMjd, 12, 0), c.second, c.ref_group);
    const long first = clock.minute_at(c.ref_group);
    EXPECT_FALSE(clock.minute_changes_at(c.ref_group)) << c.what;
    EXPECT_FALSE(clock.minute_changes_at(c.change - 1)) << c.what;
    EXPECT_TRUE(clock.minute_changes_at(c.change)) << c.what;
    EXPECT_FALSE(clock.minute_changes_at(c.change + 1)) << c.what;
    EXPECT_EQ(clock.minute_at(c.change) - first, static_cast<long>(c.minutes_on)) << c.what;
  }
  // Years on, still to the group: 10^9 groups are 87 578 947.37 s.
  const MinuteClock clock(at(kMjd, 0, 0), 0, 0);
  EXPECT_EQ(clock.minute_at(1000000000) - clock.minute_at(0), 1459649);
}

TEST(MinuteClock, TimeOfAMinuteAcrossMidnightWithItsOffset) {
  const uint8_t minus_5_30 = 0x20 | 11;
  const MinuteClock clock(at(kMjd, 23, 59, minus_5_30), 30, 0);
  const zel_rdse_ct ct = clock.ct_of(clock.minute_at(400));  // 30 s + 35 s: the next day
  EXPECT_EQ(ct.mjd, kMjd + 1);
  EXPECT_EQ(ct.hour, 0);
  EXPECT_EQ(ct.minute, 0);
  EXPECT_EQ(ct.lto, minus_5_30);
  EXPECT_EQ(ct.spare, 0);
  // The live clock's seconds: 1970-01-01 is MJD 40587.
  const MinuteClock epoch(at(40587, 0, 0), 0, 100);
  EXPECT_DOUBLE_EQ(epoch.unix_seconds_at(100), 0.0);
  EXPECT_NEAR(epoch.unix_seconds_at(100 + 2375), 208.0, 1e-9);
}
