// The signal library allocates only when an object is created: this program
// replaces the C allocator for the whole process (liquid-dsp included, which
// a link-time wrap would not reach) and counts the calls while a modulator
// with stereo audio, a demodulator and a receiver run, and an IQ front end
// on a station of the modulator's FM-modulated 200 kHz off the centre. Not
// built with the sanitizers, which bring their own allocator.
#include <cmath>
#include <cstdio>
#include <vector>

#include "zel_rds_iq.h"
#include "zel_rds_mpx.h"

// glibc's own allocator, which the counting allocator below hands on to.
extern "C" {
void *__libc_malloc(size_t n);               // NOLINT(bugprone-reserved-identifier)
void *__libc_calloc(size_t n, size_t size);  // NOLINT(bugprone-reserved-identifier)
void *__libc_realloc(void *p, size_t n);     // NOLINT(bugprone-reserved-identifier)
void __libc_free(void *p);                   // NOLINT(bugprone-reserved-identifier)
}

namespace {

bool g_counting = false;
unsigned long g_calls = 0;

void note() {
  if (g_counting) ++g_calls;
}

void one_group(uint8_t *group, void *) {
  static const uint8_t g[8] = {0xD3, 0x11, 0x05, 0x40, 0xE0, 0xCD, 0x5A, 0x45};
  for (int i = 0; i < 8; ++i) group[i] = g[i];
}

size_t tones(float *lr, size_t frames, void *ctx) {
  auto *n = static_cast<unsigned long *>(ctx);
  for (size_t i = 0; i < frames; ++i, ++*n) {
    lr[2 * i] = static_cast<float>(0.5 * std::sin(0.06 * static_cast<double>(*n)));
    lr[2 * i + 1] = static_cast<float>(0.5 * std::sin(0.4 * static_cast<double>(*n)));
  }
  return frames;
}

void count_bit(uint8_t, float, void *ctx) { ++*static_cast<unsigned long *>(ctx); }
void count_block(const uint8_t *, void *ctx) { ++*static_cast<unsigned long *>(ctx); }

}  // namespace

extern "C" {
void *malloc(size_t n) {
  note();
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
  note();
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
  note();
  return __libc_realloc(p, n);
}
void free(void *p) { __libc_free(p); }
}

int main() {
  unsigned long frames = 0, bits = 0, blocks = 0;
  zel_rds_mod_config cfg;
  ZEL_RdsModDefaults(&cfg);
  cfg.groups = one_group;
  cfg.audio = tones;
  cfg.ctx = &frames;
  zel_rds_mod *m = ZEL_RdsModCreate(&cfg);
  // 228 kHz: no resampler in the demodulator; 192 kHz: with one.
  zel_rds_demod *d228 = ZEL_RdsDemodCreate(228000, count_bit, &bits);
  zel_rds_demod *d192 = ZEL_RdsDemodCreate(192000, count_bit, &bits);
  // The IQ path: 1 MS/s, the front end's two stages.
  ZEL_RdsModDefaults(&cfg);
  cfg.groups = one_group;
  cfg.sample_rate_hz = 1e6;
  zel_rds_mod *m_iq = ZEL_RdsModCreate(&cfg);
  zel_rds_fm *fm = ZEL_RdsFmCreate(1e6, 200000);
  unsigned long iq_bits = 0;
  zel_rds_demod *d_iq =
      fm ? ZEL_RdsDemodCreate(ZEL_RdsFmMpxRate(fm), count_bit, &iq_bits) : nullptr;
  std::vector<float> iq_mpx(100000), iq(2 * iq_mpx.size()),
      iq_out(fm ? ZEL_RdsFmMaxOut(fm, iq_mpx.size()) : 0);
  double phase = 0;
  // A receiver (demodulator and synchroniser) on the same signal as 16-bit
  // samples.
  zel_rds_rx *rx = ZEL_RdsRxCreate(228000, ZEL_RDS_CORRECT_DEFAULT, count_block, &blocks);
  std::vector<float> buf(22800);
  std::vector<int16_t> s16(buf.size());
  if (!m || !d228 || !d192 || !rx || !m_iq || !fm || !d_iq) return 1;
  g_counting = true;
  for (int block = 0; block < 50; ++block) {  // 5 s
    ZEL_RdsModGenerate(m, buf.data(), buf.size());
    ZEL_RdsDemodFloat(d228, buf.data(), buf.size());
    for (size_t i = 0; i < buf.size(); ++i) s16[i] = static_cast<int16_t>(buf[i] * 30000);
    ZEL_RdsDemodS16(d192, s16.data(), s16.size());
    ZEL_RdsRxS16(rx, s16.data(), s16.size());
    ZEL_RdsModGenerate(m_iq, iq_mpx.data(), iq_mpx.size());
    for (size_t i = 0; i < iq_mpx.size(); ++i) {
      phase += 2 * 3.14159265358979 * (200000 + ZEL_RDS_FM_DEVIATION_HZ * iq_mpx[i]) / 1e6;
      phase = std::remainder(phase, 2 * 3.14159265358979);
      iq[2 * i] = static_cast<float>(0.5 * std::cos(phase));
      iq[2 * i + 1] = static_cast<float>(0.5 * std::sin(phase));
    }
    const size_t n = ZEL_RdsFmExecute(fm, ZEL_RDS_IQ_CF32, iq.data(), iq_mpx.size(), iq_out.data());
    ZEL_RdsDemodFloat(d_iq, iq_out.data(), n);
  }
  ZEL_RdsRxFlush(rx);
  g_counting = false;
  const unsigned long calls = g_calls;
  ZEL_RdsModDestroy(m);
  ZEL_RdsDemodDestroy(d228);
  ZEL_RdsDemodDestroy(d192);
  ZEL_RdsRxDestroy(rx);
  ZEL_RdsModDestroy(m_iq);
  ZEL_RdsFmDestroy(fm);
  ZEL_RdsDemodDestroy(d_iq);
  std::printf(
      "allocations while modulating, demodulating and receiving 5 s: %lu (%lu bits, %lu blocks; "
      "%lu bits through IQ)\n",
      calls, bits, blocks, iq_bits);
  return calls == 0 && bits > 5000 && blocks > 150 && iq_bits > 5000 ? 0 : 1;
}
