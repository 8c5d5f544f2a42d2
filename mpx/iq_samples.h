// What the IQ front end and the band channeliser share: the complex
// samples of the IQ formats (zel_rds_iq.h) as floats, and the length of
// their filters.
#ifndef ZEL_MPX_IQ_SAMPLES_H
#define ZEL_MPX_IQ_SAMPLES_H

#include <cstddef>
#include <cstdint>

namespace zel::mpx {

// n samples of a known format at p into xi and xq [size: n each];
// non-finite cf32 values become 0, those beyond +-1e6 are clipped.
void iq_split(uint8_t format, const uint8_t *p, std::size_t n, float *xi, float *xq);

// Taps of a Kaiser-window low-pass filter with a transition band of
// transition (a share of the sample rate) and stop_db of stop-band
// attenuation, by Kaiser's estimate (liquid-dsp's own estimate leaks a
// search object in the version Debian has).
unsigned kaiser_taps(double transition, double stop_db);

}  // namespace zel::mpx

#endif
