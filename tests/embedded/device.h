/* What the device test needs of its board: text output and an exit status,
 * both through the debugger's semihosting calls. */
#ifndef ZELRDS_DEVICE_H
#define ZELRDS_DEVICE_H

#include <stdint.h>

void device_puts(const char *text);
void device_put_hex(uint32_t value);
void device_put_dec(uint32_t value);
/* Ends the emulation: status 0 passes, anything else fails. */
void device_exit(int status) __attribute__((noreturn));

#endif
