// Texts of real stations recorded off air: the programme service name, the
// PTY name and the RadioTexts decoded from each log. Texts are compared as
// received, in the RDS character set (0xF2 = æ, 0x97 = ö); the expected
// values are those listed beside the captures (decoded there by redsea).
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "capture.h"

namespace {

struct Station {
  const char *file;
  const char *ps;
  std::set<std::string> radiotexts;  // every complete text, up to its end
  const char *ptyn;                  // null when the station sends none
  // The start of one complete event's buffer, byte for byte: a text ended
  // by a carriage return holds a 0 byte in its place (what follows is left
  // from before), one filled with spaces is delivered as sent.
  std::string delivered;
};

const std::string kMein = "Mein BAYERN 1";

const Station kStations[] = {
    {"de_D311_20190504_150513.hex",
     "BAYERN 1",
     {"Mein BAYERN 1", "E-Mail: studio@bayern1.de", "Internet: www.bayern1.de",
      "Kostenloses H\x97rertelefon: 0800 / 5900 111"},
     nullptr,
     kMein + std::string(64 - kMein.size(), ' ')},
    {"fr_F201_20200821_153144.hex",
     "  INTER ",
     {"HAUTE FIDELITE - FRANCE INTER"},
     nullptr,
     "HAUTE FIDELITE - FRANCE INTER   "},
    {"dk_9201_20190504_173640.hex",
     "DR P1   ",
     {"N\xF2ste: Radioavisen", "Orientering Weekend"},
     "RDS PTYN",
     std::string("N\xF2ste: Radioavisen\0", 19)},
    {"uk_C202_20150927_235401.hex",
     "BBC R2  ",
     {"Moira Stuart", "Coming next - After Midnight"},
     nullptr,
     "Moira Stuart    "},
};

// A delivered text up to its 0 byte (a received carriage return), without
// the spaces that fill the rest of the buffer.
std::string text_end(const std::string &text) {
  std::string s(text.c_str());
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Names a case by its capture instead of dumping the record's bytes.
void PrintTo(const Station &st, std::ostream *os) { *os << st.file; }

class TextsRealTest : public ::testing::TestWithParam<Station> {};

TEST_P(TextsRealTest, StationTexts) {
  const Station &st = GetParam();
  if (!zel::test::real_data_present(st.file)) GTEST_SKIP() << "capture absent: " << st.file;
  zel::test::decode_capture(st.file);

  // A static name is reported once; its repetitions raise nothing.
  const auto ps = zel::test::Recorder::of(ZEL_RDS_EVT_PS);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].text, st.ps);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(zel_rds_cb.ps_text)), st.ps);

  std::set<std::string> complete;
  std::size_t partial = 0;
  bool delivered = false;
  for (const zel::test::Event &e : zel::test::Recorder::of(ZEL_RDS_EVT_RT)) {
    const auto evt = e.as<zel_rds_rt_evt>();
    EXPECT_EQ(evt.grp_type, 0x2A);
    if (evt.complete != 0) {
      complete.insert(text_end(e.text));
      if (e.text.compare(0, st.delivered.size(), st.delivered) == 0) delivered = true;
    } else {
      ++partial;
    }
  }
  EXPECT_EQ(complete, st.radiotexts);
  EXPECT_TRUE(delivered);
  EXPECT_GT(partial, 0u);  // each text is seen growing before it is whole

  const auto ptyn = zel::test::Recorder::of(ZEL_RDS_EVT_PTYN);
  if (st.ptyn == nullptr) {
    EXPECT_TRUE(ptyn.empty());
  } else {
    ASSERT_EQ(ptyn.size(), 1u);
    EXPECT_EQ(ptyn[0].text, st.ptyn);
  }
}

std::string station_name(const ::testing::TestParamInfo<Station> &info) {
  return std::string(info.param.file).substr(0, 7);
}

INSTANTIATE_TEST_SUITE_P(Captures, TextsRealTest, ::testing::ValuesIn(kStations), station_name);

}  // namespace
