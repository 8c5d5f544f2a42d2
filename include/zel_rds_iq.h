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
#define ZEL_RDS_IQ_CF32 3u /* 32-bit float, in the host's byte order */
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
  uint64_t samples; /* complex samples fed */
  uint64_t mpx;     /* MPX samples written */
  float level_db;   /* power in the channel, dB against full scale (an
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
 * values count as 0, those beyond +-1e6 as +-1e6. */
ZEL_RDS_MPX_EXPORT size_t ZEL_RdsFmExecute(zel_rds_fm *f, uint8_t format, const void *iq, size_t n,
                                           float *mpx);
ZEL_RDS_MPX_EXPORT void ZEL_RdsFmStats(const zel_rds_fm *f, zel_rds_fm_stats *out);

/* ======================================================================== */
/* The band: every channel of the 100 kHz raster at once                    */
/* ======================================================================== */

/* A polyphase filter bank (liquid-dsp's rational-rate channeliser) splits
 * a wideband input into the channels of the 100 kHz raster, each a complex
 * baseband of +-ZEL_RDS_BAND_PASS_HZ at ZEL_RdsBandChannelRate (about
 * 300 kHz): a station's channel goes on into a front end created at that
 * rate with no offset. The cost is that of one filter over the input and
 * one small FFT per output instant, however many stations are decoded.
 * Each channel's power (the 200 kHz around it) and the mean frequency in
 * it (near 0 on a station, far off on a channel beside one) tell where the
 * stations are. */
#define ZEL_RDS_BAND_RASTER_HZ 100000.0
#define ZEL_RDS_BAND_PASS_HZ 100000.0

typedef struct zel_rds_band zel_rds_band;

/* Creates the bank for an input at iq_rate_hz, a multiple of the raster
 * from 1 MHz to ZEL_RDS_FM_MAX_RATE_HZ; channel k lies raster_offset_hz +
 * k x 100 kHz from the centre, k from -channels/2 (the raster's offset
 * against the centre: 0 when the centre is on it). Returns null when a value
 * is out of range or memory is short. */
ZEL_RDS_MPX_EXPORT zel_rds_band *ZEL_RdsBandCreate(double iq_rate_hz, double raster_offset_hz);
ZEL_RDS_MPX_EXPORT void ZEL_RdsBandDestroy(zel_rds_band *b);
ZEL_RDS_MPX_EXPORT void ZEL_RdsBandReset(zel_rds_band *b);
/* The number of channels (iq_rate_hz / 100 kHz). */
ZEL_RDS_MPX_EXPORT unsigned ZEL_RdsBandChannels(const zel_rds_band *b);
/* The channels' sample rate, Hz. */
ZEL_RDS_MPX_EXPORT double ZEL_RdsBandChannelRate(const zel_rds_band *b);
/* The most samples per channel that n input samples can give. */
ZEL_RDS_MPX_EXPORT size_t ZEL_RdsBandMaxOut(const zel_rds_band *b, size_t n);
/* Feeds n samples of the format; channel c (index 0 for the lowest, k =
 * c - channels/2) gets its samples as cf32 pairs at out + 2 * c * stride
 * [size: 2 x channels x stride floats, stride >= ZEL_RdsBandMaxOut(b, n)].
 * Returns the samples written per channel. The powers and mean frequencies
 * of the samples written are at power_db and freq_hz [size: channels each;
 * both may be null]. */
ZEL_RDS_MPX_EXPORT size_t ZEL_RdsBandExecute(zel_rds_band *b, uint8_t format, const void *iq,
                                             size_t n, float *out, size_t stride, float *power_db,
                                             float *freq_hz);

ZEL_RDS_MPX_STATIC_ASSERT(sizeof(zel_rds_fm_stats) == 24 &&
                              offsetof(zel_rds_fm_stats, level_db) == 16,
                          "zel_rds_fm_stats");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEL_RDS_IQ_H */
