// Complex samples of the IQ formats (zel_rds_iq.h) as floats.
#ifndef ZEL_MPX_IQ_SAMPLES_H
#define ZEL_MPX_IQ_SAMPLES_H

#include <cstddef>
#include <cstdint>

namespace zel::mpx {

// n samples of a known format at p into xi and xq [size: n each];
// non-finite cf32 values become 0, those beyond +-1e6 are clipped.
void iq_split(uint8_t format, const uint8_t *p, std::size_t n, float *xi, float *xq);

}  // namespace zel::mpx

#endif
