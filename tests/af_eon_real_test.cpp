// Real captures (walczakp/rds-spy-logs, see the README of the data folder):
// the AF lists of three stations and the other networks of one, checked
// against the README and against redsea's decoding of the same logs
// (redsea/<file>.jsonl, an independent decoder).
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "decoder.h"

namespace {

using zel::test::Recorder;

const char kFrance[] = "fr_F201_20200821_153144.hex";   // France Inter
const char kDenmark[] = "dk_9201_20190504_173640.hex";  // DR P1
const char kBavaria[] = "de_D311_20190504_150513.hex";  // BAYERN 1

std::vector<std::string> redsea_lines(const std::string &capture) {
  std::vector<std::string> out;
  std::ifstream in(zel::test::real_data_path("redsea/" + capture + ".jsonl"));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// redsea writes frequencies in kHz; AF lists hold FM in 10 kHz units.
std::set<uint16_t> freqs_10khz(const std::string &csv) {
  std::set<uint16_t> out;
  std::istringstream in(csv);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) out.insert(static_cast<uint16_t>(std::stoul(item) / 10));
  }
  return out;
}

std::vector<zel_rds_af_list> af_lists() {
  std::vector<zel_rds_af_list> out;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_AF))
    out.push_back(e.as<zel_rds_af_list>());
  return out;
}

std::vector<uint16_t> entries(const zel_rds_af_list &l) {
  return std::vector<uint16_t>(l.freq, l.freq + (l.count < 25 ? l.count : 25));
}

TEST(AfEonReal, FranceInterSendsOneMethodAListOf25) {
  if (!zel::test::real_data_present(kFrance)) GTEST_SKIP() << "no real data";
  zel::test::decode_capture(kFrance);
  const auto lists = af_lists();
  ASSERT_EQ(lists.size(), 1u);
  const zel_rds_af_list &l = lists[0];
  EXPECT_EQ(l.method, 1);
  EXPECT_EQ(l.num_af, 25);
  ASSERT_EQ(l.count, 25);
  // The 25 frequencies redsea lists for F201 (alt_frequencies_a).
  const std::set<uint16_t> expected = {8780, 8760, 8810, 8850,  9100,  9110,  9150, 9260, 9420,
                                       9440, 9460, 9470, 9490,  9500,  9540,  9550, 9630, 9650,
                                       9660, 9680, 9920, 10290, 10370, 10640, 10650};
  const std::vector<uint16_t> got = entries(l);
  EXPECT_EQ(std::set<uint16_t>(got.begin(), got.end()), expected);
  for (unsigned i = 0; i < 25; ++i) EXPECT_EQ(l.band[i], 1) << i;
}

TEST(AfEonReal, FranceInterOtherNetworks) {
  if (!zel::test::real_data_present(kFrance)) GTEST_SKIP() << "no real data";
  zel::test::decode_capture(kFrance);
  std::set<uint16_t> pis;
  std::set<std::pair<uint16_t, std::string>> names;
  std::set<std::pair<uint16_t, unsigned>> mapped_khz;
  std::vector<std::pair<uint16_t, uint8_t>> tp_ta;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_EON)) {
    const auto eon = e.as<zel_rds_eon_evt>();
    pis.insert(eon.pi_on);
    if (eon.sub_type == ZEL_RDS_EON_PS) names.insert({eon.pi_on, e.text});
    if (eon.sub_type == ZEL_RDS_EON_MAPPED) mapped_khz.insert({eon.pi_on, eon.mapped_freq * 100u});
    if (eon.sub_type == ZEL_RDS_EON_TP_TA) tp_ta.emplace_back(eon.pi_on, eon.tp_ta);
  }
  // The eight other networks of the README.
  EXPECT_EQ(pis,
            (std::set<uint16_t>{0x1D93, 0xF202, 0xF203, 0xF204, 0xF206, 0xF208, 0xF20A, 0xF222}));
  // Group 14B names one network; TP(ON) stays set while TA(ON) goes on, then off.
  EXPECT_EQ(tp_ta, (std::vector<std::pair<uint16_t, uint8_t>>{{0xF222, ZEL_RDS_TP | ZEL_RDS_TA},
                                                              {0xF222, ZEL_RDS_TP}}));

  const auto lines = redsea_lines(kFrance);
  if (lines.empty()) GTEST_SKIP() << "no redsea output";
  const std::regex ps_re(R"re("other_network":\{"pi":"0x([0-9A-F]{4})",.*"ps":"([^"]{8})")re");
  const std::regex khz_re(R"re("other_network":\{"pi":"0x([0-9A-F]{4})",.*"kilohertz":([0-9]+))re");
  std::set<std::pair<uint16_t, unsigned>> redsea_khz;
  unsigned redsea_names = 0;
  for (const std::string &line : lines) {
    std::smatch m;
    if (std::regex_search(line, m, ps_re)) {
      ++redsea_names;
      const auto pi = static_cast<uint16_t>(std::stoul(m[1], nullptr, 16));
      EXPECT_EQ(names.count({pi, m[2]}), 1u) << "PS(ON) " << m[1] << " \"" << m[2] << "\"";
    }
    if (std::regex_search(line, m, khz_re)) {
      redsea_khz.insert({static_cast<uint16_t>(std::stoul(m[1], nullptr, 16)),
                         static_cast<unsigned>(std::stoul(m[2]))});
    }
  }
  EXPECT_GT(redsea_names, 0u);
  EXPECT_EQ(mapped_khz, redsea_khz);
}

struct MethodBCase {
  const char *capture;
  std::size_t tuned_frequencies;  // distinct tuned frequencies with a list
};

// DR P1 sends one list; BAYERN 1 sends the list of every transmitter of the
// network, each headed by its own tuned frequency.
const MethodBCase kMethodBCases[] = {{kDenmark, 1}, {kBavaria, 34}};

TEST(AfEonReal, MethodBListsMatchRedsea) {
  for (const MethodBCase &c : kMethodBCases) {
    if (!zel::test::real_data_present(c.capture)) GTEST_SKIP() << "no real data";
    const auto lines = redsea_lines(c.capture);
    if (lines.empty()) GTEST_SKIP() << "no redsea output";
    // Every same-programme list redsea shows, by tuned frequency.
    const std::regex b_re(R"re("tuned_frequency":([0-9]+)(,"same_programme":\[([0-9,]*)\])?)re");
    std::map<uint16_t, std::set<std::set<uint16_t>>> redsea;
    for (const std::string &line : lines) {
      std::smatch m;
      if (std::regex_search(line, m, b_re)) {
        redsea[static_cast<uint16_t>(std::stoul(m[1]) / 10)].insert(freqs_10khz(m[3]));
      }
    }
    zel::test::decode_capture(c.capture);
    const auto lists = af_lists();
    ASSERT_FALSE(lists.empty()) << c.capture;
    std::set<uint16_t> tuned;
    for (const zel_rds_af_list &l : lists) {
      ASSERT_EQ(l.method, 2) << c.capture;
      ASSERT_GT(l.count, 0) << c.capture;
      EXPECT_EQ(l.num_af, l.count) << c.capture;
      uint8_t band = 0;
      EXPECT_EQ(l.freq[0], zel_rds_af_code_to_freq(static_cast<uint8_t>(l.tuned_code), 0, &band));
      const std::vector<uint16_t> got = entries(l);
      const std::set<uint16_t> alternatives(got.begin() + 1, got.end());
      EXPECT_EQ(alternatives.size() + 1, got.size()) << c.capture << ": a frequency twice";
      EXPECT_EQ(redsea[l.freq[0]].count(alternatives), 1u)
          << c.capture << ": list of " << l.freq[0] << " unknown to redsea";
      tuned.insert(l.freq[0]);
    }
    EXPECT_EQ(tuned.size(), c.tuned_frequencies) << c.capture;
    EXPECT_EQ(tuned.size(), redsea.size()) << c.capture;
  }
}

TEST(AfEonReal, DrP1ListInOrderOfTransmission) {
  if (!zel::test::real_data_present(kDenmark)) GTEST_SKIP() << "no real data";
  zel::test::decode_capture(kDenmark);
  const auto lists = af_lists();
  ASSERT_EQ(lists.size(), 1u);
  // 90.8 MHz tuned, then 96.2, 94.8 and 88.4 MHz as sent (redsea agrees).
  EXPECT_EQ(entries(lists[0]), (std::vector<uint16_t>{9080, 9620, 9480, 8840}));
  EXPECT_EQ(lists[0].num_af, 4);
}

}  // namespace
