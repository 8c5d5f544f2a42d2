/* Start-up of the emulated Cortex-M boards: the vector table, the reset
 * handler (initialised data copied from flash, .bss cleared, then main) and
 * the fault handler. Every exit goes through semihosting, so that the
 * emulator's exit status is the test's result. */
#include <stdint.h>
#include <string.h>

#include "device.h"

extern uint32_t __stack_top[];
extern uint32_t __data_load[], __data_start[], __data_end[];
extern uint32_t __bss_start[], __bss_end[];

int main(void);
void reset_handler(void);
void fault_handler(void);

void reset_handler(void) {
  memcpy(__data_start, __data_load, (size_t)((char *)__data_end - (char *)__data_start));
  memset(__bss_start, 0, (size_t)((char *)__bss_end - (char *)__bss_start));
  device_exit(main());
}

/* NMI, HardFault and the rest: a fault is a failed test. */
void fault_handler(void) {
  device_puts("device test: fault\n");
  device_exit(1);
}

typedef void (*vector)(void);

/* ARMv6-M and ARMv7-M: the initial stack pointer, then the handlers from
 * Reset (1) to SysTick (15). */
__attribute__((section(".vectors"), used)) static const vector vectors[16] = {
    (vector)(uintptr_t)__stack_top,
    reset_handler,
    fault_handler,
    fault_handler,
    fault_handler,
    fault_handler,
    fault_handler,
    0,
    0,
    0,
    0,
    fault_handler,
    fault_handler,
    0,
    fault_handler,
    fault_handler,
};
