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

/* By subtraction: ARMv6-M has no divide instruction, and a division here
 * would link the compiler's helpers that the library's figures count. */
void device_put_dec(uint32_t value) {
  static const uint32_t powers[] = {1000000000u, 100000000u, 10000000u, 1000000u, 100000u,
                                    10000u,      1000u,      100u,      10u,      1u};
  char text[11];
  unsigned len = 0;
  for (unsigned i = 0; i < sizeof powers / sizeof powers[0]; ++i) {
    char digit = '0';
    while (value >= powers[i]) {
      value -= powers[i];
      ++digit;
    }
    if (digit != '0' || len != 0 || powers[i] == 1u) text[len++] = digit;
  }
  text[len] = 0;
  device_puts(text);
}

void device_exit(int status) {
  /* On 32-bit ARM the reason code itself is the argument. */
  semihost(kSysExit, (const void *)(uintptr_t)(status == 0 ? kApplicationExit : kRunTimeError));
  for (;;) {}
}
