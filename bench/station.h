/* The encoder's benchmark station, shared by the benchmarks, the device test
 * (tests/embedded/) and bench/minirds.sh: PI 0xD311, PTY 10, a scrolling
 * 16-character PS, 25 AFs, a RadioText of four items with RT+ types, a PTY
 * name, clock time, TP, TA, music and code table 1. */
#ifndef ZELRDS_BENCH_STATION_H
#define ZELRDS_BENCH_STATION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Enables the encoder with the station and sets the feature mask. */
void bench_station_configure(uint32_t features);

#ifdef __cplusplus
}
#endif

#endif
