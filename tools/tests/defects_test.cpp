// Faults found by trying the tool as a new user would, each kept with its
// smallest input.
#include "cli_harness.h"

#include <cstring>
#include <random>

namespace {

using namespace zel::test::cli;

// A hex line of group 4A: block B GGGG V T PPPPP ... MM (MJD bits 16..15),
// block C MJD bits 14..0 and hour bit 4, block D hour bits 3..0, minute,
// offset sign and half hours.
std::string ct_line(uint16_t pi, long mjd, unsigned hour, unsigned minute, bool negative,
                    unsigned half_hours) {
  const unsigned b = 0x4000u | static_cast<unsigned>((mjd >> 15) & 3);
  const unsigned c = static_cast<unsigned>((mjd & 0x7FFF) << 1) | (hour >> 4 & 1u);
  const unsigned d =
      (hour & 0xFu) << 12 | (minute & 0x3Fu) << 6 | (negative ? 0x20u : 0u) | (half_hours & 0x1Fu);
  char line[32];
  std::snprintf(line, sizeof line, "%04X %04X %04X %04X\n", pi, b, c, d);
  return line;
}

// Groups that carry nothing but the PI: the time between two 4A groups.
std::string filler(int groups) {
  std::string s;
  for (int i = 0; i < groups; ++i) s += "D311 0408 E0CD 4241\n";
  return s;
}

constexpr long kMjd20190504 = 58607;

TEST(Defects, ClockTimeAfterAFalseFirstOneIsShownAndTheFalseOneIsNot) {
  // The first 4A-looking group is a damaged one (1885, +02:30); the real
  // times follow a minute apart.
  const std::string in = bayern_hex(2) + ct_line(0xD311, 9862, 12, 0, false, 5) + filler(300) +
                         ct_line(0xD311, kMjd20190504, 13, 6, false, 4) + filler(683) +
                         ct_line(0xD311, kMjd20190504, 13, 7, false, 4) + filler(10);
  const auto times =
      values_of(lines(zelrds("decode --events clock_time", in).out), "clock_time", "clock_time");
  EXPECT_EQ(times,
            (std::set<std::string>{"2019-05-04T15:06:00+02:00", "2019-05-04T15:07:00+02:00"}));
}

TEST(Defects, ImpossibleClockTimesAreNeverShownByDefault) {
  struct Case {
    unsigned hour, minute, half_hours;
  };
  // Two groups that agree, but with fields no clock has: an offset beyond
  // 14 hours, minute 60, hour 24.
  const Case cases[] = {{10, 0, 29}, {10, 60, 2}, {24, 0, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " +" +
                 std::to_string(c.half_hours));
    const std::string in =
        bayern_hex(2) + ct_line(0xD311, kMjd20190504, c.hour, c.minute, false, c.half_hours) +
        filler(684) + ct_line(0xD311, kMjd20190504, c.hour, c.minute + 1, false, c.half_hours);
    EXPECT_EQ(events_of(lines(zelrds("decode --events clock_time", in).out), "clock_time").size(),
              0u);
  }
}

TEST(Defects, EncoderSendsClockTimeOncePerMinuteAndItAdvances) {
  // 2280 groups are 200 s from 15:06:00: four minute changes.
  const Result r = zelrds("encode --pi 0xD311 --ct 2019-05-04T15:06:00+02:00 --groups 2280");
  ASSERT_EQ(r.status, 0) << r.err;
  int four_a = 0;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 6 && line[5] == '4' && std::strchr("01234567", line[6]) != nullptr) ++four_a;
  }
  EXPECT_EQ(four_a, 4);
  const auto times =
      values_of(lines(zelrds("decode --events clock_time", r.out).out), "clock_time", "clock_time");
  EXPECT_EQ(times,
            (std::set<std::string>{"2019-05-04T15:06:00+02:00", "2019-05-04T15:07:00+02:00",
                                   "2019-05-04T15:08:00+02:00", "2019-05-04T15:09:00+02:00"}));
}

TEST(Defects, FeaturesWithoutTheirValuesAreRefused) {
  const char *const cases[][2] = {
      {"--features ct", "--features ct needs --ct"},
      {"--features rt", "--features rt needs --rt"},
      {"--features rt,rtplus --rt Hello", "rtplus needs an --rt item tagged"},
      {"--features ptyn", "--features ptyn needs --ptyn"},
      {"--features af", "--features af needs --af"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    const Result r = zelrds(std::string("encode --pi 0x1234 ") + c[0]);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c[1]), std::string::npos) << r.err;
  }
}

TEST(Defects, ShortRadioTextWithoutEndMarkerIsComplete) {
  // Four segments, "Power Hit Radio ", no carriage return, sent round after
  // round in 2A groups with the same A/B flag.
  const char *const segs[4] = {"506F 7765", "7220 4869", "7420 5261", "6469 6F20"};
  std::string in = bayern_hex(2);
  for (int round = 0; round < 3; ++round) {
    for (int s = 0; s < 4; ++s) in += "D311 240" + std::to_string(s) + " " + segs[s] + "\n";
  }
  in += "D311 2400 506F 7765\n";
  const auto rt = events_of(lines(zelrds("decode --events radiotext", in).out), "radiotext");
  ASSERT_EQ(rt.size(), 1u);
  EXPECT_EQ(rt[0]["radiotext"], "Power Hit Radio");
  EXPECT_EQ(rt[0]["complete"], true);
  // A round that lost a segment proves nothing.
  std::string gappy = bayern_hex(2);
  for (int round = 0; round < 3; ++round) {
    for (int s = 0; s < 4; ++s) {
      if (s != round % 4 + 1) gappy += "D311 240" + std::to_string(s) + " " + segs[s] + "\n";
    }
  }
  EXPECT_TRUE(
      events_of(lines(zelrds("decode --events radiotext", gappy).out), "radiotext").empty());
}

TEST(Defects, AGoodGroupBesideALostBlockAIsDecodedByDefault) {
  // Every PS group is followed by two groups that lost their block A: in one
  // decoder buffer the three frame as ten blocks, which no group is, and
  // a carry-over that long is never joined.
  std::string in;
  const std::string hex = bayern_hex(3);
  std::istringstream lines_in(hex);
  std::string line;
  while (std::getline(lines_in, line)) in += line + "\n---- 2000 4142 4344\n---- 2000 4142 4344\n";
  EXPECT_EQ(values_of(lines(zelrds("decode --events ps", in).out), "ps", "ps"),
            std::set<std::string>{"BAYERN 1"});
  // A receiver FIFO of 48 bytes loses them, as documented.
  EXPECT_TRUE(lines(zelrds("decode --events ps --chunk 48", in).out).empty());
}

TEST(Defects, TwoStationsInOneFileAreTwoReports) {
  std::string second = bayern_hex(4);
  for (std::size_t i = 0; (i = second.find("D311", i)) != std::string::npos;)
    second.replace(i, 4, "D312");
  const std::string in = bayern_hex(4) + second;
  const Result summary = zelrds("decode --output summary", in);
  EXPECT_NE(summary.out.find("-- station 1\nPI           0xD311"), std::string::npos)
      << summary.out;
  EXPECT_NE(summary.out.find("-- station 2\nPI           0xD312"), std::string::npos)
      << summary.out;
  // Every line names its station.
  const auto all = lines(zelrds("decode", in).out);
  ASSERT_FALSE(all.empty());
  std::string pi;
  for (const json &e : all) {
    ASSERT_TRUE(e.contains("pi")) << e;
    if (e["event"] == "pi") pi = e["pi"];
    EXPECT_EQ(e["pi"], pi) << e;
  }
  EXPECT_EQ(pi, "0xD312");
}

// The second station had the first one's PTY and TP: the decoder, which
// reports changes only, went on from the first station's values, and the
// new station's report showed "PTY -", "TP/TA -" and no music/speech.
TEST(Defects, ASecondStationKeepsItsPtyAndTpTa) {
  const std::string two =
      "( \"$Z\" encode --pi 0x1234 --pty 5 --tp --ps AAA --groups 100; "
      "\"$Z\" encode --pi 0x5678 --pty 5 --tp --ps BBB --groups 100 ) | \"$Z\" decode ";
  const Result summary = sh(two + "--output summary");
  const std::size_t second = summary.out.find("-- station 2\n");
  ASSERT_NE(second, std::string::npos) << summary.out;
  for (const char *line :
       {"PTY          5 Educate", "TP/TA        TP on, TA off", "Music/speech music"})
    EXPECT_NE(summary.out.find(line, second), std::string::npos) << line << "\n" << summary.out;
  // Every event once per station, in raw mode as well.
  for (const char *mode : {"", "--raw "}) {
    const auto all = lines(sh(two + mode).out);
    for (const char *event : {"pi", "pty", "tp_ta", "ms"}) {
      std::multiset<std::string> stations;
      for (const json &e : events_of(all, event)) stations.insert(e["pi"].get<std::string>());
      EXPECT_EQ(stations, (std::multiset<std::string>{"0x1234", "0x5678"})) << mode << event;
    }
  }
}

TEST(Defects, EncoderRefusesWhatIsNotMeantAndNamesTheKey) {
  const char *const cases[][2] = {
      {"--ps ''", "--ps must not be empty"},
      {"--rt 'Hi=badtype'", "'badtype' after '=' is no RT+ content type"},
      {"--ptyn ''", "--ptyn must not be empty"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    const Result r = zelrds(std::string("encode --pi 0x1234 ") + c[0]);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find(c[1]), std::string::npos) << r.err;
  }
  const std::string path = write_file("named.json", "{\"pi\": \"0x1234\", \"pty\": \"4\\u00002\"}");
  const Result r = zelrds("encode --config '" + path + "'");
  EXPECT_EQ(r.status, 65);
  // Named by its key, and the whole value shown, its 0 byte escaped.
  EXPECT_NE(r.err.find("named.json: pty must be a whole number from 0 to 31, got '4\\x002'"),
            std::string::npos)
      << r.err;
  const std::string help = zelrds("encode --help").out;
  for (const char *d : {"default ZELRDS", "default 0, none", "default music", "default off"}) {
    EXPECT_NE(help.find(d), std::string::npos) << d;
  }
}

TEST(Defects, UnixDetails) {
  if (access("/dev/full", W_OK) == 0) {
    for (const char *args : {"--help", "--version", "decode --help", "help"}) {
      SCOPED_TRACE(args);
      const Result r = sh(std::string("\"$Z\" ") + args + " >/dev/full");
      EXPECT_EQ(r.status, 74);
      EXPECT_NE(r.err.find("zelrds: error: cannot write"), std::string::npos) << r.err;
    }
  }
  const Result bad_option = zelrds("decode --no-such-option");
  EXPECT_EQ(bad_option.status, 64);
  EXPECT_EQ(bad_option.err.rfind("zelrds: error: ", 0), 0u) << bad_option.err;
  // A byte-order mark before the first line.
  const Result bom = zelrds("decode --events ps", "\xEF\xBB\xBF" + bayern_hex(3));
  EXPECT_EQ(bom.status, 0) << bom.err;
  EXPECT_EQ(values_of(lines(bom.out), "ps", "ps"), std::set<std::string>{"BAYERN 1"});
  // Control characters of a file name are shown escaped.
  const Result ctl = zelrds("decode \"$(printf 'no\\033[31mfile')\"");
  EXPECT_EQ(ctl.status, 66);
  EXPECT_EQ(ctl.err.find('\033'), std::string::npos);
  EXPECT_NE(ctl.err.find("no\\x1B[31mfile"), std::string::npos) << ctl.err;
  for (const char *args : {"help", "help decode", "help encode"}) {
    SCOPED_TRACE(args);
    const Result r = zelrds(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  }
  EXPECT_EQ(zelrds("help frobnicate").status, 64);
  // A closed pipe ends the tool by SIGPIPE, as other filters.
  const Result pipe = sh("(\"$Z\" encode --pi 0x1234 --groups 1000000; echo $? >'" + temp_dir() +
                         "/pipe_status') | head -c 10 >/dev/null");
  EXPECT_EQ(slurp(temp_dir() + "/pipe_status"), "141\n");
}

TEST(Defects, StrayControlBytesInATextLogAreBadLinesNotBinary) {
  struct Case {
    const char *name;
    std::string input;
    int bad_lines;
  };
  std::string nul_line = bayern_hex(2);
  nul_line += std::string(
                  "D311 04\0"
                  "8 E0CD 4241\n",
                  20) +
              bayern_hex(1);
  const Case cases[] = {
      {"NUL in line 9", nul_line, 1},
      {"DOS end of file", bayern_hex(3) + "\x1A", 1},
      {"form feed line", bayern_hex(2) + "\f\n" + bayern_hex(1), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = zelrds("decode --events ps", c.input);
    EXPECT_EQ(r.status, 65);
    EXPECT_NE(r.err.find(std::to_string(c.bad_lines) + " bad input line"), std::string::npos)
        << r.err;
    EXPECT_EQ(values_of(lines(r.out), "ps", "ps"), std::set<std::string>{"BAYERN 1"});
  }
  // Binary input that frames no group is named, not taken silently.
  const Result none = zelrds("decode --input blocks", std::string("\x20\x41\x42\x30\x43\x44", 6));
  EXPECT_EQ(none.status, 65);
  EXPECT_NE(none.err.find("frame no group"), std::string::npos) << none.err;
}

// ASCII bits with stray bytes between them were taken for block records by
// auto-detection, and the garbage groups that framed by chance printed
// events; an empty input exited 0 in silence. Both are named now, and no
// event comes from a guess.
TEST(Defects, JunkBetweenBitsIsNoBlockRecordsAndEmptyInputIsNamed) {
  const Result bits = zelrds("encode --pi 0x1234 --ps JUNK --groups 1000 --output bits");
  ASSERT_EQ(bits.status, 0);
  std::mt19937 rng(7);
  std::string junk;
  for (const char c : bits.out) {
    junk += c;
    if (rng() % 2 == 0) junk += static_cast<char>(rng() % 0x30);
  }
  const Result guessed = zelrds("decode", junk);
  EXPECT_EQ(guessed.status, 65);
  EXPECT_EQ(guessed.out, "");
  EXPECT_NE(
      guessed.err.find("<stdin>: neither a hex log, block records, bits nor a WAV or FLAC file"),
      std::string::npos)
      << guessed.err;
  // A receiver's records with a lost block now and then are still taken.
  std::string records = zelrds("encode --pi 0x1234 --ps JUNK --groups 40 --output blocks").out;
  for (std::size_t at = 30; at + 3 < records.size(); at += 57) records.erase(at, 3);
  EXPECT_NE(zelrds("decode --events ps", records).out.find("JUNK"), std::string::npos);
  const Result empty = zelrds("decode", "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.err, "<stdin>: empty: no group\n");
}

TEST(Defects, UnreadableStationFileIsNoInput) {
  const std::string dir = temp_dir() + "/config_dir";
  mkdir(dir.c_str(), 0755);
  const Result r = zelrds("encode --config '" + dir + "'");
  EXPECT_EQ(r.status, 66);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

TEST(Defects, EveryLineEndAndLongLinesWithTimeStamps) {
  std::string crlf = bayern_hex(3);
  std::string cr, crcrlf;
  for (char ch : crlf) {
    cr += ch == '\n' ? std::string("\r") : std::string(1, ch);
    crcrlf += ch == '\n' ? std::string("\r\r\n") : std::string(1, ch);
  }
  std::string long_lines;
  std::istringstream in(bayern_hex(3));
  std::string line;
  while (std::getline(in, line)) long_lines += line + " @" + std::string(5000, '9') + "\n";
  for (const std::string &input : {cr, crcrlf, long_lines}) {
    const Result r = zelrds("decode --events ps", input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(values_of(lines(r.out), "ps", "ps"), std::set<std::string>{"BAYERN 1"});
  }
}

TEST(Defects, AMissingFileAmongSeveralIsReportedAndTheRestDecoded) {
  const std::string a = write_file("first.hex", bayern_hex(3));
  const Result r = zelrds("decode --events pi '" + a + "' /nonexistent.hex '" + a + "'");
  EXPECT_EQ(r.status, 66);
  EXPECT_NE(r.err.find("cannot open '/nonexistent.hex'"), std::string::npos) << r.err;
  EXPECT_EQ(events_of(lines(r.out), "pi").size(), 2u) << r.out;
}

TEST(Defects, ErrorLevelsOfBlocksCAndDOnly) {
  EXPECT_NE(zelrds("decode --help").out.find("block B is above 0"), std::string::npos);
  // PS takes block D at level 1; the PI and group type from A and B at 0.
  const Result r = zelrds("decode --events ps --error-level-cd 1", bayern_hex(3));
  EXPECT_EQ(values_of(lines(r.out), "ps", "ps"), std::set<std::string>{"BAYERN 1"});
  EXPECT_TRUE(lines(zelrds("decode --events ps --error-level 1", bayern_hex(3)).out).empty());
}

TEST(Defects, RdsSpyTimeStampsArePassedThrough) {
  std::string in;
  std::istringstream src(bayern_hex(3));
  std::string line;
  while (std::getline(src, line)) in += line + " @2019/05/04 15:05:13.18\n";
  const auto all = lines(zelrds("decode --events ps", in).out);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["rx_time"], "2019/05/04 15:05:13.18");
}

TEST(Defects, ATimeStampWithAByteAbove0x7EIsLeftOutNotPrintedAsBadJson) {
  std::string in;
  std::istringstream src(bayern_hex(3));
  std::string line;
  while (std::getline(src, line)) in += line + " @2020/08/21 17:01:2\x92.91\n";
  const Result r = zelrds("decode --events ps", in);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto all = lines(r.out);  // parses: valid UTF-8 throughout
  ASSERT_EQ(all.size(), 1u);
  EXPECT_FALSE(all[0].contains("rx_time"));
}

}  // namespace

namespace {

TEST(Defects, DefaultOutputIsTheSameForEveryCut) {
  // The confirmation layer sees each group just before the decoder does,
  // whatever the buffer size. Lines that lost block A are left out: next
  // to them the decoder frames different groups for different cuts (that
  // is the framing, shown above, not the layer).
  int decoded = 0;
  for (const char *name :
       {"at_A959_20210718_160906.hex", "au_3899_20220216_195646.hex", "ca_C95C_20190505_092513.hex",
        "ca_CB9C_20190503_235044.hex", "cz_2A2A_20200821_174005.hex", "de_D311_20190504_150513.hex",
        "de_D3A3_20190504_201521.hex", "dk_9201_20190504_173640.hex", "fi_6403_20180905_151559.hex",
        "fr_F201_20200821_153144.hex", "hu_B201_20210728_201933.hex", "it_5495_20230510_175055.hex",
        "nl_8201_20190504_231149.hex", "pl_3ABC_20190504_223623.hex", "ro_E057_20210728_211448.hex",
        "se_E203_20200821_170124.hex", "uk_C202_20150927_235401.hex", "us_4569_20200819_204506.hex",
        "us_7DC9_20190504_000234.hex"}) {
    SCOPED_TRACE(name);
    std::ifstream in(real(name));
    if (!in) continue;
    ++decoded;
    std::string kept, line;
    while (std::getline(in, line)) {
      if (line.compare(0, 4, "----") != 0) kept += line + "\n";
    }
    const std::string whole = zelrds("decode", kept).out;
    EXPECT_FALSE(whole.empty());
    for (const char *chunk : {"3", "48", "4800"}) {
      EXPECT_EQ(zelrds(std::string("decode --chunk ") + chunk, kept).out, whole)
          << "--chunk " << chunk;
    }
  }
  if (decoded == 0) ZELCLI_NO_CAPTURES(ZELRDS_REAL_DATA_DIR);
}

}  // namespace

namespace {

TEST(Defects, CompareRedseaFailsWhenATargetIsNotMet) {
  if (!std::ifstream(real("redsea/de_D311_20190504_150513.hex.jsonl")))
    ZELCLI_NO_CAPTURES("redsea outputs");
  if (std::system("command -v python3 >/dev/null") != 0) GTEST_SKIP() << "no python3";
  // A stand-in for the tool that prints a false name for every capture.
  const std::string fake =
      write_file("fake_tool.sh", "#!/bin/sh\necho '{\"event\":\"ps\",\"ps\":\"NOT SENT\"}'\n");
  chmod(fake.c_str(), 0755);
  const std::string cmd = std::string("python3 '") + ZELRDS_COMPARE_SCRIPT + "' --data '" +
                          ZELRDS_REAL_DATA_DIR + "' --tool '" + fake + "'";
  const Result r = sh(cmd);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("NOT MET"), std::string::npos) << r.out;
  EXPECT_EQ(sh(cmd + " --report-only").status, 0);
}

}  // namespace
