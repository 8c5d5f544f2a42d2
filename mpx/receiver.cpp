// Receiver: the demodulator's bits through a bit synchroniser into block
// records, in one object for hosts that want records rather than bits.
#include <new>

#include "zel_rds_mpx.h"

struct zel_rds_rx {
  zel_rds_demod *demod;
  zel_rds_sync sync;
  uint8_t correction;
  double rate_hz;
  zel_rds_block_cback on_block;
  void *ctx;
};

namespace {

// The demodulator's soft value (about 1 for a clean bit) as the
// synchroniser's signed reliability: 32 steps to a clean bit leave room for
// the surest; the sign stays the hard decision's, and a NaN is no
// reliability.
int8_t soft_value(uint8_t bit, float soft) {
  float v = soft * 32.0f;
  if (!(v > -127.0f)) v = v == v ? -127.0f : 0.0f;
  if (v > 127.0f) v = 127.0f;
  const auto q = static_cast<int8_t>(v);
  if (bit != 0) return q < 0 ? q : int8_t{-1};
  return q > 0 ? q : int8_t{0};
}

// The one place where the demodulator's decisions reach the synchroniser:
// the bit with its soft value, so that a block failing its checkword is
// corrected by the most likely error pattern.
void take_bit(zel_rds_rx *rx, uint8_t bit, float soft) {
  const int8_t v = soft_value(bit, soft);
  ZEL_RdsSyncSoft(&rx->sync, &v, 1, rx->on_block, rx->ctx);
}

void on_bit(uint8_t bit, float soft, void *ctx) { take_bit(static_cast<zel_rds_rx *>(ctx), bit, soft); }

}  // namespace

zel_rds_rx *ZEL_RdsRxCreate(double sample_rate_hz, uint8_t correction, zel_rds_block_cback on_block, void *ctx) {
  if (on_block == nullptr) return nullptr;
  auto *rx = new (std::nothrow) zel_rds_rx{};
  if (rx == nullptr) return nullptr;
  rx->demod = ZEL_RdsDemodCreate(sample_rate_hz, on_bit, rx);
  if (rx->demod == nullptr) {
    delete rx;
    return nullptr;
  }
  rx->correction = correction;
  rx->rate_hz = sample_rate_hz;
  rx->on_block = on_block;
  rx->ctx = ctx;
  ZEL_RdsSyncInit(&rx->sync, correction);
  return rx;
}

void ZEL_RdsRxDestroy(zel_rds_rx *rx) {
  if (rx == nullptr) return;
  ZEL_RdsDemodDestroy(rx->demod);
  delete rx;
}

void ZEL_RdsRxReset(zel_rds_rx *rx) {
  ZEL_RdsDemodReset(rx->demod);
  ZEL_RdsSyncInit(&rx->sync, rx->correction);
}

void ZEL_RdsRxFloat(zel_rds_rx *rx, const float *x, size_t n) { ZEL_RdsDemodFloat(rx->demod, x, n); }

void ZEL_RdsRxS16(zel_rds_rx *rx, const int16_t *x, size_t n) { ZEL_RdsDemodS16(rx->demod, x, n); }

void ZEL_RdsRxFlush(zel_rds_rx *rx) { take_bit(rx, 0, 0.0f); }

const zel_rds_sync *ZEL_RdsRxSync(const zel_rds_rx *rx) { return &rx->sync; }

void ZEL_RdsRxStats(const zel_rds_rx *rx, zel_rds_rx_stats *out) {
  ZEL_RdsDemodStats(rx->demod, &out->demod);
  out->seconds = static_cast<double>(out->demod.samples) / rx->rate_hz;
  out->blocks_sent = out->seconds * ZEL_RDS_BIT_RATE / ZEL_RDS_BLOCK_BITS;
  const zel_rds_sync &s = rx->sync;
  const double good = static_cast<double>(s.by_level[0]) + s.by_level[1] + s.by_level[2];
  const double bler = out->blocks_sent < 1 ? 0 : 1 - good / out->blocks_sent;
  out->block_error_rate = bler < 0 ? 0 : bler;
}
