/* Links against an installed zelrds signal library: modulates one second of
 * a group, demodulates it and counts the bits that come back, and the block
 * records of a receiver (which links the core's synchroniser). */
#include <stdio.h>
#include <string.h>

#include <zel_rds_mpx.h>

enum { kRate = 228000 };

static float g_samples[kRate];
static unsigned long g_bits, g_blocks;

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

static void on_block(const uint8_t *record, void *ctx) {
  (void)record;
  (void)ctx;
  ++g_blocks;
}

int main(void) {
  zel_rds_mod_config cfg;
  zel_rds_mod *mod;
  zel_rds_demod *demod;
  zel_rds_rx *rx;
  ZEL_RdsModDefaults(&cfg);
  cfg.groups = next_group;
  mod = ZEL_RdsModCreate(&cfg);
  demod = ZEL_RdsDemodCreate(kRate, on_bit, NULL);
  rx = ZEL_RdsRxCreate(kRate, ZEL_RDS_CORRECT_DEFAULT, on_block, NULL);
  if (!mod || !demod || !rx) {
    printf("consumer_mpx: FAIL (create)\n");
    return 1;
  }
  ZEL_RdsModGenerate(mod, g_samples, kRate);
  ZEL_RdsDemodFloat(demod, g_samples, kRate);
  ZEL_RdsRxFloat(rx, g_samples, kRate);
  ZEL_RdsRxFlush(rx);
  ZEL_RdsModDestroy(mod);
  ZEL_RdsDemodDestroy(demod);
  ZEL_RdsRxDestroy(rx);
  /* 1187.5 bit/s, less what the demodulator's filters and loops take to settle. */
  if (g_bits < 1000 || g_bits > 1200) {
    printf("consumer_mpx: FAIL (%lu bits in one second)\n", g_bits);
    return 1;
  }
  /* 45.7 blocks a second, less the few that sync takes. */
  if (g_blocks < 38) {
    printf("consumer_mpx: FAIL (%lu blocks in one second)\n", g_blocks);
    return 1;
  }
  printf("consumer_mpx: %lu bits, %lu blocks in one second ok\n", g_bits, g_blocks);
  return 0;
}
