// The IQ front end and the band channeliser on arbitrary samples: byte 0
// picks the rate and offset, byte 1 the sample format and how the samples
// are cut into calls, the rest are samples. Properties: no crash, no more
// output than stated, finite output (the discriminator's within its
// range), and the same output however the input is cut.
#include <cmath>
#include <cstring>
#include <vector>

#include "harness.h"
#include "zel_rds_iq.h"

namespace {

struct Setup {
  double rate_hz, offset_hz;
};
constexpr Setup kSetups[] = {
    {2.4e6, 300000}, {1e6, -200000}, {300000, 0}, {3.2e6, 1e6}, {2.048e6, -850000}};

// The front end's output for the input cut every `cut` samples.
std::vector<float> front_end(const Setup &s, uint8_t format, const uint8_t *p, std::size_t n,
                             std::size_t cut) {
  zel_rds_fm *f = ZEL_RdsFmCreate(s.rate_hz, s.offset_hz);
  ZF_CHECK(f != nullptr);
  const std::size_t bytes = ZEL_RdsIqSampleBytes(format);
  std::vector<float> out, piece(ZEL_RdsFmMaxOut(f, cut));
  // The discriminator's largest value: half a turn per sample.
  const double most = ZEL_RdsFmMpxRate(f) / (2 * ZEL_RDS_FM_DEVIATION_HZ) + 1e-3;
  for (std::size_t done = 0; done < n; done += cut) {
    const std::size_t k = n - done < cut ? n - done : cut;
    const std::size_t m = ZEL_RdsFmExecute(f, format, p + done * bytes, k, piece.data());
    ZF_CHECK(m <= ZEL_RdsFmMaxOut(f, k));
    for (std::size_t i = 0; i < m; ++i)
      ZF_CHECK(std::isfinite(piece[i]) && std::fabs(piece[i]) <= most);
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(m));
  }
  zel_rds_fm_stats st;
  ZEL_RdsFmStats(f, &st);
  ZF_CHECK(st.samples == n && st.mpx == out.size() && std::isfinite(st.level_db));
  ZEL_RdsFmDestroy(f);
  return out;
}

// The band's channel samples, channel after channel, cut every `cut`.
std::vector<float> band(double rate_hz, uint8_t format, const uint8_t *p, std::size_t n,
                        std::size_t cut) {
  zel_rds_band *b = ZEL_RdsBandCreate(rate_hz, 30000);
  ZF_CHECK(b != nullptr);
  const unsigned ch = ZEL_RdsBandChannels(b);
  const std::size_t bytes = ZEL_RdsIqSampleBytes(format);
  const std::size_t stride = ZEL_RdsBandMaxOut(b, cut);
  std::vector<float> piece(2 * ch * stride), power(ch), freq(ch);
  std::vector<std::vector<float>> chans(ch);
  for (std::size_t done = 0; done < n; done += cut) {
    const std::size_t k = n - done < cut ? n - done : cut;
    const std::size_t m = ZEL_RdsBandExecute(b, format, p + done * bytes, k, piece.data(), stride,
                                             power.data(), freq.data());
    ZF_CHECK(m <= ZEL_RdsBandMaxOut(b, k));
    for (unsigned c = 0; c < ch; ++c) {
      ZF_CHECK(std::isfinite(power[c]) && std::isfinite(freq[c]));
      for (std::size_t i = 0; i < 2 * m; ++i) ZF_CHECK(std::isfinite(piece[2 * c * stride + i]));
      chans[c].insert(chans[c].end(), piece.begin() + static_cast<std::ptrdiff_t>(2 * c * stride),
                      piece.begin() + static_cast<std::ptrdiff_t>(2 * c * stride + 2 * m));
    }
  }
  ZEL_RdsBandDestroy(b);
  std::vector<float> all;
  for (const auto &c : chans) all.insert(all.end(), c.begin(), c.end());
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const Setup &s = kSetups[data[0] % (sizeof kSetups / sizeof kSetups[0])];
  const auto format = static_cast<uint8_t>(data[1] % ZEL_RDS_IQ_FORMAT_COUNT);
  const std::size_t cut = 1 + (data[1] >> 2) * 97u;
  data += 2;
  size -= 2;
  const std::size_t n = size / ZEL_RdsIqSampleBytes(format);
  const std::vector<float> whole = front_end(s, format, data, n, n > 0 ? n : 1);
  const std::vector<float> cut_up = front_end(s, format, data, n, cut);
  ZF_CHECK(whole.size() == cut_up.size() &&
           std::memcmp(whole.data(), cut_up.data(), whole.size() * sizeof(float)) == 0);
  if (data[-2] & 0x80) {
    const double rate = s.rate_hz >= 1e6 && std::fmod(s.rate_hz, 1e5) == 0 ? s.rate_hz : 1e6;
    const std::vector<float> b1 = band(rate, format, data, n, n > 0 ? n : 1);
    const std::vector<float> b2 = band(rate, format, data, n, cut);
    ZF_CHECK(b1.size() == b2.size() &&
             std::memcmp(b1.data(), b2.data(), b1.size() * sizeof(float)) == 0);
  }
  return 0;
}
