/* The device test's run on the host: prints its digests as the header
 * (expected.h) that the device build compiles in. */
#include <stdio.h>

#include "selftest.h"

int main(void) {
  selftest_result r;
  selftest_run(&r);
  printf("/* Written by zelrds_device_test_host: the same run on the host. */\n");
  printf("#define EXPECTED_DECODE_DIGEST 0x%08xu\n", (unsigned)r.decode_digest);
  printf("#define EXPECTED_DECODE_EVENTS %uu\n", (unsigned)r.decode_events);
  printf("#define EXPECTED_ENCODE_DIGEST 0x%08xu\n", (unsigned)r.encode_digest);
  printf("#define EXPECTED_ENCODE_GROUPS %uu\n", (unsigned)r.encode_groups);
  printf("/* PS '%s' */\n", (const char *)r.ps);
  return 0;
}
