#include "biphase.h"

#include <cmath>

namespace zel::mpx {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The impulse response of the shaping filter H(f) = cos(pi f td / 4),
// |f| < 2 / td, with td = 1: the integral of cos(a f) cos(2 pi f t) over
// |f| < 2, in closed form.
double shaping_response(double t) {
  constexpr double a = kPi / 4;
  constexpr double f_max = 2.0;
  const double b = 2 * kPi * t;
  auto term = [](double w) { return std::fabs(w) < 1e-9 ? f_max : std::sin(w * f_max) / w; };
  return term(a + b) + term(a - b);
}

}  // namespace

double biphase_pulse(double t_bits) {
  const double at = std::fabs(t_bits);
  if (at >= kPulseSpanBits) return 0;
  // Flat over the central bit, a cosine taper to 0 at the span's end.
  constexpr double kFlat = 1.0;
  double w = 1;
  if (at > kFlat) {
    const double c = std::cos(kPi / 2 * (at - kFlat) / (kPulseSpanBits - kFlat));
    w = c * c;
  }
  return w * (shaping_response(t_bits + 0.25) - shaping_response(t_bits - 0.25));
}

double biphase_peak_bound() {
  constexpr int kPhases = 512;
  double peak = 0;
  for (int ph = 0; ph < kPhases; ++ph) {
    double sum = 0;
    for (int k = -kPulseSpanBits; k <= kPulseSpanBits; ++k)
      sum += std::fabs(biphase_pulse(static_cast<double>(ph) / kPhases + k));
    if (sum > peak) peak = sum;
  }
  return peak;
}

}  // namespace zel::mpx
