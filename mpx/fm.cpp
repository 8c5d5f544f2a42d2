// IQ front end: complex samples of one station -> first decimation with
// the station's mixing folded into its filter (complex taps, evaluated only
// at its output instants, the rotation left over taken out at the lower
// rate) -> channel filter and second decimation -> FM discriminator.
#include <cmath>
#include <complex>
// liquid-dsp takes std::complex when <complex> comes first.
#include <liquid/liquid.h>
#include <cstring>
#include <new>

#include "iq_samples.h"
#include "zel_rds_iq.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Input samples handled per piece (the history buffers' size).
constexpr std::size_t kPiece = 8192;
// The first stage decimates to at least this rate, so that the second
// (by 2) leaves at least 240 kHz: room for the channel and its stop band.
constexpr double kStage1MinOutHz = 480000.0;
// The first stage passes a little more than the channel, which the second
// cuts to size; what it leaves folds beyond the channel's stop band.
constexpr double kStage1PassHz = 100000.0;
constexpr float kStopDb = 60.0f;
// Steps of an oscillator between two renormalisations.
constexpr unsigned kRenormSteps = 1024;
// Level average: about a second of channel samples.
constexpr double kLevelSeconds = 1.0;

struct Fir {
  // Taps reversed (oldest sample first), real and imaginary parts.
  float *re = nullptr, *im = nullptr;
  unsigned len = 0;
  bool complex_taps = false;
  // History: len - 1 samples of the last piece, then the piece.
  float *xi = nullptr, *xq = nullptr;
  std::size_t cap = 0;
};

bool design(Fir &f, double rate_hz, double pass_hz, double stop_hz, double shift_hz,
            std::size_t piece) {
  unsigned n = 1;
  float *h = nullptr;
  if (stop_hz > pass_hz) {
    n = zel::mpx::kaiser_taps((stop_hz - pass_hz) / rate_hz, kStopDb);
    n |= 1u;  // odd: a centre tap
  }
  f.len = n;
  f.cap = piece + n - 1;
  f.re = new (std::nothrow) float[n];
  f.im = new (std::nothrow) float[n];
  h = new (std::nothrow) float[n];
  f.xi = new (std::nothrow) float[f.cap]();
  f.xq = new (std::nothrow) float[f.cap]();
  if (!f.re || !f.im || !h || !f.xi || !f.xq) {
    delete[] h;
    return false;
  }
  if (n == 1) {
    h[0] = 1;
  } else {
    liquid_firdes_kaiser(n, static_cast<float>((pass_hz + stop_hz) / 2 / rate_hz), kStopDb, 0.0f,
                         h);
  }
  double sum = 0;
  for (unsigned k = 0; k < n; ++k) sum += h[k];
  // Band-pass taps h[k] e^{jwk}: the mixing folded in (see execute).
  const double w = 2 * kPi * shift_hz / rate_hz;
  f.complex_taps = shift_hz != 0;
  for (unsigned k = 0; k < n; ++k) {
    const double g = h[k] / sum;
    f.re[n - 1 - k] = static_cast<float>(g * std::cos(w * k));
    f.im[n - 1 - k] = static_cast<float>(g * std::sin(w * k));
  }
  delete[] h;
  return true;
}

void release(Fir &f) {
  delete[] f.re;
  delete[] f.im;
  delete[] f.xi;
  delete[] f.xq;
}

// Inlined into their one caller, so that they are built for its
// instruction set (run_piece below).
#if defined(__GNUC__)
#define ZEL_FM_INLINE inline __attribute__((always_inline))
#else
#define ZEL_FM_INLINE inline
#endif

// Dot products of the taps with the history ending at the newest sample.
// Complex taps: (sum re*xi - im*xq, sum re*xq + im*xi).
ZEL_FM_INLINE std::complex<float> dot_complex(const float *re, const float *im, const float *xi,
                                              const float *xq, unsigned n) {
  float a = 0, b = 0, c = 0, d = 0;
#pragma omp simd reduction(+ : a, b, c, d)
  for (unsigned k = 0; k < n; ++k) {
    a += re[k] * xi[k];
    b += im[k] * xq[k];
    c += re[k] * xq[k];
    d += im[k] * xi[k];
  }
  return {a - b, c + d};
}

// Real taps.
ZEL_FM_INLINE std::complex<float> dot_real(const float *re, const float *xi, const float *xq,
                                           unsigned n) {
  float a = 0, c = 0;
#pragma omp simd reduction(+ : a, c)
  for (unsigned k = 0; k < n; ++k) {
    a += re[k] * xi[k];
    c += re[k] * xq[k];
  }
  return {a, c};
}

// The filter's output with x[at] the newest sample (history index).
ZEL_FM_INLINE std::complex<float> fir_at(const Fir &f, std::size_t at) {
  const float *xi = f.xi + at + 1 - f.len, *xq = f.xq + at + 1 - f.len;
  return f.complex_taps ? dot_complex(f.re, f.im, xi, xq, f.len) : dot_real(f.re, xi, xq, f.len);
}

// Moves the last len - 1 samples to the front, after `used` samples.
void keep_tail(Fir &f, std::size_t used) {
  const std::size_t keep = f.len - 1;
  std::memmove(f.xi, f.xi + used, keep * sizeof(float));
  std::memmove(f.xq, f.xq + used, keep * sizeof(float));
}

// atan2 within 1e-6 rad (a minimax polynomial of atan on [0, 1], then the
// octant): the discriminator's error stays 120 dB below full deviation, at
// a fraction of the library call's cost.
ZEL_FM_INLINE float fast_atan2(float y, float x) {
  constexpr float kHalfPi = 1.57079632679f, kPiF = 3.14159265359f;
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float hi = ax > ay ? ax : ay, lo = ax > ay ? ay : ax;
  if (hi == 0) return 0;
  const float t = lo / hi, t2 = t * t;
  float a =
      ((((((-0.0040540580f * t2 + 0.0218612288f) * t2 - 0.0559098861f) * t2 + 0.0964200441f) * t2 -
         0.1390853351f) *
            t2 +
        0.1994653599f) *
           t2 -
       0.3332985605f) *
          t2 * t +
      t;
  if (ay > ax) a = kHalfPi - a;
  if (x < 0) a = kPiF - a;
  return y < 0 ? -a : a;
}

}  // namespace

struct zel_rds_fm {
  double rate_hz, mpx_rate_hz;
  unsigned d1, d2;
  Fir s1, s2;
  unsigned phase1 = 0, phase2 = 0;  // input samples until the next output of each stage
  // The rotation e^{-jwt} left over by the first stage's band-pass taps,
  // stepped by e^{-jw d1} per output.
  std::complex<double> rot{1, 0}, rot_step{1, 0};
  unsigned rot_steps = 0;
  std::complex<float> last{0, 0};
  float level = 0, level_alpha;
  float mpx_scale;
  uint64_t samples = 0, mpx = 0;
};

namespace {

// The two stages and the discriminator over a piece of m samples in the
// first stage's history; returns the MPX samples written. Where the
// compiler can, a second build of it for AVX2 and FMA (its dot products
// inlined) is chosen at load time on processors that have them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("arch=haswell", "default")))
#endif
std::size_t
run_piece(zel_rds_fm *f, std::size_t m, float *mpx) {
  std::size_t out = 0;
  // First stage: an output at every d1-th sample.
  std::size_t got1 = 0;
  float *yi = f->s2.xi + f->s2.len - 1, *yq = f->s2.xq + f->s2.len - 1;
  std::size_t k = f->phase1;
  double rr = f->rot.real(), ri = f->rot.imag();
  const double sr = f->rot_step.real(), si = f->rot_step.imag();
  for (; k < m; k += f->d1) {
    const std::complex<float> y = fir_at(f->s1, f->s1.len - 1 + k);
    yi[got1] = static_cast<float>(y.real() * rr - y.imag() * ri);
    yq[got1] = static_cast<float>(y.real() * ri + y.imag() * rr);
    const double t = rr * sr - ri * si;
    ri = rr * si + ri * sr;
    rr = t;
    // The rotation's magnitude drifts by rounding: back to 1 at fixed
    // steps, so that the output does not depend on the calls' cuts.
    if (++f->rot_steps == kRenormSteps) {
      const double g = 1 / std::sqrt(rr * rr + ri * ri);
      rr *= g;
      ri *= g;
      f->rot_steps = 0;
    }
    ++got1;
  }
  f->rot = {rr, ri};
  f->phase1 = static_cast<unsigned>(k - m);
  keep_tail(f->s1, m);
  // Second stage, then the discriminator.
  std::size_t j = f->phase2;
  for (; j < got1; j += f->d2) {
    const std::complex<float> y = fir_at(f->s2, f->s2.len - 1 + j);
    const std::complex<float> v = y * std::conj(f->last);
    f->last = y;
    mpx[out++] = fast_atan2(v.imag(), v.real()) * f->mpx_scale;
    f->level += f->level_alpha * (std::norm(y) - f->level);
  }
  f->phase2 = static_cast<unsigned>(j - got1);
  keep_tail(f->s2, got1);
  return out;
}

}  // namespace

extern "C" {

ZEL_RDS_MPX_EXPORT zel_rds_fm *ZEL_RdsFmCreate(double rate_hz, double offset_hz) {
  if (!(rate_hz >= ZEL_RDS_FM_MIN_RATE_HZ && rate_hz <= ZEL_RDS_FM_MAX_RATE_HZ)) return nullptr;
  if (!(std::fabs(offset_hz) + ZEL_RDS_FM_STOP_HZ <= rate_hz / 2)) return nullptr;
  auto *f = new (std::nothrow) zel_rds_fm;
  if (f == nullptr) return nullptr;
  f->rate_hz = rate_hz;
  f->d1 = rate_hz >= 2 * kStage1MinOutHz ? static_cast<unsigned>(rate_hz / kStage1MinOutHz) : 1;
  const double r1 = rate_hz / f->d1;
  f->d2 = r1 >= kStage1MinOutHz ? 2 : 1;
  f->mpx_rate_hz = r1 / f->d2;
  // The first stage keeps what folds onto the channel beyond its stop band;
  // undecimated it only mixes.
  const bool ok1 = f->d1 == 1 ? design(f->s1, rate_hz, 1, 0, offset_hz, kPiece)
                              : design(f->s1, rate_hz, kStage1PassHz, r1 - ZEL_RDS_FM_STOP_HZ,
                                       offset_hz, kPiece);
  const bool ok2 = design(f->s2, r1, ZEL_RDS_FM_PASS_HZ, ZEL_RDS_FM_STOP_HZ, 0, kPiece / f->d1 + 1);
  if (!ok1 || !ok2) {
    ZEL_RdsFmDestroy(f);
    return nullptr;
  }
  const double w = 2 * kPi * offset_hz / rate_hz;
  f->rot_step = std::polar(1.0, -w * f->d1);
  f->level_alpha = static_cast<float>(1 / (kLevelSeconds * f->mpx_rate_hz));
  f->mpx_scale = static_cast<float>(f->mpx_rate_hz / (2 * kPi * ZEL_RDS_FM_DEVIATION_HZ));
  ZEL_RdsFmReset(f);
  return f;
}

ZEL_RDS_MPX_EXPORT void ZEL_RdsFmDestroy(zel_rds_fm *f) {
  if (f == nullptr) return;
  release(f->s1);
  release(f->s2);
  delete f;
}

ZEL_RDS_MPX_EXPORT void ZEL_RdsFmReset(zel_rds_fm *f) {
  std::memset(f->s1.xi, 0, f->s1.cap * sizeof(float));
  std::memset(f->s1.xq, 0, f->s1.cap * sizeof(float));
  std::memset(f->s2.xi, 0, f->s2.cap * sizeof(float));
  std::memset(f->s2.xq, 0, f->s2.cap * sizeof(float));
  f->phase1 = f->phase2 = 0;
  f->rot = {1, 0};
  f->rot_steps = 0;
  f->last = {0, 0};
  f->level = 0;
  f->samples = f->mpx = 0;
}

ZEL_RDS_MPX_EXPORT double ZEL_RdsFmMpxRate(const zel_rds_fm *f) { return f->mpx_rate_hz; }

ZEL_RDS_MPX_EXPORT size_t ZEL_RdsFmMaxOut(const zel_rds_fm *f, size_t n) {
  return n / (f->d1 * f->d2) + 2;
}

ZEL_RDS_MPX_EXPORT size_t ZEL_RdsFmExecute(zel_rds_fm *f, uint8_t format, const void *iq, size_t n,
                                           float *mpx) {
  const auto *p = static_cast<const uint8_t *>(iq);
  const std::size_t bytes = ZEL_RdsIqSampleBytes(format);
  if (bytes == 0) return 0;
  std::size_t out = 0;
  while (n > 0) {
    const std::size_t m = n < kPiece ? n : kPiece;
    // The piece into the first stage's history, as floats.
    float *xi = f->s1.xi + f->s1.len - 1, *xq = f->s1.xq + f->s1.len - 1;
    zel::mpx::iq_split(format, p, m, xi, xq);
    out += run_piece(f, m, mpx + out);
    f->samples += m;
    p += m * bytes;
    n -= m;
  }
  f->mpx += out;
  return out;
}

ZEL_RDS_MPX_EXPORT void ZEL_RdsFmStats(const zel_rds_fm *f, zel_rds_fm_stats *s) {
  s->samples = f->samples;
  s->mpx = f->mpx;
  s->level_db = f->level > 0 ? 10.0f * std::log10(f->level) : -200.0f;
  s->rsvd = 0;
}

}  // extern "C"
