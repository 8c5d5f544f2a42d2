/* Drives the decoder from C99 through the public header alone. */
#include <stdio.h>
#include <string.h>

#include "zel_rds.h"

static int g_events[ZEL_RDS_EVT_COUNT];
static uint16_t g_pi;

static void on_event(uint8_t event, void *payload, uint8_t app_id) {
  (void)app_id;
  if (event < ZEL_RDS_EVT_COUNT) g_events[event]++;
  if (event == ZEL_RDS_EVT_PI) memcpy(&g_pi, payload, sizeof g_pi);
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
  printf("%s: %d failures\n", failures ? "FAIL" : "PASS", failures);
  return failures ? 1 : 0;
}
