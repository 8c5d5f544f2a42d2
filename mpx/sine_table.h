// A sine by table for the oscillators, whose phase is a 32-bit fraction of a
// cycle; 4096 entries keep spurs near -70 dB.
#ifndef ZEL_MPX_SINE_TABLE_H
#define ZEL_MPX_SINE_TABLE_H

#include <cstdint>

namespace zel::mpx {

constexpr unsigned kSineBits = 12;
extern const float *const kSineTable;  // 1 << kSineBits entries

inline float sine(uint32_t phase) { return kSineTable[phase >> (32 - kSineBits)]; }
inline float cosine(uint32_t phase) { return sine(phase + 0x40000000u); }

}  // namespace zel::mpx

#endif
