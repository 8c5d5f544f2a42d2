// The biphase symbol of IEC 62106 as sent and as matched in the receiver.
#ifndef ZEL_MPX_BIPHASE_H
#define ZEL_MPX_BIPHASE_H

namespace zel::mpx {

// The shaped pulse is cut to this many bits either side of the symbol
// centre: beyond it its tails (falling as 1/t^2) hold under 0.1 % of its
// energy.
constexpr int kPulseSpanBits = 3;

// The shaped biphase symbol at t bits from its centre (|t| < span): an
// impulse pair (+ at -1/4 bit, - at +1/4 bit) through the data-shaping
// filter cos(pi f td / 4) for |f| < 2 / td, tapered over the outer two bits.
// The same shape is the receiver's matched filter, whose product with the
// sender's makes the raised cosine that is free of intersymbol
// interference at half-bit spacing.
double biphase_pulse(double t_bits);

// The largest value a train of these symbols (each +1 or -1) can reach: the
// sum of the pulse's magnitudes at the worst phase. The sender scales by it
// so that its RDS level is the signal's true peak.
double biphase_peak_bound();

}  // namespace zel::mpx

#endif
