/* The device test's work, the same on the host and on each emulated board:
 * decode a real capture and encode a station, each summed up in a digest
 * that does not depend on the machine (pointers followed, records read in
 * their fixed layout, numbers little-endian on every target here). */
#ifndef ZELRDS_SELFTEST_H
#define ZELRDS_SELFTEST_H

#include <stdint.h>

#include "zel_rds.h"

/* Records per decode call: an RDS FIFO threshold as FM chips raise it. */
#define SELFTEST_CHUNK_RECORDS 16u
/* Groups per encode call: the count is one byte. */
#define SELFTEST_ENCODE_CALL 255u
/* Continuous-mode groups encoded (a whole number of calls). */
#define SELFTEST_ENCODE_CALLS 4u

/* The features of the continuous run: PS, AF, RadioText and PTY name. */
#define SELFTEST_CONTINUOUS_FEATURES \
  (ZEL_RDSE_FEAT_PS | ZEL_RDSE_FEAT_AF | ZEL_RDSE_FEAT_RT | ZEL_RDSE_FEAT_PTYN)

typedef struct selftest_result {
  uint32_t decode_digest;
  uint32_t decode_events;
  uint32_t encode_digest; /* continuous run, then one cycle of every feature */
  uint32_t encode_groups;
  uint8_t ps[9]; /* the PS name decoded last */
} selftest_result;

/* Decodes the capture in calls of SELFTEST_CHUNK_RECORDS records through
 * cback, every event enabled; the records are copied into a buffer of the
 * host's first, as the decoder may rewrite what it decodes. */
void selftest_decode(zel_rds_cback cback);
/* Runs both halves and fills *out. */
void selftest_run(selftest_result *out);

#endif
