// zelrds scan on a synthetic band: 8 stations at different levels, two of
// them 200 kHz apart, one appearing halfway, one fading, one of them
// MiniRDS's signal where the peer is built (ZELRDS_MINIRDS names its binary).
#include "cli_harness.h"

#include <map>

namespace zel::test::cli {
namespace {

struct BandStation {
  const char *pi, *ps;
  int offset_khz;
  int level_db;
  double from_s, to_s;
};

// Centre 98.0 MHz at 2.4 MS/s; 97.8 and 98.0 are 200 kHz apart, 98.7
// appears at 2.5 s, 97.4 is gone from 3.5 s. The last is MiniRDS's where it
// is built.
const BandStation kBand[] = {
    {"0xD301", "STAT A", -900, -10, 0, 99},  {"0xD302", "STAT B", -600, -27, 0, 3.5},
    {"0xD303", "STAT C", -400, -15, 0, 99},  {"0xD304", "STAT D", -200, -12, 0, 99},
    {"0xD305", "STAT E", 0, -20, 0, 99},     {"0xD306", "STAT F", 400, -18, 0, 99},
    {"0xD307", "STAT G", 700, -24, 2.5, 99}, {"0xD3A1", "MINIRDS", 900, -14, 0, 99},
};

std::string band_file() {
  const std::string dir = temp_dir();
  std::string stations;
  for (const BandStation &b : kBand) {
    const std::string wav = dir + "/band_" + std::string(b.pi) + ".wav";
    const char *minirds = std::getenv("ZELRDS_MINIRDS");
    if (std::string(b.ps) == "MINIRDS" && minirds != nullptr && *minirds != 0) {
      sh(std::string("MINIRDS_WAV='") + wav + "' MINIRDS_SECONDS=6 '" + minirds +
         "' -i D3A1 -s MINIRDS -r 'Text' -p 1");
    } else {
      sh(std::string("\"$Z\" encode --pi ") + b.pi + " --ps '" + b.ps +
         "' --groups 70 --output mpx --pilot --file '" + wav + "'");
    }
    char timing[64];
    std::snprintf(timing, sizeof timing, ":%d:%d:%.1f:%.1f", b.offset_khz * 1000, b.level_db,
                  b.from_s, b.to_s);
    stations += " --station '" + wav + "'" + timing;
  }
  std::string out = dir + "/band.cu8";
  sh(std::string("'" ZELRDS_IQ_SYNTH "' --rate 2.4e6 --seconds 5.5 --noise-db -45 --format cu8") +
     stations + " > '" + out + "'");
  return out;
}

TEST(CliScan, EveryStationOfTheBandFoundAndDecodedAndNoOther) {
  const std::string band = band_file();
  const Result r =
      zelrds("scan --rate 2.4M --frequency 98M --output summary --threads 2 '" + band + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = r.out.substr(r.out.find("Stations     "));
  EXPECT_EQ(table.substr(0, 15), "Stations     8\n") << table;
  for (const BandStation &b : kBand) {
    char row[80];
    std::snprintf(row, sizeof row, "  %-12.3f %-7s \"%-8s\"", 98.0 + b.offset_khz / 1000.0, b.pi,
                  b.ps);
    EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
  }
  // The station that appears is taken within a few blocks of its start,
  // the one that fades let go a second or so after its end ("on s":
  // FROM-TO).
  auto on_s = [&](const char *mhz) {
    const std::size_t at = table.find(mhz);
    EXPECT_NE(at, std::string::npos) << mhz;
    const std::string row = table.substr(at, table.find('\n', at) - at);
    const std::string span = row.substr(row.find_last_of(' ') + 1);
    return std::make_pair(std::stod(span), std::stod(span.substr(span.find('-') + 1)));
  };
  EXPECT_GE(on_s("98.700").first, 2.4);
  EXPECT_LE(on_s("98.700").first, 3.0);
  EXPECT_GE(on_s("97.400").second, 3.5);
  EXPECT_LE(on_s("97.400").second, 5.0);
  // Reports in frequency order, each with its own station.
  EXPECT_LT(r.out.find("== 97.100 MHz\nPI           0xD301"),
            r.out.find("== 98.900 MHz\nPI           0xD3A1"));

  const Result j = zelrds("scan --rate 2.4M --frequency 98M --events pi,ps '" + band + "'");
  ASSERT_EQ(j.status, 0) << j.err;
  std::map<long long, std::set<std::string>> pi_at;
  for (const json &e : lines(j.out))
    pi_at[e.at("frequency_hz").get<long long>()].insert(e.at("pi").get<std::string>());
  ASSERT_EQ(pi_at.size(), std::size(kBand));
  for (const BandStation &b : kBand) {
    EXPECT_EQ(pi_at[98000000LL + b.offset_khz * 1000LL], std::set<std::string>{b.pi}) << b.ps;
  }
}

TEST(CliScan, RefusedInputs) {
  const struct {
    const char *args;
    int status;
    const char *err;
  } cases[] = {
      {"scan -", 65, "raw IQ samples need --rate"},
      {"scan --rate 2.45M -", 65, "a multiple of 100 kHz"},
      {"scan --rate 2.4M -", 65, "no station found"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = zelrds(c.args, std::string(480000, '\x80'));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace zel::test::cli
