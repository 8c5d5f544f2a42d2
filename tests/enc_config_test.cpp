// Encoder configuration: Enable, Disable, the feature mask, every value
// type with its result, and the RadioText assembled from items.
#include <string>
#include <vector>

#include "enc_fixture.h"

namespace {

using zel::test::EncoderTest;
using zel::test::RtItem;
using zel::test::set_value;

constexpr uint8_t kCr = ZEL_RDS_CR;
constexpr uint8_t kNoTag = ZEL_RDSE_RTP_NO_TAG;

std::string rt_text() {
  const auto *text = reinterpret_cast<const char *>(zel_rdse_cb.rt_text);
  return std::string(text, sizeof zel_rdse_cb.rt_text);
}

// The text followed by the CR fill up to 64 characters.
std::string cr_filled(const std::string &text) {
  return text + std::string(64 - text.size(), static_cast<char>(kCr));
}

struct TagRow {
  uint8_t content_type, start, length;
};

struct RtCase {
  const char *name;
  std::vector<RtItem> items;
  std::string text;  // before the CR fill
  std::vector<TagRow> tags;
};

class EncRadioText : public EncoderTest {};

TEST_F(EncRadioText, AssemblesItemsWithSeparatorsAndTags) {
  const std::string s62(62, 'x');
  const std::string s70(70, 'y');
  const std::vector<RtCase> cases = {
      {"three items, the middle one untagged",
       {{"ABC", 1}, {"DEF", kNoTag}, {"GH", 4}},
       "ABC - DEF - GH",
       {{1, 0, 2}, {4, 12, 1}}},  // length marker: characters after the first
      {"one item of 70 characters", {{s70, 7}}, s70.substr(0, 64), {{7, 0, 63}}},
      {"first item of 62 characters ends the text", {{s62, 2}, {"Z", 3}}, s62, {{2, 0, 61}}},
      {"five items: four copied, the fourth followed by the separator",
       {{"A", kNoTag}, {"B", kNoTag}, {"C", kNoTag}, {"D", 9}, {"E", 10}},
       "A - B - C - D - ",
       {{9, 12, 0}}},
      {"no items", {}, "", {}},
      {"an empty item gets no tag", {{"", 5}, {"QR", 6}}, " - QR", {{6, 3, 1}}},
      {"separator needs no room after position 61",
       {{std::string(61, 'm'), kNoTag}, {"NO", kNoTag}},
       std::string(61, 'm') + " - ",
       {}},
  };
  for (const RtCase &c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t ab_before = zel_rdse_cb.rt_state & 0x20;
    zel_rdse_cb.rt_cycles = 3;
    zel_rdse_cb.rtp_pos = 1;
    ASSERT_EQ(zel::test::set_rt(c.items), ZEL_RDSE_OK);
    EXPECT_EQ(rt_text(), cr_filled(c.text.substr(0, 64)));
    ASSERT_EQ(zel_rdse_cb.rtp_cnt, c.tags.size());
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      EXPECT_EQ(zel_rdse_cb.rtp_tag[i].content_type, c.tags[i].content_type) << i;
      EXPECT_EQ(zel_rdse_cb.rtp_tag[i].start, c.tags[i].start) << i;
      EXPECT_EQ(zel_rdse_cb.rtp_tag[i].length, c.tags[i].length) << i;
    }
    for (std::size_t i = c.tags.size(); i < ZEL_RDSE_RTP_TAGS; ++i) {
      EXPECT_EQ(zel_rdse_cb.rtp_tag[i].content_type, 0) << "stale tag " << i;
    }
    // Each new text toggles A/B and restarts the transmission.
    EXPECT_EQ(zel_rdse_cb.rt_state, ab_before == 0 ? 0x20 : 0x00);
    EXPECT_EQ(zel_rdse_cb.rt_cycles, 0);
    EXPECT_EQ(zel_rdse_cb.rtp_pos, 0);
  }
}

TEST_F(EncRadioText, ItemPointingIntoTheCurrentTextResendsIt) {
  ASSERT_EQ(zel::test::set_rt({{"HELLO", 1}}), ZEL_RDSE_OK);
  zel_rdse_rt rt{};
  rt.count = 1;
  rt.item[0] = {zel_rdse_cb.rt_text, 5, 1};
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_RT, &rt), ZEL_RDSE_OK);
  EXPECT_EQ(rt_text(), cr_filled("HELLO"));
  EXPECT_EQ(zel_rdse_cb.rt_state, 0x00);  // toggled back
}

TEST_F(EncRadioText, NullItemTextIsAnEmptyItem) {
  zel_rdse_rt rt{};
  rt.count = 2;
  rt.item[0] = {nullptr, 20, 4};
  const uint8_t b[] = {'O', 'K'};
  rt.item[1] = {b, 2, kNoTag};
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_RT, &rt), ZEL_RDSE_OK);
  EXPECT_EQ(rt_text(), cr_filled(" - OK"));
  EXPECT_EQ(zel_rdse_cb.rtp_cnt, 0);
}

class EncValues : public EncoderTest {};

TEST_F(EncValues, ScalarTypesStoreTheirValue) {
  struct Row {
    uint32_t type;
    uint32_t value;  // passed as the type's width
    unsigned width;
    uint32_t (*member)();
    uint32_t expected;
  };
  const Row rows[] = {
      {ZEL_RDSE_VAL_PI, 0xC0DE, 2, [] { return uint32_t{zel_rdse_cb.pi}; }, 0xC0DE},
      {ZEL_RDSE_VAL_PTY, 0x1234511F, 4, [] { return uint32_t{zel_rdse_cb.pty}; }, 0x1F},
      {ZEL_RDSE_VAL_TP, 7, 1, [] { return uint32_t{zel_rdse_cb.tp}; }, 7},
      {ZEL_RDSE_VAL_TA_MS, 3, 1, [] { return uint32_t{zel_rdse_cb.ta_ms}; }, 3},
      {ZEL_RDSE_VAL_AUX, 0xA5, 1, [] { return uint32_t{zel_rdse_cb.aux}; }, 0xA5},
      {ZEL_RDSE_FEAT_CODE_TABLE, 3, 1, [] { return uint32_t{zel_rdse_cb.code_table}; }, 3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.type);
    uint8_t buf[5] = {};  // odd offset: the host's value need not be aligned
    // The value as an integer of its own width, in the host's byte order.
    const auto v8 = static_cast<uint8_t>(r.value);
    const auto v16 = static_cast<uint16_t>(r.value);
    const void *src = r.width == 1   ? static_cast<const void *>(&v8)
                      : r.width == 2 ? static_cast<const void *>(&v16)
                                     : static_cast<const void *>(&r.value);
    std::memcpy(buf + 1, src, r.width);
    EXPECT_EQ(ZEL_RdsEncSetValue(r.type, buf + 1), ZEL_RDSE_OK);
    EXPECT_EQ(r.member(), r.expected);
  }
}

TEST_F(EncValues, UnknownTypesChangeNothing) {
  const zel::test::Bytes before = zel::test::cb_bytes();
  const uint8_t value[64] = {1, 2, 3};
  for (uint32_t type : {0u, 0x100u, 0x003u, 0x1000u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ZEL_RdsEncSetValue(type, value), ZEL_RDSE_UNKNOWN) << type;
    EXPECT_EQ(ZEL_RdsEncSetValue(type, nullptr), ZEL_RDSE_UNKNOWN) << type;
  }
  EXPECT_EQ(zel::test::cb_bytes(), before);
}

TEST_F(EncValues, OutOfTableValuesAreRefusedUnchanged) {
  zel_rdse_cb.ps_off = 6;
  const zel::test::Bytes before = zel::test::cb_bytes();
  zel_rdse_ps ps = zel::test::make_ps("ABCDEFGH");
  for (uint8_t len : {0, 17, 255}) {
    ps.text_len = len;
    EXPECT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PS, &ps), ZEL_RDSE_RANGE) << int{len};
  }
  for (uint8_t table : {4, 255}) {
    EXPECT_EQ(set_value<uint8_t>(ZEL_RDSE_FEAT_CODE_TABLE, table), ZEL_RDSE_RANGE);
  }
  for (uint32_t type : {ZEL_RDSE_VAL_PI, ZEL_RDSE_FEAT_PS, ZEL_RDSE_FEAT_RT, ZEL_RDSE_FEAT_PTYN}) {
    EXPECT_EQ(ZEL_RdsEncSetValue(type, nullptr), ZEL_RDSE_RANGE) << type;
  }
  EXPECT_EQ(zel::test::cb_bytes(), before);
  // The bounds themselves are taken.
  ps.text_len = 16;
  EXPECT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PS, &ps), ZEL_RDSE_OK);
  ps.text_len = 1;
  EXPECT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PS, &ps), ZEL_RDSE_OK);
}

TEST_F(EncValues, PsConfigurationResetsTheWindowOnly) {
  zel_rdse_cb.ps_seg = 3;
  zel_rdse_cb.ps_off = 5;
  const zel_rdse_ps ps = zel::test::make_ps("NEWNAME!", 2, 3, 1);
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PS, &ps), ZEL_RDSE_OK);
  EXPECT_EQ(zel_rdse_cb.ps.scroll_delay, 0x33);  // reload and countdown
  EXPECT_EQ(zel_rdse_cb.ps.scroll_step, 2);
  EXPECT_EQ(zel_rdse_cb.ps.scroll_on, 1);
  EXPECT_EQ(zel_rdse_cb.ps.text_len, 8);
  EXPECT_EQ(std::memcmp(zel_rdse_cb.ps.text, "NEWNAME!", 8), 0);
  EXPECT_EQ(zel_rdse_cb.ps_off, 0);
  EXPECT_EQ(zel_rdse_cb.ps_seg, 3);
}

TEST_F(EncValues, AfListCopiesItsCountAndKeepsTheRest) {
  ASSERT_EQ(zel::test::set_af({9000, 9010, 9020, 9030, 9040}), ZEL_RDSE_OK);
  zel_rdse_cb.af_pos = 4;
  ASSERT_EQ(zel::test::set_af({8800, 8810}), ZEL_RDSE_OK);
  EXPECT_EQ(zel_rdse_cb.af_cnt, 2);
  const uint16_t expected[] = {8800, 8810, 9020, 9030, 9040};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(zel_rdse_cb.af[i], expected[i]) << i;
  EXPECT_EQ(zel_rdse_cb.af_pos, 4);  // the position is kept
}

TEST_F(EncValues, AfCountAboveTheTableKeepsTheFirst25) {
  zel_rdse_af af{};
  for (uint16_t i = 0; i < 25; ++i) af.freq[i] = static_cast<uint16_t>(8800 + 10 * i);
  for (uint16_t count : {26, 1000, 0xFFFF}) {
    af.count = count;
    EXPECT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_AF, &af), ZEL_RDSE_OK);
    EXPECT_EQ(zel_rdse_cb.af_cnt, 25);
    EXPECT_EQ(zel_rdse_cb.af[24], 8800 + 240);
  }
  EXPECT_EQ(zel_rdse_cb.af_pos, 0);  // the member after af is untouched
}

TEST_F(EncValues, PtyNameTogglesItsFlagAndRestarts) {
  const uint8_t first[8] = {'J', 'A', 'Z', 'Z', ' ', ' ', ' ', ' '};
  const uint8_t second[8] = {'C', 'L', 'A', 'S', 'S', 'I', 'C', '1'};
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, first), ZEL_RDSE_OK);
  EXPECT_EQ(zel_rdse_cb.ptyn_state, 0x10);
  zel_rdse_cb.ptyn_state |= 0x01;  // halfway through a transmission
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, second), ZEL_RDSE_OK);
  EXPECT_EQ(zel_rdse_cb.ptyn_state, 0x00);
  EXPECT_EQ(std::memcmp(zel_rdse_cb.ptyn_text, second, 8), 0);
}

TEST_F(EncValues, ClockTimeIsStoredWhole) {
  const zel_rdse_ct ct = {60000, 13, 45, 0x22, 0x77};
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &ct), ZEL_RDSE_OK);
  EXPECT_EQ(std::memcmp(&zel_rdse_cb.ct, &ct, sizeof ct), 0);
}

class EncLifecycle : public EncoderTest {};

TEST_F(EncLifecycle, EnableClearsEverythingAndTakesTheStation) {
  ZEL_RdsEncDisable();
  ASSERT_EQ(set_value<uint16_t>(ZEL_RDSE_VAL_PI, 0xBEEF), ZEL_RDSE_OK);  // stored while disabled
  EXPECT_EQ(zel_rdse_cb.pi, 0xBEEF);
  ASSERT_EQ(zel::test::set_af({8760}), ZEL_RDSE_OK);
  ASSERT_EQ(zel::test::set_rt({{"OLD", 1}}), ZEL_RDSE_OK);

  zel_rdse_enable cfg{};
  cfg.rsvd = 0xFFFF;
  cfg.pi = 0x2345;
  cfg.pty = 0xABCDEF03;
  cfg.ps = zel::test::make_ps("RADIO 1", 1, 5, 1);
  ZEL_RdsEncEnable(&cfg);

  zel_rdse_ctrl expected;
  std::memset(&expected, 0, sizeof expected);
  expected.enabled = 1;
  expected.pi = 0x2345;
  expected.pty = 0x03;
  expected.ps = cfg.ps;
  expected.ps.scroll_delay = 0x55;
  EXPECT_EQ(std::memcmp(&expected, &zel_rdse_cb, sizeof expected), 0);
}

TEST_F(EncLifecycle, DisableClearsTheBlock) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN |
                        zel::test::CT | zel::test::RTP);
  ZEL_RdsEncDisable();
  EXPECT_EQ(zel::test::cb_bytes(), zel::test::Bytes(sizeof zel_rdse_cb, 0));
}

TEST_F(EncLifecycle, FeatureMaskKeepsItsBitsAndIsIgnoredWhileDisabled) {
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN |
                        zel::test::RTP | ZEL_RDSE_VAL_PI | ZEL_RDSE_VAL_PTY | ZEL_RDSE_VAL_TP);
  EXPECT_EQ(zel_rdse_cb.feat_mask,
            zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::RTP);
  EXPECT_EQ(zel_rdse_cb.pending,
            zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN | zel::test::RTP);
  EXPECT_EQ(zel_rdse_cb.cur, 0);

  ZEL_RdsEncDisable();
  ZEL_RdsEncSetFeatMask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::PTYN |
                        zel::test::RTP | ZEL_RDSE_VAL_PI | ZEL_RDSE_VAL_PTY | ZEL_RDSE_VAL_TP);
  EXPECT_EQ(zel::test::cb_bytes(), zel::test::Bytes(sizeof zel_rdse_cb, 0));
}

TEST_F(EncLifecycle, NullEnableArgumentChangesNothing) {
  const zel::test::Bytes before = zel::test::cb_bytes();
  ZEL_RdsEncEnable(nullptr);
  EXPECT_EQ(zel::test::cb_bytes(), before);
}

}  // namespace
