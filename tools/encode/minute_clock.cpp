#include "encode/minute_clock.h"

namespace zel::tool {
namespace {

// Time in units of 1/2375 s, in which a group (104 bits at 1187.5 bit/s)
// takes exactly 208: whole numbers, so no minute change is misplaced.
constexpr uint64_t kUnitsPerSecond = 2375;
constexpr uint64_t kUnitsPerGroup = 208;
constexpr uint64_t kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr long kMinutesPerDay = 1440;
constexpr long kMjdOfUnixEpoch = 40587;  // 1970-01-01
constexpr double kSecondsPerGroup = 104.0 / 1187.5;

}  // namespace

MinuteClock::MinuteClock(const zel_rdse_ct &ct, unsigned second, uint64_t ref_group)
    : ref_minute_(static_cast<long>(ct.mjd) * kMinutesPerDay + ct.hour * 60L + ct.minute),
      ref_second_(second),
      ref_group_(ref_group),
      lto_(ct.lto) {}

long MinuteClock::minute_at(uint64_t g) const {
  const uint64_t units = ref_second_ * kUnitsPerSecond + (g - ref_group_) * kUnitsPerGroup;
  return ref_minute_ + static_cast<long>(units / kUnitsPerMinute);
}

zel_rdse_ct MinuteClock::ct_of(long minute) const {
  zel_rdse_ct ct{};
  ct.mjd = static_cast<uint32_t>(minute / kMinutesPerDay);
  ct.hour = static_cast<uint8_t>(minute % kMinutesPerDay / 60);
  ct.minute = static_cast<uint8_t>(minute % 60);
  ct.lto = lto_;
  ct.spare = 0;
  return ct;
}

double MinuteClock::unix_seconds_at(uint64_t g) const {
  const long start =
      (ref_minute_ - kMjdOfUnixEpoch * kMinutesPerDay) * 60 + static_cast<long>(ref_second_);
  return static_cast<double>(start) + static_cast<double>(g - ref_group_) * kSecondsPerGroup;
}

}  // namespace zel::tool
