/*
 * zelrds signal layer, IQ front end: the complex samples of a software
 * radio (rtl_sdr, SDR#, SDR++, GNU Radio, SigMF recordings) turned into the
 * FM multiplex signal of one station, ready for the demodulator of
 * zel_rds_mpx.h.
 *
 * Conventions (those of zel_rds_mpx.h): a front end is allocated when it is
 * created and freed when it is destroyed, nothing in between; calls on one
 * object are serialised by the host, different objects are independent (a
 * wideband host runs one per station, on as many threads as it likes).
 */
#ifndef ZEL_RDS_IQ_H
#define ZEL_RDS_IQ_H

#include <stddef.h>
#include <stdint.h>

#include "zel_rds_mpx.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sample formats: I then Q, interleaved. Full scale is 1.0 (cf32), 127.5
 * around 127.5 (cu8, as rtl_sdr writes), 128 (cs8), 32768 (cs16). */
#define ZEL_RDS_IQ_CU8 0u  /* unsigned 8-bit */
#define ZEL_RDS_IQ_CS8 1u  /* signed 8-bit */
#define ZEL_RDS_IQ_CS16 2u /* signed 16-bit, little-endian */
#define ZEL_RDS_IQ_CF32 3u /* 32-bit float, little-endian */
#define ZEL_RDS_IQ_FORMAT_COUNT 4u

/* Bytes of one complex sample in a format; 0 for an unknown format. */
ZEL_RDS_MPX_EXPORT size_t ZEL_RdsIqSampleBytes(uint8_t format);

/* The FM channel of one station (IEC 62106 broadcasts: 75 kHz deviation).
 * What passes: +-ZEL_RDS_FM_PASS_HZ around the station, 60 dB down from
 * ZEL_RDS_FM_STOP_HZ (an adjacent station 200 kHz away is left out). */
#define ZEL_RDS_FM_DEVIATION_HZ 75000.0
#define ZEL_RDS_FM_PASS_HZ 95000.0
#define ZEL_RDS_FM_STOP_HZ 130000.0
/* Input rates taken: the channel must fit, the output stays below the
 * demodulator's ceiling. */
#define ZEL_RDS_FM_MIN_RATE_HZ 200000.0
#define ZEL_RDS_FM_MAX_RATE_HZ 20000000.0

typedef struct zel_rds_fm zel_rds_fm;

/* What a front end measures. */
typedef struct zel_rds_fm_stats {
  uint64_t samples;   /* complex samples fed */
  uint64_t mpx;       /* MPX samples written */
  float level_db;     /* power in the channel, dB against full scale (an
                         unmodulated carrier at full scale is 0 dB) */
  float rsvd;
} zel_rds_fm_stats;

/* Creates the front end of the station offset_hz away from the centre of
 * an input at iq_rate_hz (ZEL_RDS_FM_MIN_RATE_HZ to ZEL_RDS_FM_MAX_RATE_HZ;
 * |offset_hz| + ZEL_RDS_FM_STOP_HZ at most half the rate). The input is
 * decimated in two stages (the station's mixing folded into the first
 * filter, evaluated only at its output instants) to an MPX rate between
 * 200 and 500 kHz, ZEL_RdsFmMpxRate, and FM-demodulated (1.0 = 75 kHz).
 * Returns null when a value is out of range or memory is short. */
ZEL_RDS_MPX_EXPORT zel_rds_fm *ZEL_RdsFmCreate(double iq_rate_hz, double offset_hz);
/* Frees a front end; null is allowed. */
ZEL_RDS_MPX_EXPORT void ZEL_RdsFmDestroy(zel_rds_fm *f);
/* Forgets the signal; statistics at 0. */
ZEL_RDS_MPX_EXPORT void ZEL_RdsFmReset(zel_rds_fm *f);
/* The rate of the MPX samples written, Hz. */
ZEL_RDS_MPX_EXPORT double ZEL_RdsFmMpxRate(const zel_rds_fm *f);
/* The most MPX samples n complex samples can give (for the output buffer). */
ZEL_RDS_MPX_EXPORT size_t ZEL_RdsFmMaxOut(const zel_rds_fm *f, size_t n);
/* Feeds n complex samples of the format (n * ZEL_RdsIqSampleBytes bytes at
 * iq, any alignment) and writes the MPX samples they complete to mpx
 * [size: ZEL_RdsFmMaxOut(f, n)]. Returns how many were written. The output
 * does not depend on how the input is cut into calls. Non-finite cf32
 * samples count as 0. */
ZEL_RDS_MPX_EXPORT size_t ZEL_RdsFmExecute(zel_rds_fm *f, uint8_t format, const void *iq, size_t n, float *mpx);
ZEL_RDS_MPX_EXPORT void ZEL_RdsFmStats(const zel_rds_fm *f, zel_rds_fm_stats *out);

ZEL_RDS_MPX_STATIC_ASSERT(sizeof(zel_rds_fm_stats) == 24 && offsetof(zel_rds_fm_stats, level_db) == 16,
                          "zel_rds_fm_stats");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEL_RDS_IQ_H */
