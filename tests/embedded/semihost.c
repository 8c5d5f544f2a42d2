/* Semihosting (ARM's debugger interface, BKPT 0xAB on M-profile cores): the
 * emulator prints the test's output and takes its exit status. */
#include "device.h"

enum {
  kSysWrite0 = 0x04, /* write a zero-terminated string */
  kSysExit = 0x18,   /* end the program */
};
/* SYS_EXIT reasons: the emulator exits with 0 for the first, 1 otherwise. */
enum { kApplicationExit = 0x20026, kRunTimeError = 0x20023 };

static uint32_t semihost(uint32_t op, const void *arg) {
  register uint32_t r0 __asm__("r0") = op;
  register const void *r1 __asm__("r1") = arg;
  __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
  return r0;
}

void device_puts(const char *text) { semihost(kSysWrite0, text); }

void device_put_hex(uint32_t value) {
  char text[11] = "0x";
  for (int i = 0; i < 8; ++i) {
    const unsigned digit = (value >> (28 - 4 * i)) & 0xFu;
    text[2 + i] = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
  }
  text[10] = 0;
  device_puts(text);
}

void device_put_dec(uint32_t value) {
  char text[11];
  int pos = 10;
  text[pos] = 0;
  do {
    text[--pos] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  device_puts(text + pos);
}

void device_exit(int status) {
  /* On 32-bit ARM the reason code itself is the argument. */
  semihost(kSysExit, (const void *)(uintptr_t)(status == 0 ? kApplicationExit : kRunTimeError));
  for (;;) {
  }
}
