// The benchmark binary: builds the streams, checks the library's behaviour
// once, runs every benchmark and ends with a summary of ratios: each
// decoder and encoder figure against the cost of only reading (or writing)
// the same data, and libv4l2rds against zelrds.
//
// Extra options (before the Google Benchmark ones):
//   --hex-log=N       print N groups of the generated station as a hex group
//                     log and exit (input of tool_bench.sh)
//   --real-dir=DIR    folder of the real *.hex captures
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include <unistd.h>

#include "bench.h"

namespace zel::bench {
namespace {

// About half an hour of a station at 11.4 groups per second.
constexpr std::size_t kStationGroups = 20000;
// A weak signal: about one block in twenty arrives with a raised error
// level, about one in a hundred is lost.
constexpr double kRaisedShare = 0.05;
constexpr double kLostShare = 0.01;
constexpr uint32_t kNoiseSeed = 62106;

struct Figure {
  double ns_per_group = 0;
  double groups_per_iteration = 0;
  std::string error;
};

// Console output as usual, and the figures kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that saved output stays plain text.
  explicit SummaryReporter(const Streams &streams)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), streams_(streams) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      Figure &f = figures_[run.run_name.str()];
      if (run.error_occurred) {
        f.error = run.error_message;
        continue;
      }
      const auto groups = run.counters.find("groups");
      if (groups == run.counters.end() || groups->second.value <= 0) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      f.groups_per_iteration = groups->second.value;
      f.ns_per_group = seconds * 1e9 / groups->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream &out = GetOutputStream();
    out << "\nSummary (ns per group; x read / x copy = times the cost of only reading / "
           "copying the same records;\n v4l2rds/zelrds = libv4l2rds's time over zelrds's, "
           "above 1 means zelrds is faster)\n";
    print_header(out, "decoder");
    for (const BlockStream *s : {&streams_.clean, &streams_.noisy}) {
      for (const Chunk &c : {kChipChunk, kRecordChunk, kBatchChunk}) decoder_row(out, *s, c.name);
    }
    double zel_ns = 0, read_ns = 0, peer_ns = 0, groups = 0;
    for (const BlockStream &s : streams_.real) {
      decoder_row(out, s, kChipChunk.name);
      const double g = static_cast<double>(s.groups);
      zel_ns += get("decode/" + s.name + "/" + kChipChunk.name) * g;
      read_ns += get("read/" + s.name) * g;
      peer_ns += get("v4l2rds/" + s.name) * g;
      groups += g;
    }
    if (groups > 0) {
      row(out, "all real captures", kChipChunk.name, zel_ns / groups, read_ns / groups, 0,
          peer_ns / groups);
    }
    const char *by_type_header =
        "\none group type at a time (the station's groups of that type only):\n";
    for (const BlockStream &s : streams_.by_type) {
      char line[96];
      const double ns = get("decode/only-" + s.name + "/" + kChipChunk.name);
      if (ns <= 0) continue;
      out << by_type_header;
      by_type_header = "";
      std::snprintf(line, sizeof line, "  %-4s %7.1f ns/group\n", s.name.c_str(), ns);
      out << line;
    }
    char head[160];
    std::snprintf(head, sizeof head, "\n%-26s %-8s %9s %10s   %s\n", "encoder", "", "ns/group",
                  "Mgroups/s", "x the cost of only writing the same groups");
    out << head;
    encoder_row(out, "encode/continuous/255", "write/255");
    encoder_row(out, "encode/continuous/1", "write/1");
    encoder_row(out, "encode/cycle", "write/255");
    const auto cycle = figures_.find("encode/cycle");
    if (cycle != figures_.end() && cycle->second.groups_per_iteration > 0) {
      char line[128];
      std::snprintf(line, sizeof line, "  one cycle: %.0f groups, %.2f us\n",
                    cycle->second.groups_per_iteration,
                    cycle->second.ns_per_group * cycle->second.groups_per_iteration / 1000);
      out << line;
    }
    bits_rows(out);
  }
  // Mbit/s of the synchroniser against only reading the same bits.
  void bits_rows(std::ostream &out) const {
    char line[200];
    std::snprintf(line, sizeof line, "\n%-26s %-8s %9s %10s   %s\n", "bit layer", "", "ns/bit",
                  "Mbit/s", "x the cost of only reading the same bits");
    out << line;
    for (const char *format : {"unpacked", "packed"}) {
      const double read = get(std::string("bits/read/") + format) / 104;
      for (const char *row : {"sync-clean", "sync-ber1e-2", "search-random"}) {
        const std::string name = std::string("bits/") + row + "/" + format;
        const double ns = get(name) / 104;
        if (ns <= 0) continue;
        std::snprintf(line, sizeof line, "%-26s %-8s %9.2f %10.1f   x read: %.1f\n", name.c_str(),
                      "", ns, 1e3 / ns, read > 0 ? ns / read : 0.0);
        out << line;
      }
    }
    const double g = get("bits/group-to-bits");
    if (g > 0) {
      std::snprintf(line, sizeof line, "%-26s %-8s %9.1f ns/group\n", "bits/group-to-bits", "", g);
      out << line;
    }
  }

 private:
  double get(const std::string &name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() || !it->second.error.empty() ? 0 : it->second.ns_per_group;
  }
  static void print_header(std::ostream &out, const char *what) {
    char line[160];
    std::snprintf(line, sizeof line, "\n%-26s %-8s %9s %10s %7s %7s %15s\n", what, "buffer",
                  "ns/group", "Mgroups/s", "x read", "x copy", "v4l2rds/zelrds");
    out << line;
  }
  static void row(std::ostream &out, const std::string &stream, const std::string &buffer,
                  double ns, double read, double copy, double peer) {
    if (ns <= 0) return;  // not run (filtered out) or failed: the table above says why
    char line[200];
    auto ratio = [](double a, double b, char *buf, std::size_t n) {
      if (b > 0) std::snprintf(buf, n, "%.1f", a / b);
      else std::snprintf(buf, n, "-");
    };
    char r[16], c[16], p[16];
    ratio(ns, read, r, sizeof r);
    ratio(ns, copy, c, sizeof c);
    ratio(peer, ns, p, sizeof p);
    std::snprintf(line, sizeof line, "%-26s %-8s %9.1f %10.2f %7s %7s %15s\n", stream.c_str(),
                  buffer.c_str(), ns, 1e3 / ns, r, c, p);
    out << line;
  }
  void decoder_row(std::ostream &out, const BlockStream &s, const std::string &chunk) const {
    row(out, s.name, chunk, get("decode/" + s.name + "/" + chunk), get("read/" + s.name),
        get("copy/" + s.name), get("v4l2rds/" + s.name));
  }
  void encoder_row(std::ostream &out, const std::string &name, const std::string &baseline) const {
    char line[200];
    const double ns = get(name), base = get(baseline);
    if (ns <= 0) {
      const auto it = figures_.find(name);
      if (it != figures_.end()) out << "  " << name << ": " << it->second.error << "\n";
      return;
    }
    std::snprintf(line, sizeof line, "%-26s %-8s %9.1f %10.2f   x %s: %.1f\n", name.c_str(), "", ns,
                  1e3 / ns, baseline.c_str(), base > 0 ? ns / base : 0.0);
    out << line;
  }

  const Streams &streams_;
  std::map<std::string, Figure> figures_;
};

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  }
  return "unknown";
}

}  // namespace

void set_group_counters(benchmark::State &state, double groups_per_iteration) {
  state.counters["groups"] = benchmark::Counter(groups_per_iteration);
  state.counters["groups/s"] =
      benchmark::Counter(groups_per_iteration, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["time/group"] =
      benchmark::Counter(groups_per_iteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

}  // namespace zel::bench

int main(int argc, char **argv) {
  std::string real_dir = ZELRDS_REAL_DATA_DIR;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--hex-log=", 10) == 0) {
      const std::size_t n = std::strtoul(argv[i] + 10, nullptr, 10);
      const std::string log = zel::bench::to_hex_log(zel::bench::station_groups(n));
      std::fwrite(log.data(), 1, log.size(), stdout);
      return 0;
    }
    if (std::strncmp(argv[i], "--real-dir=", 11) == 0) {
      real_dir = argv[i] + 11;
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;

  zel::bench::Streams streams;
  const std::vector<zel::bench::Group> station =
      zel::bench::station_groups(zel::bench::kStationGroups);
  streams.clean = zel::bench::to_block_stream("station", station);
  streams.noisy = zel::bench::to_noisy_stream("station-noisy", station, zel::bench::kRaisedShare,
                                              zel::bench::kLostShare, zel::bench::kNoiseSeed);
  streams.real = zel::bench::real_captures(real_dir);
  streams.by_type = zel::bench::split_by_type(station, zel::bench::kStationGroups / 4);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("cpu model", zel::bench::cpu_model());
  benchmark::AddCustomContext("real captures",
                              std::to_string(streams.real.size()) + " in " + real_dir);
  zel::bench::run_audits(streams);
  zel::bench::register_decoder_benchmarks(streams);
  zel::bench::register_encoder_benchmarks();
  zel::bench::register_bits_benchmarks(station);
  zel::bench::SummaryReporter reporter(streams);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
