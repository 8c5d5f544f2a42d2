/* The device test: runs the self-test (selftest.c) on the emulated board and
 * compares its digests with those of the same run on the host (expected.h,
 * written by the host build), then measures for bench/: the stack depth of
 * a decode and an encode call (stack painting), and, between two marker
 * calls that an instruction trace looks for, a decode of the capture and a
 * continuous encode without the test's callback. Exits 0 when every digest
 * matches. */
#include <stdint.h>

#include "capture.h"
#include "device.h"
#include "expected.h"
#include "selftest.h"
#include "station.h"

extern uint32_t __stack_limit[];

#define PAINT 0xC5C5C5C5u
/* Words left unpainted under the painter's own frame. */
#define PAINT_MARGIN_WORDS 16u

/* The instruction trace counts what runs between these two calls. */
void bench_begin(void);
void bench_end(void);
__attribute__((noinline)) void bench_begin(void) { __asm__ volatile("" ::: "memory"); }
__attribute__((noinline)) void bench_end(void) { __asm__ volatile("" ::: "memory"); }

static uint32_t stack_pointer(void) {
  uint32_t sp;
  __asm__ volatile("mov %0, sp" : "=r"(sp));
  return sp;
}

__attribute__((noinline)) static void paint_stack(void) {
  const uint32_t sp = stack_pointer();
  for (volatile uint32_t *p = __stack_limit; (uint32_t)(uintptr_t)p < sp - 4u * PAINT_MARGIN_WORDS;
       ++p)
    *p = PAINT;
}

/* Bytes below sp that a call made since paint_stack wrote to. */
static uint32_t stack_used(uint32_t sp) {
  const volatile uint32_t *p = __stack_limit;
  while (*p == PAINT) ++p;
  return sp - (uint32_t)(uintptr_t)p;
}

/* The host's callback of the measured runs: nothing to do. */
static void quiet(uint8_t event, void *payload, uint8_t app_id) {
  (void)event;
  (void)payload;
  (void)app_id;
}

static uint8_t chip[SELFTEST_CHUNK_RECORDS * ZEL_RDS_RECORD_BYTES];
static uint8_t groups[SELFTEST_ENCODE_CALL * ZEL_RDSE_GROUP_BYTES];

/* The decode of selftest_decode, with every call made from this frame so
 * that the stack it uses is measured from here. */
static uint32_t measure_decode(void) {
  const uint8_t app = 1;
  ZEL_FmRDSInitDecoder();
  ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, quiet, app);
  ZEL_FmRDSResetDecoder(app);
  paint_stack();
  const uint32_t sp = stack_pointer();
  bench_begin();
  for (uint32_t off = 0; off < capture_bytes; off += sizeof chip) {
    const uint32_t left = capture_bytes - off;
    const uint16_t len = (uint16_t)(left < sizeof chip ? left : sizeof chip);
    for (uint16_t i = 0; i < len; ++i) chip[i] = capture_records[off + i];
    ZEL_FmRDSDecode(app, chip, len);
  }
  bench_end();
  return stack_used(sp);
}

static uint32_t measure_encode(void) {
  bench_station_configure(SELFTEST_CONTINUOUS_FEATURES);
  paint_stack();
  const uint32_t sp = stack_pointer();
  bench_begin();
  for (unsigned call = 0; call < SELFTEST_ENCODE_CALLS; ++call) {
    uint8_t count = SELFTEST_ENCODE_CALL;
    ZEL_RdsEncode(&count, groups, ZEL_RDSE_MODE_CONTINUOUS);
  }
  bench_end();
  return stack_used(sp);
}

/* Digests in hexadecimal, counts in decimal. */
static void put_value(uint32_t value, int hex) {
  if (hex) {
    device_put_hex(value);
  } else {
    device_put_dec(value);
  }
}

static int check(const char *what, uint32_t got, uint32_t expected, int hex) {
  device_puts(what);
  device_puts(" ");
  put_value(got, hex);
  if (got == expected) {
    device_puts(" ok\n");
    return 0;
  }
  device_puts(", the host has ");
  put_value(expected, hex);
  device_puts(": FAILED\n");
  return 1;
}

int main(void) {
  selftest_result r;
  selftest_run(&r);
  device_puts("device test: " ZELRDS_DEVICE_BOARD ", capture ");
  device_put_dec(capture_groups);
  device_puts(" groups, PS '");
  device_puts((const char *)r.ps);
  device_puts("'\n");
  int failed = 0;
  failed |= check("decoder events digest", r.decode_digest, EXPECTED_DECODE_DIGEST, 1);
  failed |= check("decoder events", r.decode_events, EXPECTED_DECODE_EVENTS, 0);
  failed |= check("encoder output digest", r.encode_digest, EXPECTED_ENCODE_DIGEST, 1);
  failed |= check("encoder groups", r.encode_groups, EXPECTED_ENCODE_GROUPS, 0);

  const uint32_t decode_stack = measure_decode();
  const uint32_t encode_stack = measure_encode();
  device_puts("stack bytes: decode ");
  device_put_dec(decode_stack);
  device_puts(", encode ");
  device_put_dec(encode_stack);
  device_puts("\nmeasured: decode ");
  device_put_dec(capture_groups);
  device_puts(" groups, encode ");
  device_put_dec(SELFTEST_ENCODE_CALLS * SELFTEST_ENCODE_CALL);
  device_puts(" groups\n");
  device_puts(failed ? "device test: FAILED\n" : "device test: passed\n");
  return failed;
}
