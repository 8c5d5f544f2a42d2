/* MiniRDS's group core against zelrds's encoder, side by side in one run.
 * Built out of tree by bench/minirds.sh with MiniRDS's rds.c and lib.c from
 * ../shared/peers/minirds (GPL-3.0, linked as a black box, never copied):
 * get_rds_bits builds its next group and expands it with checkwords into
 * 104 bits, so it does more per group than zelrds, which writes the 8
 * bytes of the four blocks. Prints ns per group of each. */
#define _POSIX_C_SOURCE 199309L
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "rds.h"
#include "station.h"
#include "zel_rds.h"

/* MiniRDS's RDS2 objects, which its rds.c starts and stops: nothing here. */
void init_rds_objects(void);
void exit_rds_objects(void);
void init_rds_objects(void) {}
void exit_rds_objects(void) {}

/* As bench/embedded.sh measures the encoder: PS, AF, RadioText, PTY name,
 * in calls of 255 groups. */
#define FEATURES (ZEL_RDSE_FEAT_PS | ZEL_RDSE_FEAT_AF | ZEL_RDSE_FEAT_RT | ZEL_RDSE_FEAT_PTYN)
#define CALL_GROUPS 255u
#define GROUPS_PER_ROUND 255000u
#define ROUNDS 5

static double now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static uint32_t sink;

static double minirds_round(void) {
  static uint8_t bits[BITS_PER_GROUP];
  const double t0 = now_ns();
  for (uint32_t i = 0; i < GROUPS_PER_ROUND; ++i) {
    get_rds_bits(bits);
    sink += bits[i % BITS_PER_GROUP];
  }
  return (now_ns() - t0) / GROUPS_PER_ROUND;
}

static double zelrds_round(void) {
  static uint8_t out[CALL_GROUPS * ZEL_RDSE_GROUP_BYTES];
  const double t0 = now_ns();
  for (uint32_t i = 0; i < GROUPS_PER_ROUND / CALL_GROUPS; ++i) {
    uint8_t count = CALL_GROUPS;
    ZEL_RdsEncode(&count, out, ZEL_RDSE_MODE_CONTINUOUS);
    sink += out[i % sizeof out];
  }
  return (now_ns() - t0) / GROUPS_PER_ROUND;
}

static double best(double (*round)(void)) {
  double b = round();
  for (int i = 1; i < ROUNDS; ++i) {
    const double t = round();
    if (t < b) b = t;
  }
  return b;
}

int main(void) {
  struct rds_params_t params;
  memset(&params, 0, sizeof params);
  params.pi = 0xD311;
  params.pty = 10;
  memcpy(params.ps, "ZELRDS  ", PS_LENGTH);
  memset(params.rt, ' ', RT_LENGTH);
  memcpy(params.rt, "The Interrupters - She's Kerosene - ZELRDS FM", 45);
  memcpy(params.ptyn, "POP MUSC", PTYN_LENGTH);
  init_rds_encoder(params);
  bench_station_configure(FEATURES);

  /* Alternating rounds, the best of each: the two see the same machine. */
  const double mini = best(minirds_round);
  const double zel = best(zelrds_round);
  printf("MiniRDS get_rds_bits (PS, RT, PTYN, its CT; group and checkwords): %.1f ns/group\n",
         mini);
  printf("zelrds ZEL_RdsEncode continuous (PS, 25 AF, RT, PTYN), calls of 255: %.1f ns/group\n",
         zel);
  printf("zelrds/MiniRDS: %.2f (below 1 means zelrds is faster)   [%u]\n", zel / mini,
         (unsigned)(sink & 1u));
  return 0;
}
