/* The signal library from C99: a modulator's output into a demodulator
 * gives bits at the bit rate. */
#include <stdio.h>
#include <string.h>

#include "zel_rds_mpx.h"

static void one_group(uint8_t *group, void *ctx) {
  /* PI 0xD311, group 0A, PS segment 0 "ZE". */
  static const uint8_t g[8] = {0xD3, 0x11, 0x05, 0x40, 0xE0, 0xCD, 0x5A, 0x45};
  (void)ctx;
  memcpy(group, g, sizeof g);
}

static void count_bit(uint8_t bit, float soft, void *ctx) {
  (void)bit;
  (void)soft;
  ++*(unsigned long *)ctx;
}

int main(void) {
  static float buf[228000];
  unsigned long bits = 0;
  zel_rds_mod_config cfg;
  zel_rds_mod *m;
  zel_rds_demod *d;
  zel_rds_demod_stats st;
  ZEL_RdsModDefaults(&cfg);
  cfg.groups = one_group;
  m = ZEL_RdsModCreate(&cfg);
  d = ZEL_RdsDemodCreate(cfg.sample_rate_hz, count_bit, &bits);
  if (!m || !d) return 1;
  ZEL_RdsModGenerate(m, buf, sizeof buf / sizeof buf[0]);
  ZEL_RdsDemodFloat(d, buf, sizeof buf / sizeof buf[0]);
  ZEL_RdsDemodStats(d, &st);
  ZEL_RdsModDestroy(m);
  ZEL_RdsDemodDestroy(d);
  /* One second: 1187 or 1188 bits less the filters' delay. */
  if (st.bits != bits || bits < 1170 || bits > 1188) {
    printf("bits %lu\n", bits);
    return 1;
  }
  return 0;
}
