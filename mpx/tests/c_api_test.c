/* The signal library from C99: a modulator's output into a demodulator
 * gives bits at the bit rate, and into a receiver block records. */
#include <stdio.h>
#include <string.h>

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
  return 0;
}
