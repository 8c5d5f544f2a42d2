// Shared parts of the benchmark binary: the streams every benchmark reads,
// the application callback, and the registration of each family.
#ifndef ZELRDS_BENCH_BENCH_H
#define ZELRDS_BENCH_BENCH_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "streams.h"
#include "zel_rds.h"

namespace zel::bench {

struct Streams {
  BlockStream clean;
  BlockStream noisy;
  std::vector<BlockStream> real;
  // The clean stream's groups of one type each ("0A", "2A", ...), to show
  // where the time of a group goes.
  std::vector<BlockStream> by_type;
};

// Buffer sizes the host hands the decoder: one record at a time, an RDS FIFO
// threshold of 16 records as FM chips raise it, and a host that batches.
struct Chunk {
  const char *name;
  std::size_t bytes;
};
constexpr Chunk kRecordChunk{"record", 3};
constexpr Chunk kChipChunk{"chip48", 48};
constexpr Chunk kBatchChunk{"batch3k", 3072};

// Sets the counters every row carries: groups per iteration, groups/s and
// seconds per group (printed in ns).
void set_group_counters(benchmark::State &state, double groups_per_iteration);

// The application of the decoder benchmarks: counts every event by number
// and reads the first byte of its payload, as an application that copies
// the payload would. Registered with every event enabled.
void start_decoder(uint8_t pty_names);
uint64_t events_delivered();
// Feeds a stream to the decoder the way a host does: each chunk is copied
// from the chip into the host's buffer, then decoded.
void decode_stream(const BlockStream &s, std::size_t chunk, uint8_t *host_buffer);

// Allocations counted while `counting` is on (see alloc_count.cpp).
void count_allocations(bool on);
uint64_t allocations();

// Every feature the encoder has: PS, AF, RadioText, PTY name, clock time,
// RadioText Plus, code-table designator.
constexpr uint32_t kEveryEncoderFeature = ZEL_RDSE_FEAT_PS | ZEL_RDSE_FEAT_AF | ZEL_RDSE_FEAT_RT |
                                          ZEL_RDSE_FEAT_PTYN | ZEL_RDSE_FEAT_CT |
                                          ZEL_RDSE_FEAT_RTPLUS | ZEL_RDSE_FEAT_CODE_TABLE;
// Enables the encoder as a station with every value set, then sets the
// feature mask.
void configure_encoder(uint32_t features);

void register_decoder_benchmarks(const Streams &streams);
void register_encoder_benchmarks();
// The bit layer, on the station's groups as transmitted bits.
void register_bits_benchmarks(const std::vector<Group> &station);

// Checks made once before the benchmarks run, reported in the context:
// system calls and allocations while decoding and encoding, callbacks of
// one event per group.
void run_audits(const Streams &streams);

}  // namespace zel::bench

#endif  // ZELRDS_BENCH_BENCH_H
