// The tool's IQ path run as a process: a station of our modulator, through
// the IQ synthesiser (FM at 75 kHz deviation, at an offset, with noise) in
// every sample format and file form, decoded by decode --input iq against
// the MPX path of the same signal.
#include "cli_harness.h"

namespace zel::test::cli {
namespace {

std::string station_part(const std::string &summary) {
  return summary.substr(0, summary.find("Groups "));
}

const char kStation[] = "--pi 0xC201 --pty 5 --ps 'IQ TEST' --rt 'From the antenna' --groups 48";

// The station's MPX file, once.
const std::string &mpx_file() {
  static const std::string path = [] {
    std::string p = temp_dir() + "/iq_station.wav";
    sh(std::string("\"$Z\" encode ") + kStation + " --output mpx --pilot --file '" + p + "'");
    return p;
  }();
  return path;
}

// The synthesiser at 1 MS/s, the station at offset_hz, 20 dB below full
// scale, noise 50 dB below it; its output to `to` (a shell redirection or
// --wav FILE).
std::string synth(const std::string &format, const std::string &offset_hz, const std::string &to) {
  return std::string("'" ZELRDS_IQ_SYNTH "' --rate 1e6 --seconds 4.1 --noise-db -70 --format ") +
         format + " --station '" + mpx_file() + "':" + offset_hz + ":-20 " + to;
}

TEST(CliIq, EveryFormatGivesTheMpxPathsStation) {
  const Result mpx = zelrds("decode --output summary '" + mpx_file() + "'");
  ASSERT_EQ(mpx.status, 0) << mpx.err;
  ASSERT_NE(mpx.out.find("PS           \"IQ TEST \""), std::string::npos) << mpx.out;
  const std::string f = temp_dir() + "/iq";
  const std::string meta =
      write_file("rec.sigmf-meta",
                 R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 1000000,
                                          "core:version": "1.0.0"},
                                          "captures": [{"core:sample_start": 0, "core:frequency": 99800000}],
                                          "annotations": []})");
  struct Case {
    const char *name;
    std::string make;    // the IQ file (or nothing: piped)
    std::string decode;  // after decode --output summary
    const char *frequency;
  };
  const Case cases[] = {
      {"cu8 file", synth("cu8", "200000", "> " + f + ".cu8"),
       "--input iq --rate 1M --offset 200k " + f + ".cu8", nullptr},
      {"cs8 stdin", synth("cs8", "-150000", "|"),
       "--input iq --format cs8 --rate 1000000 --offset -150k -", nullptr},
      {"cs16 at the centre", synth("cs16", "0", "> " + f + ".cs16"),
       "--input iq --format cs16 --rate 1M --frequency 101.1M " + f + ".cs16", "101.100 MHz"},
      {"cf32", synth("cf32", "300000", "> " + f + ".cf32"),
       "--input iq --format cf32 --rate 1M --offset 300k " + f + ".cf32", nullptr},
      {"IQ WAV, rate from the header", synth("cs16", "-250000", "--wav " + f + ".wav"),
       "--input iq --offset -250k " + f + ".wav", nullptr},
      {"SigMF, all from the metadata",
       synth("cs16", "100000", "> " + temp_dir() + "/rec.sigmf-data"), "--offset 100k " + meta,
       "99.900 MHz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool piped = c.make.back() == '|';
    const Result r =
        sh(c.make + (piped ? " " : " && ") + "\"$Z\" decode --output summary " + c.decode);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(station_part(r.out), station_part(mpx.out));
    // The channel filter costs a little of the RDS level, no blocks.
    EXPECT_NE(r.out.find("BLER         0.0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pilot locked"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level -20."), std::string::npos) << r.out;
    if (c.frequency != nullptr) { EXPECT_NE(r.out.find(c.frequency), std::string::npos) << r.out; }
  }
  // Every event names the station's frequency once it is known.
  const Result jsonl = zelrds("decode --offset 100k --events ps " + meta);
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;
  for (const json &e : lines(jsonl.out))
    EXPECT_EQ(e.value("frequency_hz", 0), 99900000) << e.dump();
}

TEST(CliIq, RefusedInputs) {
  const std::string dir = temp_dir();
  const std::string bad_type = write_file(
      "bad.sigmf-meta", R"({"global": {"core:datatype": "ri16_le", "core:sample_rate": 1e6}})");
  const std::string not_json = write_file("junk.sigmf-meta", "not json");
  write_file("bad.sigmf-data", std::string(400, '\0'));
  const struct {
    std::string args;
    int status;
    const char *err;
  } cases[] = {
      {"decode --input iq -", 65, "raw IQ samples need --rate"},
      {"decode --input iq --rate 1M --offset 450k -", 65, "the FM front end refuses"},
      {"decode --input iq --rate 150k -", 65, "the FM front end refuses"},
      {"decode --input mpx --rate 2.4M -", 64, "--rate: MPX samples go up to 2000000 Hz"},
      {"decode --input iq --format cu16 --rate 1M -", 64, "--format"},
      {"decode " + bad_type, 65, "SigMF datatype 'ri16_le' is not read"},
      {"decode " + not_json, 65, "is no SigMF metadata"},
      {"decode " + dir + "/none.sigmf-meta", 66, "cannot open"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = zelrds(c.args, std::string(4000, '\x80'));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace zel::test::cli
