/* Links against an installed zelrds signal library: modulates one second of
 * a group, demodulates it and counts the bits that come back. */
#include <stdio.h>
#include <string.h>

#include <zel_rds_mpx.h>

enum { kRate = 228000 };

static float g_samples[kRate];
static unsigned long g_bits;

static void next_group(uint8_t *group, void *ctx) {
  static const uint8_t k0a[8] = {0xD3, 0x11, 0x04, 0x08, 0xE0, 0xCD, 0x42, 0x41};
  (void)ctx;
  memcpy(group, k0a, sizeof k0a);
}

static void on_bit(uint8_t bit, float soft, void *ctx) {
  (void)bit;
  (void)soft;
  (void)ctx;
  ++g_bits;
}

int main(void) {
  zel_rds_mod_config cfg;
  zel_rds_mod *mod;
  zel_rds_demod *demod;
  ZEL_RdsModDefaults(&cfg);
  cfg.groups = next_group;
  mod = ZEL_RdsModCreate(&cfg);
  demod = ZEL_RdsDemodCreate(kRate, on_bit, NULL);
  if (!mod || !demod) {
    printf("consumer_mpx: FAIL (create)\n");
    return 1;
  }
  ZEL_RdsModGenerate(mod, g_samples, kRate);
  ZEL_RdsDemodFloat(demod, g_samples, kRate);
  ZEL_RdsModDestroy(mod);
  ZEL_RdsDemodDestroy(demod);
  /* 1187.5 bit/s, less what the demodulator's filters and loops take to settle. */
  if (g_bits < 1000 || g_bits > 1200) {
    printf("consumer_mpx: FAIL (%lu bits in one second)\n", g_bits);
    return 1;
  }
  printf("consumer_mpx: %lu bits in one second ok\n", g_bits);
  return 0;
}
