/*
 * A minimal host of the zelrds decoder, as an FM radio stack would use it:
 * initialise, register a callback, reset, then hand over the receiver's
 * block records buffer by buffer. The stream below is built in: a station
 * with PI 0xD311 sending its programme service name "BAYERN 1" in groups 0A,
 * delivered in buffers of 7 records, so that groups straddle buffers.
 */
#include <stdio.h>
#include <string.h>

#include "zel_rds.h"
#include "zel_rds_fields.h"

static void on_event(uint8_t event, void *payload, uint8_t app_id) {
  (void)app_id;
  switch (event) {
    case ZEL_RDS_EVT_REGISTER: printf("registered: status %u\n", *(const uint8_t *)payload); break;
    case ZEL_RDS_EVT_PI: printf("PI 0x%04X\n", *(const uint16_t *)payload); break;
    case ZEL_RDS_EVT_PTY: {
      const zel_rds_pty_evt *p = (const zel_rds_pty_evt *)payload;
      printf("PTY %u \"%s\"\n", p->pty, p->p_pty_name);
      break;
    }
    case ZEL_RDS_EVT_TP_TA:
      printf("TP %u TA %u\n", *(const uint8_t *)payload & 1u,
             (*(const uint8_t *)payload >> 4) & 1u);
      break;
    case ZEL_RDS_EVT_MS: printf("%s\n", *(const uint8_t *)payload == 2 ? "music" : "speech"); break;
    case ZEL_RDS_EVT_DI: printf("DI 0x%X\n", *(const uint8_t *)payload); break;
    case ZEL_RDS_EVT_PS:
      printf("PS \"%s\"\n", (const char *)((const zel_rds_name_evt *)payload)->p_text);
      break;
    default: printf("event %u\n", event); break;
  }
}

/* Appends one block record: identity in bits 7..4 of the status byte. */
static size_t put(uint8_t *out, uint8_t id, uint16_t value) {
  out[0] = id;
  out[1] = (uint8_t)(value >> 8);
  out[2] = (uint8_t)(value & 0xFF);
  return 3;
}

int main(void) {
  static const char ps[] = "BAYERN 1";
  enum { kGroups = 16, kChunkRecords = 7 };
  uint8_t stream[kGroups * 12];
  size_t n = 0;
  size_t off;
  int g;

  for (g = 0; g < kGroups; g++) {
    const unsigned seg = (unsigned)g % 4u;
    /* 0A, TP 1, PTY 0, TA 1, music, DI d(3-seg) = stereo only, segment seg */
    const unsigned di = seg == 3 ? 1u : 0u;
    const uint16_t b = zel_rds_b_make(
        zel_rds_group_type_make(0, 0), 1, 0,
        1u << ZEL_RDS_B_FLAG_SHIFT | 1u << ZEL_RDS_B_MS_SHIFT | di << ZEL_RDS_B_DI_SHIFT | seg);
    n += put(stream + n, ZEL_RDS_BLK_A, 0xD311);
    n += put(stream + n, ZEL_RDS_BLK_B, b);
    n += put(stream + n, ZEL_RDS_BLK_C, 0xE0CD);
    n += put(stream + n, ZEL_RDS_BLK_D,
             (uint16_t)((uint8_t)ps[2 * seg] << 8 | (uint8_t)ps[2 * seg + 1]));
  }

  ZEL_FmRDSInitDecoder();
  if (ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, on_event, 1) != ZEL_RDS_OK) return 1;
  if (ZEL_FmRDSResetDecoder(1) != ZEL_RDS_OK) return 1;
  for (off = 0; off < n; off += 3 * kChunkRecords) {
    size_t len = n - off < 3 * kChunkRecords ? n - off : 3 * kChunkRecords;
    if (ZEL_FmRDSDecode(1, stream + off, (uint16_t)len) != ZEL_RDS_OK) return 1;
  }
  return 0;
}
