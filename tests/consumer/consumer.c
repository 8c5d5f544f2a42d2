/* Links against an installed zelrds and decodes one group. */
#include <stdio.h>

#include <zel_rds.h>
#include <zel_rds_fields.h>

static int g_registered = -1;

static void on_event(uint8_t event, void *payload, uint8_t app_id) {
  (void)app_id;
  if (event == ZEL_RDS_EVT_REGISTER) g_registered = *(const uint8_t *)payload;
}

int main(void) {
  uint8_t group[12] = {0x00, 0xD3, 0x11, 0x10, 0x24, 0x00, 0x20, 0x20, 0x20, 0x30, 0x20, 0x20};
  ZEL_FmRDSInitDecoder();
  ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, on_event, 3);
  ZEL_FmRDSResetDecoder(3);
  if (ZEL_FmRDSDecode(3, group, sizeof group) != ZEL_RDS_OK || g_registered != 0 ||
      zel_rds_cb.pi != 0xD311 || zel_rds_b_group(zel_rds_rec_value(group + ZEL_RDS_REC_B)) != 2) {
    printf("consumer: FAIL\n");
    return 1;
  }
  printf("consumer: zelrds %u.%u.%u ok\n", (unsigned)(ZEL_RdsVersion() >> 16),
         (unsigned)(ZEL_RdsVersion() >> 8 & 0xFF), (unsigned)(ZEL_RdsVersion() & 0xFF));
  return 0;
}
