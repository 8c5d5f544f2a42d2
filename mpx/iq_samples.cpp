#include "iq_samples.h"

#include <cmath>
#include <cstring>

#include "zel_rds_iq.h"

namespace zel::mpx {
namespace {

// Beyond this (120 dB above full scale) a float is clipped, so that the
// filters' sums stay finite.
constexpr float kMaxCf32 = 1e6f;

float clean(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return v > kMaxCf32 ? kMaxCf32 : v < -kMaxCf32 ? -kMaxCf32 : v;
}

}  // namespace

void iq_split(uint8_t format, const uint8_t *p, std::size_t m, float *xi, float *xq) {
  switch (format) {
    case ZEL_RDS_IQ_CU8:
      for (std::size_t k = 0; k < m; ++k) {
        xi[k] = (static_cast<float>(p[2 * k]) - 127.5f) * (1 / 127.5f);
        xq[k] = (static_cast<float>(p[2 * k + 1]) - 127.5f) * (1 / 127.5f);
      }
      break;
    case ZEL_RDS_IQ_CS8:
      for (std::size_t k = 0; k < m; ++k) {
        xi[k] = static_cast<int8_t>(p[2 * k]) / 128.0f;
        xq[k] = static_cast<int8_t>(p[2 * k + 1]) / 128.0f;
      }
      break;
    case ZEL_RDS_IQ_CS16:
      for (std::size_t k = 0; k < m; ++k) {
        const uint8_t *s = p + 4 * k;
        xi[k] = static_cast<int16_t>(static_cast<uint16_t>(s[0] | s[1] << 8)) / 32768.0f;
        xq[k] = static_cast<int16_t>(static_cast<uint16_t>(s[2] | s[3] << 8)) / 32768.0f;
      }
      break;
    default:
      for (std::size_t k = 0; k < m; ++k) {
        float v[2];
        std::memcpy(v, p + 8 * k, sizeof v);
        xi[k] = clean(v[0]);
        xq[k] = clean(v[1]);
      }
      break;
  }
}

unsigned kaiser_taps(double transition, double stop_db) {
  // N = (A - 7.95) / (14.26 df) + 1, J. F. Kaiser (1974).
  return static_cast<unsigned>(std::ceil((stop_db - 7.95) / (14.26 * transition))) + 1;
}

}  // namespace zel::mpx

extern "C" ZEL_RDS_MPX_EXPORT size_t ZEL_RdsIqSampleBytes(uint8_t format) {
  static const uint8_t kBytes[ZEL_RDS_IQ_FORMAT_COUNT] = {2, 2, 4, 8};
  return format < ZEL_RDS_IQ_FORMAT_COUNT ? kBytes[format] : 0;
}
