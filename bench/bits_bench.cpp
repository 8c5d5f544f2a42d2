// Bit-layer benchmarks: the synchroniser in sync on a clean stream, in sync
// on a stream with bit errors, and searching in random bits, each in both
// input formats, against a pass that only reads the same bits; and one
// group to its 104 bits.
#include <random>

#include "bench.h"
#include "zel_rds_bits.h"

namespace zel::bench {
namespace {

struct BitStream {
  std::string name;
  std::vector<uint8_t> unpacked;  // one bit a byte
  std::vector<uint8_t> packed;    // 8 bits a byte, most significant first
  std::size_t bits = 0;
};

// The station's groups as they are sent, 104 bits each.
std::vector<uint8_t> station_bits(const std::vector<Group> &groups) {
  std::vector<uint8_t> bits;
  bits.reserve(groups.size() * ZEL_RDS_GROUP_BITS);
  for (const Group &g : groups) {
    uint8_t in[8], out[ZEL_RDS_GROUP_PACKED_BYTES];
    for (int i = 0; i < 4; ++i) {
      in[2 * i] = static_cast<uint8_t>(g.blk[i] >> 8);
      in[2 * i + 1] = static_cast<uint8_t>(g.blk[i] & 0xFF);
    }
    ZEL_RdsGroupToBits(in, out);
    for (unsigned b = 0; b < ZEL_RDS_GROUP_BITS; ++b)
      bits.push_back((out[b / 8] >> (7 - b % 8)) & 1u);
  }
  return bits;
}

BitStream make_stream(const std::string &name, std::vector<uint8_t> unpacked) {
  BitStream s;
  s.name = name;
  s.bits = unpacked.size();
  s.packed.assign((s.bits + 7) / 8, 0);
  for (std::size_t i = 0; i < s.bits; ++i) {
    s.packed[i / 8] = static_cast<uint8_t>(s.packed[i / 8] | (unpacked[i] << (7 - i % 8)));
  }
  s.unpacked = std::move(unpacked);
  return s;
}

struct Sink {
  uint64_t records = 0;
  uint32_t status_sum = 0;
};
void count_record(const uint8_t *rec, void *ctx) {
  auto *sink = static_cast<Sink *>(ctx);
  ++sink->records;
  sink->status_sum += rec[0];
}

void set_bit_counters(benchmark::State &state, const BitStream &s) {
  // "groups" carries 104-bit units, so that the summary's ns/group is ns per
  // 104 bits; Mbit/s is the figure that matters.
  set_group_counters(state, static_cast<double>(s.bits) / ZEL_RDS_GROUP_BITS);
  state.counters["Mbit/s"] = benchmark::Counter(static_cast<double>(s.bits) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The stream fed again and again in calls of 64 bytes of input, as a host
// hands over what its demodulator produced; `fresh` starts every pass from
// a new record (the searching rows), otherwise the state carries on, in
// sync after the first pass.
void bm_sync(benchmark::State &state, const BitStream *s, uint8_t format, uint8_t correction,
             bool fresh) {
  zel_rds_sync sync;
  ZEL_RdsSyncInit(&sync, correction);
  Sink sink;
  const std::vector<uint8_t> &data = format == ZEL_RDS_BITS_PACKED ? s->packed : s->unpacked;
  const uint32_t bits_per_byte = format == ZEL_RDS_BITS_PACKED ? 8 : 1;
  constexpr std::size_t kCall = 64;
  auto pass = [&] {
    for (std::size_t off = 0; off < data.size(); off += kCall) {
      const std::size_t n = std::min(kCall, data.size() - off);
      const uint32_t bits = static_cast<uint32_t>(
          std::min<std::size_t>(n * bits_per_byte, s->bits - off * bits_per_byte));
      ZEL_RdsSyncBits(&sync, data.data() + off, bits, format, count_record, &sink);
    }
  };
  if (!fresh) pass();
  const uint32_t acquired = sync.acquired;
  for (auto _ : state) {
    if (fresh) ZEL_RdsSyncInit(&sync, correction);
    pass();
  }
  benchmark::DoNotOptimize(sink.status_sum);
  set_bit_counters(state, *s);
  state.counters["records/pass"] =
      static_cast<double>(sink.records) / static_cast<double>(state.iterations() + (fresh ? 0 : 1));
  if (!fresh) state.counters["syncs"] = static_cast<double>(sync.acquired - acquired);
}

// Only reading the bits: each input bit is added in, so the loop cannot be
// dropped; the least any synchroniser of this input must do.
void bm_read(benchmark::State &state, const BitStream *s, uint8_t format) {
  for (auto _ : state) {
    uint32_t sum = 0;
    if (format == ZEL_RDS_BITS_PACKED) {
      const uint8_t *p = s->packed.data();
      for (std::size_t i = 0; i < s->bits; ++i) sum += (p[i >> 3] >> (7 - (i & 7))) & 1u;
    } else {
      for (uint8_t b : s->unpacked) sum += b & 1u;
    }
    benchmark::DoNotOptimize(sum);
  }
  set_bit_counters(state, *s);
}

void bm_group_to_bits(benchmark::State &state, const std::vector<Group> *groups) {
  std::vector<uint8_t> in(groups->size() * 8);
  for (std::size_t g = 0; g < groups->size(); ++g) {
    for (int i = 0; i < 4; ++i) {
      in[8 * g + 2 * i] = static_cast<uint8_t>((*groups)[g].blk[i] >> 8);
      in[8 * g + 2 * i + 1] = static_cast<uint8_t>((*groups)[g].blk[i] & 0xFF);
    }
  }
  uint8_t out[ZEL_RDS_GROUP_PACKED_BYTES];
  for (auto _ : state) {
    for (std::size_t g = 0; g < groups->size(); ++g) {
      ZEL_RdsGroupToBits(in.data() + 8 * g, out);
      benchmark::DoNotOptimize(out);
    }
  }
  set_group_counters(state, static_cast<double>(groups->size()));
}

std::vector<Group> g_groups;
BitStream g_clean, g_errors, g_random;

const char *format_name(uint8_t f) { return f == ZEL_RDS_BITS_PACKED ? "packed" : "unpacked"; }

}  // namespace

void register_bits_benchmarks(const std::vector<Group> &station) {
  // 5,000 groups: 520,000 bits, about 7 minutes on air.
  g_groups.assign(
      station.begin(),
      station.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5000, station.size())));
  std::vector<uint8_t> bits = station_bits(g_groups);
  g_clean = make_stream("clean", bits);
  std::mt19937 rng(62106);
  std::bernoulli_distribution flip(1e-2);
  for (uint8_t &b : bits) b = static_cast<uint8_t>(b ^ (flip(rng) ? 1u : 0u));
  g_errors = make_stream("ber1e-2", bits);
  for (uint8_t &b : bits) b = static_cast<uint8_t>(rng() & 1u);
  g_random = make_stream("random", bits);

  for (uint8_t f : {ZEL_RDS_BITS_UNPACKED, ZEL_RDS_BITS_PACKED}) {
    const std::string fn = format_name(f);
    benchmark::RegisterBenchmark(("bits/read/" + fn).c_str(), bm_read, &g_clean, f)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("bits/sync-clean/" + fn).c_str(), bm_sync, &g_clean, f,
                                 uint8_t{ZEL_RDS_CORRECT_DEFAULT}, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("bits/sync-ber1e-2/" + fn).c_str(), bm_sync, &g_errors, f,
                                 uint8_t{ZEL_RDS_CORRECT_DEFAULT}, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("bits/search-random/" + fn).c_str(), bm_sync, &g_random, f,
                                 uint8_t{ZEL_RDS_CORRECT_DEFAULT}, true)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("bits/group-to-bits", bm_group_to_bits, &g_groups)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace zel::bench
