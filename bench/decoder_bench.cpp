// Decoder benchmarks: zelrds on each stream and buffer size, the cost of
// only reading and copying the same records, and libv4l2rds fed the same
// blocks.
#include <cstring>

#include "bench.h"
#include "zel_rds.h"
#include "zel_rds_ext.h"

#ifdef ZELRDS_HAVE_V4L2RDS
#include <libv4l2rds.h>
#endif

namespace zel::bench {
namespace {

constexpr uint8_t kApp = 1;
uint64_t g_events = 0;
uint32_t g_payload_sum = 0;

void count_event(uint8_t /*event*/, void *payload, uint8_t /*app_id*/) {
  ++g_events;
  if (payload != nullptr) g_payload_sum += *static_cast<const uint8_t *>(payload);
}

void bm_decode(benchmark::State &state, const BlockStream *s, Chunk chunk) {
  std::vector<uint8_t> host(chunk.bytes);
  start_decoder(s->pty_names);
  decode_stream(*s, chunk.bytes, host.data());  // reach the steady state
  const uint64_t events_before = events_delivered();
  count_allocations(true);
  for (auto _ : state) decode_stream(*s, chunk.bytes, host.data());
  count_allocations(false);
  set_group_counters(state, static_cast<double>(s->groups));
  const double groups = static_cast<double>(s->groups) * static_cast<double>(state.iterations());
  state.counters["events/group"] = static_cast<double>(events_delivered() - events_before) / groups;
  state.counters["allocs"] = static_cast<double>(allocations());
}

// Only reading: every record's status byte and block is added in, so the
// loop cannot be dropped.
void bm_read(benchmark::State &state, const BlockStream *s) {
  const uint8_t *p = s->bytes.data();
  const std::size_t n = s->bytes.size();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
      sum += p[i];
      sum += static_cast<uint32_t>((p[i + 1] << 8) | p[i + 2]);
    }
    benchmark::DoNotOptimize(sum);
  }
  set_group_counters(state, static_cast<double>(s->groups));
}

// Only copying: the chip-to-host copy of the decode rows, without decoding.
void bm_copy(benchmark::State &state, const BlockStream *s, Chunk chunk) {
  std::vector<uint8_t> host(chunk.bytes);
  for (auto _ : state) {
    for (std::size_t off = 0; off < s->bytes.size(); off += chunk.bytes) {
      const std::size_t n = std::min(chunk.bytes, s->bytes.size() - off);
      std::memcpy(host.data(), s->bytes.data() + off, n);
      benchmark::DoNotOptimize(host.data());
      benchmark::ClobberMemory();
    }
  }
  set_group_counters(state, static_cast<double>(s->groups));
}

#ifdef ZELRDS_HAVE_V4L2RDS
// libv4l2rds takes one record at a time as {lsb, msb, block}: the block
// identity in bits 2..0, 0x80 for a block the receiver could not correct and
// 0x40 for one it corrected.
std::vector<v4l2_rds_data> to_v4l2_records(const BlockStream &s) {
  constexpr uint8_t kWorstLevel = 3;
  std::vector<v4l2_rds_data> out;
  out.reserve(s.bytes.size() / 3);
  for (std::size_t i = 0; i + 3 <= s.bytes.size(); i += 3) {
    const uint8_t status = s.bytes[i];
    const unsigned id = status >> 4;
    const unsigned level = (status >> 2) & 3u;
    v4l2_rds_data r;
    r.lsb = s.bytes[i + 2];
    r.msb = s.bytes[i + 1];
    r.block = static_cast<uint8_t>(id <= V4L2_RDS_BLOCK_C_ALT ? id : V4L2_RDS_BLOCK_INVALID);
    if (level == kWorstLevel) r.block |= V4L2_RDS_BLOCK_ERROR;
    else if (level != 0) r.block |= V4L2_RDS_BLOCK_CORRECTED;
    out.push_back(r);
  }
  return out;
}

void bm_v4l2rds(benchmark::State &state, const BlockStream *s) {
  std::vector<v4l2_rds_data> records = to_v4l2_records(*s);
  v4l2_rds *handle = v4l2_rds_create(s->pty_names != 0);
  uint32_t updated = 0;
  for (v4l2_rds_data &r : records) updated |= v4l2_rds_add(handle, &r);
  for (auto _ : state) {
    for (v4l2_rds_data &r : records) updated |= v4l2_rds_add(handle, &r);
    benchmark::DoNotOptimize(updated);
  }
  v4l2_rds_destroy(handle);
  set_group_counters(state, static_cast<double>(s->groups));
}
#else
void bm_v4l2rds(benchmark::State &state, const BlockStream * /*s*/) {
  state.SkipWithError(
      "libv4l2rds was not found when the benchmarks were built (Debian libv4l-dev)");
}
#endif

// The decoder extension beside the decoder: every group of the stream (a
// block A and the three records after it) handed to it, as a host would.
void bm_ext(benchmark::State &state, const BlockStream *s) {
  static zel_rdsx_state st;
  uint64_t events = 0;
  ZEL_RdsxInit(
      &st, [](uint8_t, const void *, void *user) { ++*static_cast<uint64_t *>(user); }, &events);
  const std::size_t records = s->bytes.size() / ZEL_RDS_RECORD_BYTES;
  count_allocations(true);
  for (auto _ : state) {
    for (std::size_t i = 0; i + 4 <= records; ++i) {
      const uint8_t *rec = s->bytes.data() + i * ZEL_RDS_RECORD_BYTES;
      if ((rec[0] & ZEL_RDS_BLK_ID_MASK) == ZEL_RDS_BLK_A) ZEL_RdsxGroup(&st, rec);
    }
  }
  count_allocations(false);
  set_group_counters(state, static_cast<double>(s->groups));
  state.counters["events/group"] =
      static_cast<double>(events) /
      (static_cast<double>(s->groups) * static_cast<double>(state.iterations()));
  state.counters["allocs"] = static_cast<double>(allocations());
}

void register_stream(const BlockStream &s, const std::vector<Chunk> &chunks, bool with_copy) {
  for (const Chunk &c : chunks) {
    benchmark::RegisterBenchmark(("decode/" + s.name + "/" + c.name).c_str(), bm_decode, &s, c)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark(("read/" + s.name).c_str(), bm_read, &s)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("ext/" + s.name).c_str(), bm_ext, &s)
      ->Unit(benchmark::kMicrosecond);
  if (with_copy) {
    benchmark::RegisterBenchmark(("copy/" + s.name).c_str(), bm_copy, &s, kChipChunk)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark(("v4l2rds/" + s.name).c_str(), bm_v4l2rds, &s)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

void start_decoder(uint8_t pty_names) {
  ZEL_FmRDSInitDecoder();
  ZEL_FmRDSRegister(pty_names, ZEL_RDS_MASK_ALL, count_event, kApp);
  ZEL_FmRDSResetDecoder(kApp);
}

uint64_t events_delivered() { return g_events; }

void decode_stream(const BlockStream &s, std::size_t chunk, uint8_t *host_buffer) {
  for (std::size_t off = 0; off < s.bytes.size(); off += chunk) {
    const std::size_t n = std::min(chunk, s.bytes.size() - off);
    std::memcpy(host_buffer, s.bytes.data() + off, n);
    ZEL_FmRDSDecode(kApp, host_buffer, static_cast<uint16_t>(n));
  }
}

void register_decoder_benchmarks(const Streams &streams) {
  const std::vector<Chunk> all = {kChipChunk, kRecordChunk, kBatchChunk};
  register_stream(streams.clean, all, true);
  register_stream(streams.noisy, all, true);
  for (const BlockStream &s : streams.real) register_stream(s, {kChipChunk}, false);
  for (const BlockStream &s : streams.by_type) {
    benchmark::RegisterBenchmark(("decode/only-" + s.name + "/" + kChipChunk.name).c_str(),
                                 bm_decode, &s, kChipChunk)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace zel::bench
