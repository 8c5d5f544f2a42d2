// The demodulator on arbitrary samples: byte 0 picks the rate, byte 1 the
// sample format and how the samples are cut into calls, the rest are
// samples. Properties: no crash, the bits handed out bounded by the time
// fed (the timing loop's range), soft values finite, and the measurements
// finite and inside the loops' ranges; non-finite samples act as zeros.
#include <cmath>
#include <cstring>
#include <vector>

#include "harness.h"
#include "zel_rds_mpx.h"

namespace {

constexpr double kRates[] = {128000, 171000, 192000, 228000, 250000, 1000000};

struct Count {
  uint64_t bits = 0;
  std::vector<uint8_t> seen;  // the bits, for inputs of floats
  static void on_bit(uint8_t bit, float soft, void *ctx) {
    ZF_CHECK(bit <= 1);
    ZF_CHECK(std::isfinite(soft));
    auto *c = static_cast<Count *>(ctx);
    ++c->bits;
    c->seen.push_back(bit);
  }
};

struct Bits {
  std::vector<uint8_t> bits;
  static void on_bit(uint8_t bit, float, void *ctx) {
    static_cast<Bits *>(ctx)->bits.push_back(bit);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const double rate = kRates[data[0] % (sizeof kRates / sizeof kRates[0])];
  const bool floats = data[1] & 1;
  const std::size_t cut = 1 + (data[1] >> 1) * 37u;
  Count count;
  zel_rds_demod *d = ZEL_RdsDemodCreate(rate, Count::on_bit, &count);
  ZF_CHECK(d != nullptr);
  data += 2;
  size -= 2;
  std::size_t samples = 0;
  if (floats) {
    std::vector<float> x(size / sizeof(float));
    std::memcpy(x.data(), data, x.size() * sizeof(float));
    for (std::size_t pos = 0; pos < x.size(); pos += cut)
      ZEL_RdsDemodFloat(d, x.data() + pos, x.size() - pos < cut ? x.size() - pos : cut);
    samples = x.size();
    // Non-finite samples (NaN, +-Inf) count as 0: the same bits as zeros in
    // their place, fed in one call.
    bool nonfinite = false;
    for (float &v : x) {
      if (!std::isfinite(v)) v = 0, nonfinite = true;
    }
    if (nonfinite) {
      Bits zeros;
      zel_rds_demod *z = ZEL_RdsDemodCreate(rate, Bits::on_bit, &zeros);
      ZF_CHECK(z != nullptr);
      ZEL_RdsDemodFloat(z, x.data(), x.size());
      ZEL_RdsDemodDestroy(z);
      ZF_CHECK(zeros.bits == count.seen);
    }
  } else {
    std::vector<int16_t> x(size / sizeof(int16_t));
    std::memcpy(x.data(), data, x.size() * sizeof(int16_t));
    for (std::size_t pos = 0; pos < x.size(); pos += cut)
      ZEL_RdsDemodS16(d, x.data() + pos, x.size() - pos < cut ? x.size() - pos : cut);
    samples = x.size();
  }
  zel_rds_demod_stats st;
  ZEL_RdsDemodStats(d, &st);
  ZF_CHECK(st.samples == samples);
  ZF_CHECK(st.bits == count.bits);
  // The timing loop keeps a bit within 16 +- 0.01 + its proportional step.
  ZF_CHECK(static_cast<double>(count.bits) <=
           static_cast<double>(samples) / rate * ZEL_RDS_BIT_RATE * 1.2 + 4);
  ZF_CHECK(std::isfinite(st.rds_level) && st.rds_level >= 0);
  ZF_CHECK(std::isfinite(st.pilot_level) && st.pilot_level >= 0);
  ZF_CHECK(std::fabs(st.carrier_offset_hz) <= 45);
  ZF_CHECK(std::fabs(st.clock_offset_ppm) <= 700);
  ZEL_RdsDemodDestroy(d);
  return 0;
}
