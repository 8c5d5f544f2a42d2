// Encoder benchmarks: continuous mode with every feature on, one full cycle,
// and the cost of only writing the same number of groups.

#include "bench.h"
#include "station.h"
#include "zel_rds.h"

namespace zel::bench {
namespace {

constexpr uint32_t kAllFeatures = kEveryEncoderFeature;
// Clock time and the designator belong to no content that ends, so a cycle
// may never complete while they are on.
constexpr uint32_t kCycleFeatures = kAllFeatures & ~(ZEL_RDSE_FEAT_CT | ZEL_RDSE_FEAT_CODE_TABLE);
// A call writes at most 255 groups: the count is one byte.
constexpr uint8_t kMaxGroupsPerCall = 255;
constexpr int kCallsPerIteration = 40;
// A cycle of this configuration takes a few hundred groups; far more calls
// than that means it never completes.
constexpr int kMaxCallsPerCycle = 1000;

}  // namespace

void configure_encoder(uint32_t features) { bench_station_configure(features); }

namespace {

void bm_encode_continuous(benchmark::State &state, uint8_t groups_per_call) {
  configure_encoder(kAllFeatures);
  std::vector<uint8_t> out(ZEL_RDSE_GROUP_BYTES * kMaxGroupsPerCall);
  uint8_t count = groups_per_call;
  if (ZEL_RdsEncode(&count, out.data(), ZEL_RDSE_MODE_CONTINUOUS) != ZEL_RDSE_FULL) {
    state.SkipWithError("the encoder does not fill its buffer in continuous mode");
    return;
  }
  const int calls = kCallsPerIteration * (kMaxGroupsPerCall / groups_per_call);
  count_allocations(true);
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) {
      count = groups_per_call;
      ZEL_RdsEncode(&count, out.data(), ZEL_RDSE_MODE_CONTINUOUS);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  count_allocations(false);
  set_group_counters(state, static_cast<double>(calls) * groups_per_call);
  state.counters["allocs"] = static_cast<double>(allocations());
}

// Groups of one complete cycle, or 0 when the cycle does not complete.
int encode_cycle(uint8_t *out) {
  int groups = 0;
  for (int call = 0; call < kMaxCallsPerCycle; ++call) {
    uint8_t count = kMaxGroupsPerCall;
    const uint8_t result = ZEL_RdsEncode(&count, out, ZEL_RDSE_MODE_CYCLE);
    if (result == ZEL_RDSE_OK) return groups + count;
    if (result != ZEL_RDSE_FULL) return 0;
    groups += kMaxGroupsPerCall;
  }
  return 0;
}

void bm_encode_cycle(benchmark::State &state) {
  std::vector<uint8_t> out(ZEL_RDSE_GROUP_BYTES * kMaxGroupsPerCall);
  uint32_t features = kAllFeatures;
  configure_encoder(features);
  int groups = encode_cycle(out.data());
  if (groups == 0) {
    features = kCycleFeatures;
    configure_encoder(features);
    groups = encode_cycle(out.data());
  }
  if (groups == 0) {
    state.SkipWithError("no cycle completes");
    return;
  }
  state.SetLabel(features == kAllFeatures ? "every feature"
                                          : "every feature but CT and designator");
  // Cycles differ in length (the designator goes out in every fourth
  // RadioText transmission), so the groups are counted over all of them.
  double total = 0;
  count_allocations(true);
  for (auto _ : state) {
    total += encode_cycle(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  count_allocations(false);
  set_group_counters(state, total / static_cast<double>(state.iterations()));
  state.counters["allocs"] = static_cast<double>(allocations());
}

// Only writing the output: 8 bytes per group, most significant byte first,
// into the same buffer, in the same calls.
void bm_write(benchmark::State &state, uint8_t groups_per_call) {
  std::vector<uint8_t> out(ZEL_RDSE_GROUP_BYTES * kMaxGroupsPerCall);
  const int calls = kCallsPerIteration * (kMaxGroupsPerCall / groups_per_call);
  uint16_t block = 0;
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) {
      uint8_t *p = out.data();
      for (unsigned g = 0; g < groups_per_call * 4u; ++g, ++block) {
        *p++ = static_cast<uint8_t>(block >> 8);
        *p++ = static_cast<uint8_t>(block & 0xFF);
      }
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  set_group_counters(state, static_cast<double>(calls) * groups_per_call);
}

}  // namespace

void register_encoder_benchmarks() {
  benchmark::RegisterBenchmark("encode/continuous/255", bm_encode_continuous, kMaxGroupsPerCall)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("encode/continuous/1", bm_encode_continuous, uint8_t{1})
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("encode/cycle", bm_encode_cycle)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("write/255", bm_write, kMaxGroupsPerCall)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("write/1", bm_write, uint8_t{1})->Unit(benchmark::kMicrosecond);
}

}  // namespace zel::bench
