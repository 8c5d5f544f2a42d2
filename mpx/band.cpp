// The band: a wideband input through liquid-dsp's rational-rate polyphase
// channeliser (firpfbchr_crcf) into the channels of the 100 kHz raster,
// with each channel's power and mean frequency. A raster off the centre is
// mixed onto it first (one oscillator for the whole band).
#include <cmath>
#include <complex>
// liquid-dsp takes std::complex when <complex> comes first.
#include <liquid/liquid.h>
#include <algorithm>
#include <cstring>
#include <new>

#include "iq_samples.h"
#include "zel_rds_iq.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The channel rate: at least this, so that a front end's stop band fits.
constexpr double kMinChannelRateHz = 2 * ZEL_RDS_FM_STOP_HZ + 40000.0;
constexpr double kMinRateHz = 1e6;
constexpr float kStopDb = 60.0f;
constexpr double kMaxStopHz = 150000.0;
// Input samples converted per piece.
constexpr std::size_t kPiece = 8192;
constexpr unsigned kRenormSteps = 1024;

using cf = std::complex<float>;

}  // namespace

struct zel_rds_band {
  firpfbchr_crcf bank = nullptr;
  unsigned channels = 0, decim = 0;
  double rate_hz = 0;
  // The raster's offset, taken out by an oscillator stepped per sample.
  std::complex<double> rot{1, 0}, rot_step{1, 0};
  unsigned rot_steps = 0;
  bool mix = false;
  float *xi = nullptr, *xq = nullptr;
  cf *pending = nullptr;  // input samples of an output instant not yet complete
  unsigned pending_n = 0;
  cf *y = nullptr;  // one output instant of every channel
  double *power = nullptr;
  std::complex<double> *corr = nullptr;  // sum of y[n] conj(y[n-1]) per channel
  cf *last = nullptr;
};

extern "C" {

ZEL_RDS_MPX_EXPORT zel_rds_band *ZEL_RdsBandCreate(double rate_hz, double raster_offset_hz) {
  const double channels = rate_hz / ZEL_RDS_BAND_RASTER_HZ;
  if (!(rate_hz >= kMinRateHz && rate_hz <= ZEL_RDS_FM_MAX_RATE_HZ)) return nullptr;
  if (std::fabs(channels - std::round(channels)) > 1e-6 ||
      !(std::fabs(raster_offset_hz) <= ZEL_RDS_BAND_RASTER_HZ / 2))
    return nullptr;
  auto *b = new (std::nothrow) zel_rds_band;
  if (b == nullptr) return nullptr;
  b->channels = static_cast<unsigned>(std::lround(channels));
  b->decim = static_cast<unsigned>(rate_hz / kMinChannelRateHz);
  b->rate_hz = rate_hz;
  const double out_hz = rate_hz / b->decim;
  // The prototype: the channel's pass band, and a stop band from where it
  // would fold onto the front end's stop band at the channel rate, or
  // nearer, so that a station 200 kHz away leaks little into the channel's
  // power and mean frequency.
  const double stop_hz = std::min(out_hz - ZEL_RDS_FM_STOP_HZ, kMaxStopHz);
  const unsigned need = zel::mpx::kaiser_taps((stop_hz - ZEL_RDS_BAND_PASS_HZ) / rate_hz, kStopDb);
  const unsigned m = (need + 2 * b->channels - 1) / (2 * b->channels);
  const unsigned len = 2 * b->channels * m;
  float *h = new (std::nothrow) float[len];
  b->xi = new (std::nothrow) float[kPiece];
  b->xq = new (std::nothrow) float[kPiece];
  b->pending = new (std::nothrow) cf[b->decim];
  b->y = new (std::nothrow) cf[b->channels];
  b->power = new (std::nothrow) double[b->channels];
  b->corr = new (std::nothrow) std::complex<double>[b->channels];
  b->last = new (std::nothrow) cf[b->channels];
  if (!h || !b->xi || !b->xq || !b->pending || !b->y || !b->power || !b->corr || !b->last) {
    delete[] h;
    ZEL_RdsBandDestroy(b);
    return nullptr;
  }
  liquid_firdes_kaiser(len, static_cast<float>((ZEL_RDS_BAND_PASS_HZ + stop_hz) / 2 / rate_hz),
                       kStopDb, 0.0f, h);
  // Unity gain in every channel (the bank's sum divides by the channels).
  double sum = 0;
  for (unsigned k = 0; k < len; ++k) sum += h[k];
  for (unsigned k = 0; k < len; ++k) h[k] = static_cast<float>(h[k] * b->channels / sum);
  b->bank = firpfbchr_crcf_create(b->channels, b->decim, m, h);
  delete[] h;
  if (b->bank == nullptr) {
    ZEL_RdsBandDestroy(b);
    return nullptr;
  }
  b->mix = raster_offset_hz != 0;
  b->rot_step = std::polar(1.0, -2 * kPi * raster_offset_hz / rate_hz);
  ZEL_RdsBandReset(b);
  return b;
}

ZEL_RDS_MPX_EXPORT void ZEL_RdsBandDestroy(zel_rds_band *b) {
  if (b == nullptr) return;
  if (b->bank != nullptr) firpfbchr_crcf_destroy(b->bank);
  delete[] b->xi;
  delete[] b->xq;
  delete[] b->pending;
  delete[] b->y;
  delete[] b->power;
  delete[] b->corr;
  delete[] b->last;
  delete b;
}

ZEL_RDS_MPX_EXPORT void ZEL_RdsBandReset(zel_rds_band *b) {
  firpfbchr_crcf_reset(b->bank);
  b->rot = {1, 0};
  b->rot_steps = 0;
  b->pending_n = 0;
  for (unsigned c = 0; c < b->channels; ++c) b->last[c] = 0;
}

ZEL_RDS_MPX_EXPORT unsigned ZEL_RdsBandChannels(const zel_rds_band *b) { return b->channels; }

ZEL_RDS_MPX_EXPORT double ZEL_RdsBandChannelRate(const zel_rds_band *b) {
  return b->rate_hz / b->decim;
}

ZEL_RDS_MPX_EXPORT size_t ZEL_RdsBandMaxOut(const zel_rds_band *b, size_t n) {
  return n / b->decim + 1;
}

ZEL_RDS_MPX_EXPORT size_t ZEL_RdsBandExecute(zel_rds_band *b, uint8_t format, const void *iq,
                                             size_t n, float *out, size_t stride, float *power_db,
                                             float *freq_hz) {
  const auto *p = static_cast<const uint8_t *>(iq);
  const std::size_t bytes = ZEL_RdsIqSampleBytes(format);
  if (bytes == 0) return 0;
  const unsigned half = b->channels / 2;
  for (unsigned c = 0; c < b->channels; ++c) b->power[c] = 0, b->corr[c] = 0;
  std::size_t got = 0;
  while (n > 0) {
    const std::size_t m = n < kPiece ? n : kPiece;
    zel::mpx::iq_split(format, p, m, b->xi, b->xq);
    for (std::size_t k = 0; k < m; ++k) {
      cf x(b->xi[k], b->xq[k]);
      if (b->mix) {
        x *= cf(static_cast<float>(b->rot.real()), static_cast<float>(b->rot.imag()));
        b->rot *= b->rot_step;
        // Back to magnitude 1 at fixed steps: the output does not depend on
        // the calls' cuts.
        if (++b->rot_steps == kRenormSteps) {
          b->rot /= std::abs(b->rot);
          b->rot_steps = 0;
        }
      }
      b->pending[b->pending_n++] = x;
      if (b->pending_n < b->decim) continue;
      b->pending_n = 0;
      firpfbchr_crcf_push(b->bank, b->pending);
      firpfbchr_crcf_execute(b->bank, b->y);
      // The bank's channel j lies at j x 100 kHz (j >= channels/2: below
      // the centre); ours are numbered from the lowest.
      for (unsigned c = 0; c < b->channels; ++c) {
        const cf y = b->y[(c + half) % b->channels];
        out[2 * (c * stride + got)] = y.real();
        out[2 * (c * stride + got) + 1] = y.imag();
        b->power[c] += std::norm(y);
        b->corr[c] += std::complex<double>(y * std::conj(b->last[c]));
        b->last[c] = y;
      }
      ++got;
    }
    p += m * bytes;
    n -= m;
  }
  for (unsigned c = 0; c < b->channels; ++c) {
    if (power_db != nullptr)
      power_db[c] = got > 0 && b->power[c] > 0
                        ? static_cast<float>(10 * std::log10(b->power[c] / got))
                        : -200.0f;
    if (freq_hz != nullptr)
      freq_hz[c] = static_cast<float>(std::arg(b->corr[c]) * ZEL_RdsBandChannelRate(b) / (2 * kPi));
  }
  return got;
}

}  // extern "C"
