// Real-time pacing of `zelrds encode --live --realtime`: the tool runs for a
// while (60 s by default) with a line client changing the RadioText every
// second, and every group is timed as it arrives. Reports how far arrivals
// stray from the ideal 11.4-groups-a-second schedule started at the first
// group (jitter), and how many groups the run is ahead or behind the wall
// clock at the end (drift). A measurement, not a test.
//
// Usage: zelrds_live_jitter [SECONDS]
// Exit status: 0, 1 when the tool cannot be run, 2 when an arrival strays by a
// group or more.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

constexpr double kGroupSeconds = 104 / 1187.5;

}  // namespace

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  zel::test::live::ToolProcess tool;
  if (!tool.start({"encode", "--live", "--realtime", "--pi", "0xD311", "--ps", "JITTER", "--rt",
                   "Song 0", "--control", "tcp:0"})) {
    std::fprintf(stderr, "cannot start the tool\n");
    return 1;
  }
  zel::test::live::Client lines;
  if (!lines.connect_to(tool.port("line commands"))) {
    std::fprintf(stderr, "cannot connect\n");
    return 1;
  }
  std::vector<double> arrival;
  double last_change = 0;
  int song = 0;
  const double start = now_s();
  while (now_s() - start < seconds) {
    const std::size_t before = tool.all.size();
    if (!tool.read_groups(before + 1)) break;
    const double t = now_s();
    while (arrival.size() < tool.all.size()) arrival.push_back(t);
    if (t - last_change >= 1.0) {
      last_change = t;
      lines.send_bytes("RT Song " + std::to_string(++song) + "\n");
    }
  }
  const double end = now_s();
  tool.stop(15);
  if (arrival.size() < 2) return 1;
  std::vector<double> dev;
  for (std::size_t n = 0; n < arrival.size(); ++n)
    dev.push_back((arrival[n] - arrival[0] - n * kGroupSeconds) * 1e3);
  std::vector<double> mag(dev.size());
  std::transform(dev.begin(), dev.end(), mag.begin(), [](double d) { return std::fabs(d); });
  std::sort(mag.begin(), mag.end());
  double sum = 0;
  for (double m : mag) sum += m;
  const double expected = (end - arrival[0]) / kGroupSeconds + 1;
  std::printf("live --realtime over %.1f s: %zu groups (%.3f groups/s), %d RadioText changes\n",
              end - start, arrival.size(),
              (arrival.size() - 1) / (arrival.back() - arrival.front()), song);
  std::printf(
      "arrival against the ideal schedule: mean |dev| %.3f ms, p99 %.3f ms, max %.3f ms (a group "
      "is %.1f ms)\n",
      sum / mag.size(), mag[mag.size() * 99 / 100], mag.back(), kGroupSeconds * 1e3);
  std::printf("drift at the end: %+.2f groups against the wall clock\n",
              static_cast<double>(arrival.size()) - expected);
  // Exit 2 when an arrival strayed by a whole group or more: the target missed.
  return mag.back() < kGroupSeconds * 1e3 ? 0 : 2;
}
