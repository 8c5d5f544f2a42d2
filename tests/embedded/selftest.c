/* The device test's work: decode a real capture and encode a station; see
 * selftest.h. */
#include "selftest.h"

#include <string.h>

#include "capture.h"
#include "station.h"

static uint32_t digest;
static uint32_t events;
static uint8_t last_ps[9];

/* FNV-1a, 32 bits: small, and enough to tell two runs apart. */
static void mix(const void *bytes, uint32_t len) {
  const uint8_t *p = (const uint8_t *)bytes;
  for (uint32_t i = 0; i < len; ++i) digest = (digest ^ p[i]) * 16777619u;
}

static void mix_u8(uint8_t v) { mix(&v, 1); }
static void mix_u16(uint16_t v) {
  const uint8_t le[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
  mix(le, 2);
}

/* Payload sizes of the records that hold no pointer, by event. */
#define SELFTEST_X_SIZE(num, NAME, name, mask, rec) sizeof(rec),
static const uint8_t payload_size[ZEL_RDS_EVT_COUNT] = {ZEL_RDS_EVENT_TABLE(SELFTEST_X_SIZE)};

static void mix_eon(const zel_rds_eon_evt *e) {
  mix_u16(e->pi_on);
  mix_u8(e->sub_type);
  switch (e->sub_type) {
    case ZEL_RDS_EON_PS: mix(e->p_ps, 8); break;
    case ZEL_RDS_EON_AF: mix(&e->af, sizeof e->af); break;
    case ZEL_RDS_EON_MAPPED:
      mix_u16(e->tuned_freq);
      mix_u16(e->mapped_freq);
      break;
    case ZEL_RDS_EON_PIN:
      mix_u8(e->day);
      mix_u8(e->hour);
      mix_u8(e->minute);
      break;
    case ZEL_RDS_EON_PTY: mix(e->p_pty_name, 8); break;
    case ZEL_RDS_EON_TA: mix_u8(e->ta); break;
    case ZEL_RDS_EON_TP_TA: mix_u8(e->tp_ta); break;
    case ZEL_RDS_EON_LINK:
      mix_u8(e->la);
      mix_u8(e->eg);
      mix_u8(e->ils);
      mix_u8(e->lsn_hi);
      mix_u8(e->lsn_lo);
      break;
    default: break;
  }
}

static void on_event(uint8_t event, void *payload, uint8_t app_id) {
  (void)app_id;
  ++events;
  mix_u8(event);
  switch (event) {
    case ZEL_RDS_EVT_PTY: {
      const zel_rds_pty_evt *e = (const zel_rds_pty_evt *)payload;
      mix_u8(e->pty);
      mix(e->p_pty_name, 8);
      break;
    }
    case ZEL_RDS_EVT_PS:
      memcpy(last_ps, ((const zel_rds_name_evt *)payload)->p_text, 8);
      mix(last_ps, 8);
      break;
    case ZEL_RDS_EVT_PTYN: mix(((const zel_rds_name_evt *)payload)->p_text, 8); break;
    case ZEL_RDS_EVT_RT: {
      const zel_rds_rt_evt *e = (const zel_rds_rt_evt *)payload;
      mix(e->p_text, ZEL_RDS_RT_LEN);
      mix_u8(e->grp_type);
      mix_u8(e->complete);
      break;
    }
    case ZEL_RDS_EVT_EON: mix_eon((const zel_rds_eon_evt *)payload); break;
    default:
      if (event < ZEL_RDS_EVT_COUNT) mix(payload, payload_size[event]);
      break;
  }
}

void selftest_decode(zel_rds_cback cback) {
  static uint8_t chip[SELFTEST_CHUNK_RECORDS * ZEL_RDS_RECORD_BYTES];
  const uint8_t app = 1;
  ZEL_FmRDSInitDecoder();
  ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, cback, app);
  ZEL_FmRDSResetDecoder(app);
  for (uint32_t off = 0; off < capture_bytes; off += sizeof chip) {
    const uint32_t left = capture_bytes - off;
    const uint16_t len = (uint16_t)(left < sizeof chip ? left : sizeof chip);
    memcpy(chip, capture_records + off, len);
    ZEL_FmRDSDecode(app, chip, len);
  }
}

/* Every feature, cycle mode: calls until the cycle completes. */
#define SELFTEST_CYCLE_FEATURES                                                                 \
  (SELFTEST_CONTINUOUS_FEATURES | ZEL_RDSE_FEAT_RTPLUS | ZEL_RDSE_FEAT_ODA | ZEL_RDSE_FEAT_CT | \
   ZEL_RDSE_FEAT_CODE_TABLE)
#define SELFTEST_MAX_CYCLE_CALLS 100u

static uint32_t encode_station(void) {
  static uint8_t out[SELFTEST_ENCODE_CALL * ZEL_RDSE_GROUP_BYTES];
  uint32_t groups = 0;
  bench_station_configure(SELFTEST_CONTINUOUS_FEATURES);
  for (unsigned call = 0; call < SELFTEST_ENCODE_CALLS; ++call) {
    uint8_t count = SELFTEST_ENCODE_CALL;
    mix_u8(ZEL_RdsEncode(&count, out, ZEL_RDSE_MODE_CONTINUOUS));
    mix(out, sizeof out);
    groups += SELFTEST_ENCODE_CALL;
  }
  bench_station_configure(SELFTEST_CYCLE_FEATURES);
  for (unsigned call = 0; call < SELFTEST_MAX_CYCLE_CALLS; ++call) {
    uint8_t count = 16;
    memset(out, 0, 16 * ZEL_RDSE_GROUP_BYTES);
    const uint8_t status = ZEL_RdsEncode(&count, out, ZEL_RDSE_MODE_CYCLE);
    mix_u8(status);
    const uint8_t written = status == ZEL_RDSE_OK ? count : 16;
    mix(out, written * ZEL_RDSE_GROUP_BYTES);
    groups += written;
    if (status != ZEL_RDSE_FULL) break;
  }
  return groups;
}

void selftest_run(selftest_result *out) {
  digest = 2166136261u;
  events = 0;
  memset(last_ps, 0, sizeof last_ps);
  selftest_decode(on_event);
  out->decode_digest = digest;
  out->decode_events = events;
  memcpy(out->ps, last_ps, sizeof out->ps);

  digest = 2166136261u;
  out->encode_groups = encode_station();
  out->encode_digest = digest;
}
