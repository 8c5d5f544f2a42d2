/* Drives the decoder and the bit layer from C99 through the public headers alone,
 * and reaches one internal through zel_rds_internal.h. */
#include <stdio.h>
#include <string.h>

#include "zel_rds.h"
#include "zel_rds_bits.h"
#include "zel_rds_ext.h"
#include "zel_rds_fields.h"
#include "zel_rds_internal.h"

static int g_events[ZEL_RDS_EVT_COUNT];
static uint16_t g_pi;

static void on_event(uint8_t event, void *payload, uint8_t app_id) {
  (void)app_id;
  if (event < ZEL_RDS_EVT_COUNT) g_events[event]++;
  if (event == ZEL_RDS_EVT_PI) memcpy(&g_pi, payload, sizeof g_pi);
}

static unsigned g_records;
static void on_record(const uint8_t *record, void *ctx) {
  (void)record;
  (void)ctx;
  g_records++;
}

/* The bit layer from C: a group to bits and back through a synchroniser
 * owned by the caller. */
static int bit_layer(void) {
  static const uint8_t group[8] = {0xD3, 0x11, 0x24, 0x00, 0x20, 0x20, 0x20, 0x20};
  uint8_t bits[ZEL_RDS_GROUP_PACKED_BYTES];
  zel_rds_sync sync;
  int i, failures = 0;
  ZEL_RdsGroupToBits(group, bits);
  ZEL_RdsSyncInit(&sync, ZEL_RDS_CORRECT_DEFAULT);
  for (i = 0; i < 3; i++)
    ZEL_RdsSyncBits(&sync, bits, ZEL_RDS_GROUP_BITS, ZEL_RDS_BITS_PACKED, on_record, NULL);
  if (sync.state != ZEL_RDS_SYNC_LOCKED || g_records != sync.blocks || sync.blocks == 0) failures++;
  if (ZEL_RdsSyndrome(((uint32_t)0xD311 << 10) | ZEL_RdsCheckword(0xD311, ZEL_RDS_OFFSET_A)) !=
      ZEL_RDS_OFFSET_A)
    failures++;
  /* The names of release 0.2 stay valid. */
  if (zel_rds_syndrome(((uint32_t)0xD311 << 10) | zel_rds_checkword(0xD311, ZEL_RDS_OFFSET_A)) !=
      ZEL_RDS_OFFSET_A)
    failures++;
  return failures;
}

/* The extension from C: a caller-owned state, one long-PS group. */
static int g_long_ps;
static void on_ext(uint8_t event, const void *payload, void *user) {
  (void)payload;
  if (event == ZEL_RDSX_EVT_LONG_PS && user == &g_long_ps) g_long_ps++;
}

static int extension(void) {
  static zel_rdsx_state st;
  static const uint8_t group[12] = {ZEL_RDS_BLK_A, 0xD3, 0x11, ZEL_RDS_BLK_B, 0xF0, 0x00,
                                    ZEL_RDS_BLK_C, 'O',  'K',  ZEL_RDS_BLK_D, 0x0D, 0x0D};
  int failures = 0;
  ZEL_RdsxInit(&st, on_ext, &g_long_ps);
  ZEL_RdsxGroup(&st, group);
  if (g_long_ps != 1) failures++;
  if (ZEL_RdsxOdaName(ZEL_RDS_AID_TMC) == NULL) failures++;
  return failures;
}

/* The field layouts from C: block B of the groups below, and group 0B in
 * the decoder's and the encoder's encodings. */
static int fields(void) {
  const zel_rds_group_type t = zel_rds_group_type_of_b(0x2400);
  int failures = 0;
  if (t.number != 2 || t.version_b != 0 || zel_rds_b_pty(0x2400) != 0) failures++;
  if (zel_rds_group_type_sched(zel_rds_group_type_of_code(0x0B)) != 0x08) failures++;
  if (zel_rds_rec_level(zel_rds_rec_status(ZEL_RDS_BLK_C, 3)) != 3) failures++;
  return failures;
}

static size_t put(uint8_t *out, uint8_t id, uint16_t value) {
  out[0] = (uint8_t)(id);
  out[1] = (uint8_t)(value >> 8);
  out[2] = (uint8_t)(value & 0xFF);
  return 3;
}

int main(void) {
  uint8_t stream[3 * 12];
  size_t n = 0;
  int i;
  int failures = 0;
  zel_rds_pty_evt pty_evt;
  (void)pty_evt;

  ZEL_FmRDSInitDecoder();
  if (ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, on_event, 7) != ZEL_RDS_OK) failures++;
  if (ZEL_FmRDSResetDecoder(7) != ZEL_RDS_OK) failures++;
  if (ZEL_FmRDSResetDecoder(8) != ZEL_RDS_CALL_REFUSED) failures++;
  for (i = 0; i < 3; i++) { /* three groups 2A of PI 0xD311 */
    n += put(stream + n, ZEL_RDS_BLK_A, 0xD311);
    n += put(stream + n, ZEL_RDS_BLK_B, 0x2400);
    n += put(stream + n, ZEL_RDS_BLK_C, 0x2020);
    n += put(stream + n, ZEL_RDS_BLK_D, 0x2020);
  }
  if (ZEL_FmRDSDecode(7, stream, (uint16_t)n) != ZEL_RDS_OK) failures++;
  if (g_events[ZEL_RDS_EVT_REGISTER] != 1) failures++;
  if (g_events[ZEL_RDS_EVT_PI] != 1 || g_pi != 0xD311) failures++;
  if (zel_rds_cb.pi != 0xD311) failures++;
  if ((ZEL_RdsVersion() >> 16) != ZEL_RDS_VERSION_MAJOR) failures++;
  failures += bit_layer();
  failures += extension();
  failures += fields();
  { /* AF code 1 is 87.6 MHz, in 10 kHz units, and the encoder writes group 0 */
    uint8_t band = 0;
    if (zel_rds_af_code_to_freq(1, 0, &band) != 8760 || zel_rdse_grp_tab[0] == NULL) failures++;
  }
  printf("%s: %d failures\n", failures ? "FAIL" : "PASS", failures);
  return failures ? 1 : 0;
}
