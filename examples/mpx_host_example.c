/*
 * A minimal host of the signal library: the FM multiplex signal in (16-bit
 * samples at 171 kHz, as an FM demodulator such as rtl_fm writes them), the
 * receiver's block records into the decoder, its events out. The signal is
 * made here by the library's own encoder and modulator, standing in for a
 * radio: a station with PI 0xD311 sending its programme service name
 * "ZEL MPX". A real host reads its samples from the radio instead, in
 * pieces of any size.
 */
#include <stdio.h>
#include <string.h>

#include "zel_rds.h"
#include "zel_rds_mpx.h"

enum { kRateHz = 171000, kPiece = 4096, kSeconds = 3 };

static void on_event(uint8_t event, void *payload, uint8_t app_id) {
  (void)app_id;
  if (event == ZEL_RDS_EVT_PI) printf("PI 0x%04X\n", *(const uint16_t *)payload);
  if (event == ZEL_RDS_EVT_PS)
    printf("PS \"%s\"\n", (const char *)((const zel_rds_name_evt *)payload)->p_text);
}

/* Each block record the receiver finds goes straight to the decoder. */
static void on_block(const uint8_t *record, void *ctx) {
  uint8_t copy[ZEL_RDS_RECORD_BYTES];
  (void)ctx;
  memcpy(copy, record, sizeof copy); /* the decoder may rewrite its input */
  ZEL_FmRDSDecode(1, copy, sizeof copy);
}

/* The stand-in radio: the encoder's next group for the modulator. */
static void next_group(uint8_t *group, void *ctx) {
  uint8_t count = 1;
  (void)ctx;
  if (ZEL_RdsEncode(&count, group, ZEL_RDSE_MODE_CONTINUOUS) > ZEL_RDSE_FULL || count == 0)
    memset(group, 0, ZEL_RDSE_GROUP_BYTES);
}

static zel_rds_mod *stand_in_radio(void) {
  zel_rdse_enable station;
  zel_rds_mod_config cfg;
  memset(&station, 0, sizeof station);
  station.pi = 0xD311;
  station.ps.text_len = 8;
  memcpy(station.ps.text, "ZEL MPX ", 8);
  ZEL_RdsEncEnable(&station);
  ZEL_RdsEncSetFeatMask(ZEL_RDSE_FEAT_PS);
  ZEL_RdsModDefaults(&cfg);
  cfg.sample_rate_hz = kRateHz;
  cfg.groups = next_group;
  return ZEL_RdsModCreate(&cfg);
}

int main(void) {
  static int16_t samples[kPiece];
  zel_rds_mod *radio = stand_in_radio();
  zel_rds_rx *rx = ZEL_RdsRxCreate(kRateHz, ZEL_RDS_CORRECT_DEFAULT, on_block, NULL);
  zel_rds_rx_stats st;
  long left = (long)kRateHz * kSeconds;
  if (radio == NULL || rx == NULL) return 1;
  ZEL_FmRDSInitDecoder();
  if (ZEL_FmRDSRegister(0, ZEL_RDS_MASK_PI | ZEL_RDS_MASK_PS, on_event, 1) != ZEL_RDS_OK) return 1;
  while (left > 0) {
    const size_t n = left < kPiece ? (size_t)left : kPiece;
    ZEL_RdsModGenerateS16(radio, samples, n);
    ZEL_RdsRxS16(rx, samples, n);
    left -= (long)n;
  }
  ZEL_RdsRxFlush(rx);
  ZEL_RdsRxStats(rx, &st);
  printf("%.1f s of signal, %u blocks, block error rate %.4f\n", st.seconds,
         ZEL_RdsRxSync(rx)->blocks, st.block_error_rate);
  ZEL_RdsRxDestroy(rx);
  ZEL_RdsModDestroy(radio);
  return 0;
}
