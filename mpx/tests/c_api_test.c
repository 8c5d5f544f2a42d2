/* The signal library from C99: a modulator's output into a demodulator
 * gives bits at the bit rate, and into a receiver block records; the IQ
 * front end and the band channeliser take the rates and offsets they state
 * and refuse the others. */
#include <stdio.h>
#include <string.h>

#include "zel_rds_iq.h"
#include "zel_rds_mpx.h"

static void one_group(uint8_t *group, void *ctx) {
  /* PI 0xD311, group 0A, PS segment 0 "ZE". */
  static const uint8_t g[8] = {0xD3, 0x11, 0x05, 0x40, 0xE0, 0xCD, 0x5A, 0x45};
  (void)ctx;
  memcpy(group, g, sizeof g);
}

static void count_block(const uint8_t *record, void *ctx) {
  (void)record;
  ++*(unsigned long *)ctx;
}

static void count_bit(uint8_t bit, float soft, void *ctx) {
  (void)bit;
  (void)soft;
  ++*(unsigned long *)ctx;
}

/* The front end's and the band's ranges; 0 when both behave. */
static int iq_ranges(void) {
  static const struct {
    double rate_hz, offset_hz, mpx_rate_hz; /* 0: refused */
  } fm[] = {{2.4e6, 300000, 240000},
            {1e6, -370000, 250000},
            {250000, 0, 0},
            {1e6, 371000, 0},
            {3.2e6, 0, 266666.67}};
  static const struct {
    double rate_hz;
    unsigned channels; /* 0: refused */
    double channel_rate_hz;
  } band[] = {{2.4e6, 24, 300000}, {1e6, 10, 333333.33}, {2.45e6, 0, 0}, {900000, 0, 0}};
  size_t i;
  for (i = 0; i < sizeof fm / sizeof fm[0]; ++i) {
    zel_rds_fm *f = ZEL_RdsFmCreate(fm[i].rate_hz, fm[i].offset_hz);
    const double got = f ? ZEL_RdsFmMpxRate(f) : 0;
    ZEL_RdsFmDestroy(f);
    if (got < fm[i].mpx_rate_hz - 1 || got > fm[i].mpx_rate_hz + 1) {
      printf("front end %.0f Hz %+.0f Hz: MPX rate %.2f\n", fm[i].rate_hz, fm[i].offset_hz, got);
      return 1;
    }
  }
  for (i = 0; i < sizeof band / sizeof band[0]; ++i) {
    zel_rds_band *b = ZEL_RdsBandCreate(band[i].rate_hz, 0);
    const unsigned ch = b ? ZEL_RdsBandChannels(b) : 0;
    const double rate = b ? ZEL_RdsBandChannelRate(b) : 0;
    ZEL_RdsBandDestroy(b);
    if (ch != band[i].channels || rate < band[i].channel_rate_hz - 1 ||
        rate > band[i].channel_rate_hz + 1) {
      printf("band %.0f Hz: %u channels at %.2f Hz\n", band[i].rate_hz, ch, rate);
      return 1;
    }
  }
  return ZEL_RdsIqSampleBytes(ZEL_RDS_IQ_CU8) == 2 && ZEL_RdsIqSampleBytes(ZEL_RDS_IQ_CF32) == 8 &&
                 ZEL_RdsIqSampleBytes(ZEL_RDS_IQ_FORMAT_COUNT) == 0
             ? 0
             : 1;
}

int main(void) {
  static float buf[228000];
  unsigned long bits = 0, blocks = 0;
  zel_rds_mod_config cfg;
  zel_rds_mod *m;
  zel_rds_demod *d;
  zel_rds_demod_stats st;
  zel_rds_rx *rx;
  zel_rds_rx_stats rs;
  ZEL_RdsModDefaults(&cfg);
  cfg.groups = one_group;
  m = ZEL_RdsModCreate(&cfg);
  d = ZEL_RdsDemodCreate(cfg.sample_rate_hz, count_bit, &bits);
  rx = ZEL_RdsRxCreate(cfg.sample_rate_hz, ZEL_RDS_CORRECT_DEFAULT, count_block, &blocks);
  if (!m || !d || !rx) return 1;
  ZEL_RdsModGenerate(m, buf, sizeof buf / sizeof buf[0]);
  ZEL_RdsDemodFloat(d, buf, sizeof buf / sizeof buf[0]);
  ZEL_RdsDemodStats(d, &st);
  ZEL_RdsRxFloat(rx, buf, sizeof buf / sizeof buf[0]);
  ZEL_RdsRxFlush(rx);
  ZEL_RdsRxStats(rx, &rs);
  /* One second: 45.7 blocks sent, the first few taken by sync. */
  if (blocks < 38 || blocks != ZEL_RdsRxSync(rx)->blocks || rs.demod.samples != 228000) {
    printf("blocks %lu\n", blocks);
    return 1;
  }
  ZEL_RdsRxDestroy(rx);
  ZEL_RdsModDestroy(m);
  ZEL_RdsDemodDestroy(d);
  /* One second: 1187 or 1188 bits less the filters' delay. */
  if (st.bits != bits || bits < 1170 || bits > 1188) {
    printf("bits %lu\n", bits);
    return 1;
  }
  return iq_ranges();
}
