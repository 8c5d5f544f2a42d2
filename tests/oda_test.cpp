// Open data applications: the registry filled by 3A announcements, the
// routing of application groups (events 12 and 18), and the fallbacks of
// unclaimed groups 5A/5B (TDC, event 13) and 9A (EWS, event 14).
#include <cstring>
#include <vector>

#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::Group;
using zel::test::Recorder;
using zel::test::Stream;

constexpr uint16_t kPi = 0x4569;
constexpr uint16_t kAid = 0x1234;  // an application without a meaning of its own
constexpr uint16_t kAidRtPlus = ZEL_RDS_AID_RTPLUS;
constexpr uint16_t kAidTmc = ZEL_RDS_AID_TMC;
constexpr uint16_t kAidTmc2 = ZEL_RDS_AID_TMC_ALT;
constexpr uint16_t kMsg = 0x0066;
constexpr uint16_t kBlkC = 0x5AC3;
constexpr uint16_t kBlkD = 0x6E97;
constexpr uint8_t kAddr = 0x15;

class OdaTest : public zel::test::DecoderTest {};

// The five low bits of a 3A block B that name a group type code.
constexpr unsigned app_bits(uint8_t code) {
  return zel_rds_group_type_index(zel_rds_group_type_of_code(code));
}
// Group 3A announcing aid for the application group `bits` (GGGG V).
Group announce_bits(unsigned bits, uint16_t aid, uint16_t msg = kMsg) {
  return Group(kPi, zel::test::block_b(3, false, 0, 0, bits), msg, aid);
}
Group announce(uint8_t code, uint16_t aid, uint16_t msg = kMsg) {
  return announce_bits(app_bits(code), aid, msg);
}
// A group of the given type code with five address bits and blocks C, D.
Group app_group(uint8_t code, uint16_t c = kBlkC, uint16_t d = kBlkD, uint8_t addr = kAddr) {
  const zel_rds_group_type t = zel_rds_group_type_of_code(code);
  return Group(kPi, zel::test::block_b(t.number, t.version_b != 0, 0, 0, addr),
               t.version_b != 0 ? kPi : c, d);
}

void expect_announcement(const zel::test::Event &e, uint16_t aid, uint16_t msg) {
  const auto evt = e.as<zel_rds_oda_evt>();
  EXPECT_EQ(evt.aid, aid);
  EXPECT_EQ(evt.grp_type, 0x3A);
  EXPECT_EQ(evt.msg, msg);
}
void expect_app_group(const zel::test::Event &e, uint16_t aid, uint8_t code, uint16_t c = kBlkC,
                      uint16_t d = kBlkD) {
  const auto evt = e.as<zel_rds_oda_evt>();
  EXPECT_EQ(evt.aid, aid);
  EXPECT_EQ(evt.grp_type, code);
  EXPECT_EQ(evt.data.addr, kAddr);
  EXPECT_EQ(evt.data.blk_c, c);
  EXPECT_EQ(evt.data.blk_d, d);
}
void expect_entry(unsigned i, uint16_t aid, uint8_t grp) {
  EXPECT_EQ(zel_rds_cb.oda_reg[i].aid, aid) << "entry " << i;
  EXPECT_EQ(zel_rds_cb.oda_reg[i].grp, grp) << "entry " << i;
}

// ---- Registry -------------------------------------------------------------

TEST_F(OdaTest, AnnouncementRegistersAndRoutesTheApplicationGroup) {
  zel::test::feed(Stream().group(announce_bits(0b10110, kAid)));
  expect_entry(0, kAid, 0xBA);
  auto events = Recorder::of(ZEL_RDS_EVT_ODA);
  ASSERT_EQ(events.size(), 1u);
  expect_announcement(events[0], kAid, kMsg);

  Recorder::clear();
  zel::test::feed(Stream().group(app_group(0xBA)));
  events = Recorder::of(ZEL_RDS_EVT_ODA);
  ASSERT_EQ(events.size(), 1u);
  expect_app_group(events[0], kAid, 0xBA);
}

TEST_F(OdaTest, ApplicationGroupCodeFromBlockB) {
  struct Row {
    unsigned bits;
    uint8_t code;
  };
  const Row rows[] = {{0b10110, 0xBA}, {0b10111, 0xBB}, {0b00001, 0x0B},
                      {0b01010, 0x5A}, {0b11111, 0xFB}, {0b11000, 0xCA}};
  for (const Row &r : rows) {
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(Stream().group(announce_bits(r.bits, kAid)));
    expect_entry(0, kAid, r.code);
  }
}

TEST_F(OdaTest, AidZeroWithdrawsAndALaterAnnouncementClaimsAgain) {
  zel::test::feed(Stream().group(announce(0xBA, kAid)).group(announce(0xBA, 0)));
  expect_entry(0, 0, 0xBA);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_ODA).size(), 1u);  // the first announcement only

  Recorder::clear();
  zel::test::feed(Stream().group(app_group(0xBA)));
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_ODA).empty());

  zel::test::feed(Stream().group(announce(0xBA, 0x5678)).group(app_group(0xBA)));
  expect_entry(0, 0x5678, 0xBA);
  expect_entry(1, 0, 0);
  const auto events = Recorder::of(ZEL_RDS_EVT_ODA);
  ASSERT_EQ(events.size(), 2u);
  expect_app_group(events[1], 0x5678, 0xBA);
}

TEST_F(OdaTest, TenGroupTypesFillTheRegistryAndAnEleventhIsRefused) {
  const uint8_t codes[10] = {0x5A, 0x5B, 0x6A, 0x6B, 0x7A, 0x7B, 0x8A, 0x8B, 0x9A, 0x9B};
  Stream s;
  for (unsigned i = 0; i < 10; ++i) s.group(announce(codes[i], static_cast<uint16_t>(0x100 + i)));
  zel::test::feed(s);
  for (unsigned i = 0; i < 10; ++i) expect_entry(i, static_cast<uint16_t>(0x100 + i), codes[i]);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_ODA).size(), 10u);

  zel_rds_oda_entry before[10];
  std::memcpy(before, zel_rds_cb.oda_reg, sizeof before);
  Recorder::clear();
  zel::test::feed(Stream().group(announce(0xBA, kAid)).group(app_group(0xBA)));
  EXPECT_EQ(std::memcmp(before, zel_rds_cb.oda_reg, sizeof before), 0);
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_ODA).empty());

  // A type already held still takes a new AID in a full registry.
  zel::test::feed(Stream().group(announce(0x9B, kAid)));
  expect_entry(9, kAid, 0x9B);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_ODA).size(), 1u);
}

TEST_F(OdaTest, AnnouncementWithoutApplicationGroupLeavesTheEntryFree) {
  zel::test::feed(Stream().group(announce_bits(0, 0x7373, 0x4000)));
  expect_entry(0, 0x7373, 0);
  auto events = Recorder::of(ZEL_RDS_EVT_ODA);
  ASSERT_EQ(events.size(), 1u);
  expect_announcement(events[0], 0x7373, 0x4000);

  zel::test::feed(Stream().group(announce(0xBA, kAid)));
  expect_entry(0, kAid, 0xBA);
  expect_entry(1, 0, 0);
}

TEST_F(OdaTest, AnnouncementNeedsAnExactAidAndAFairMessage) {
  struct Row {
    uint8_t err_c, err_d;
    bool taken;
  };
  const Row rows[] = {{0, 0, true}, {2, 0, true}, {3, 0, false}, {0, 1, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "C error " << +r.err_c << ", D error " << +r.err_d);
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(Stream().group(announce(0xBA, kAid).error(2, r.err_c).error(3, r.err_d)));
    expect_entry(0, r.taken ? kAid : 0, r.taken ? 0xBA : 0);
    EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_ODA).size(), r.taken ? 1u : 0u);
  }
}

// ---- Events by AID ------------------------------------------------------

constexpr uint8_t kNone = 0xFF;

struct AidCase {
  const char *name;
  uint16_t aid;
  uint32_t mask;
  uint8_t announce_evt;  // event for the 3A group, kNone for none
  uint8_t group_evt;     // event for the application group 11A
};

const AidCase kAidCases[] = {
    {"ordinary AID", kAid, ZEL_RDS_MASK_ALL, ZEL_RDS_EVT_ODA, ZEL_RDS_EVT_ODA},
    {"TMC", kAidTmc, ZEL_RDS_MASK_ALL, ZEL_RDS_EVT_ODA_TMC, ZEL_RDS_EVT_ODA_TMC},
    {"TMC second AID", kAidTmc2, ZEL_RDS_MASK_ALL, ZEL_RDS_EVT_ODA_TMC, ZEL_RDS_EVT_ODA_TMC},
    {"RT+", kAidRtPlus, ZEL_RDS_MASK_ALL, kNone, ZEL_RDS_EVT_RTPLUS},
    {"RT+ while only bit 11 is set", kAidRtPlus, ZEL_RDS_MASK_ODA, kNone, ZEL_RDS_EVT_ODA},
    {"TMC without bit 16", kAidTmc, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_ODA_TMC, kNone, kNone},
    {"ordinary AID without bit 11", kAid, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_ODA, kNone, kNone},
};

std::vector<zel::test::Event> oda_family() {
  std::vector<zel::test::Event> out;
  for (const zel::test::Event &e : Recorder::events()) {
    if (e.event == ZEL_RDS_EVT_ODA || e.event == ZEL_RDS_EVT_ODA_TMC ||
        e.event == ZEL_RDS_EVT_RTPLUS) {
      out.push_back(e);
    }
  }
  return out;
}

TEST_F(OdaTest, EventsByAidAndMask) {
  for (const AidCase &c : kAidCases) {
    SCOPED_TRACE(c.name);
    start(0, c.mask);
    zel::test::feed(Stream().group(announce(0xBA, c.aid)));
    auto events = oda_family();
    ASSERT_EQ(events.size(), c.announce_evt == kNone ? 0u : 1u);
    if (c.announce_evt != kNone) {
      EXPECT_EQ(events[0].event, c.announce_evt);
      expect_announcement(events[0], c.aid, kMsg);
    }
    Recorder::clear();
    zel::test::feed(Stream().group(app_group(0xBA)));
    events = oda_family();
    ASSERT_EQ(events.size(), c.group_evt == kNone ? 0u : 1u);
    if (c.group_evt == ZEL_RDS_EVT_ODA || c.group_evt == ZEL_RDS_EVT_ODA_TMC) {
      EXPECT_EQ(events[0].event, c.group_evt);
      expect_app_group(events[0], c.aid, 0xBA);
    } else if (c.group_evt == ZEL_RDS_EVT_RTPLUS) {
      EXPECT_EQ(events[0].event, c.group_evt);
    }
    // The RT+ record is kept only while its event is enabled.
    if (c.group_evt != ZEL_RDS_EVT_RTPLUS) { EXPECT_EQ(zel_rds_cb.rtp.tag_count, 0); }
  }
}

// ---- Routing of every group type ----------------------------------------

bool consults_registry(uint8_t code) {
  static const uint8_t kCodes[] = {0x3B, 0x4B, 0x5A, 0x5B, 0x6A, 0x6B, 0x7A, 0x7B, 0x8A, 0x8B,
                                   0x9A, 0x9B, 0xAB, 0xBA, 0xBB, 0xCA, 0xCB, 0xDA, 0xDB, 0xFA};
  for (uint8_t c : kCodes) {
    if (c == code) return true;
  }
  return false;
}

TEST_F(OdaTest, OnlyDataGroupTypesAreRoutedByTheRegistry) {
  for (unsigned num = 0; num < 16; ++num) {
    for (uint8_t version : {0xA, 0xB}) {
      const auto code = static_cast<uint8_t>((num << 4) | version);
      SCOPED_TRACE(testing::Message() << "group type 0x" << std::hex << +code);
      start(0, ZEL_RDS_MASK_ALL);
      zel_rds_cb.oda_reg[0] = zel_rds_oda_entry{kAid, code};
      zel::test::feed(Stream().group(app_group(code)));
      std::vector<zel::test::Event> claimed;
      for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_ODA)) {
        if (e.as<zel_rds_oda_evt>().aid == kAid) claimed.push_back(e);
      }
      ASSERT_EQ(claimed.size(), consults_registry(code) ? 1u : 0u);
      // Version B groups carry the PI in C', which is no application data.
      if (!claimed.empty()) expect_app_group(claimed[0], kAid, code, version == 0xB ? 0 : kBlkC);
    }
  }
}

TEST_F(OdaTest, ApplicationGroupsAreReportedWhateverTheirErrorLevels) {
  zel::test::feed(Stream().group(announce(0xCA, kAid)));
  Recorder::clear();
  zel::test::feed(Stream().group(app_group(0xCA).error(2, 3).error(3, 3)));
  const auto events = Recorder::of(ZEL_RDS_EVT_ODA);
  ASSERT_EQ(events.size(), 1u);
  expect_app_group(events[0], kAid, 0xCA);
}

// ---- TDC and EWS fallbacks ---------------------------------------------

struct FallbackCase {
  uint8_t code;
  uint8_t fallback_evt;
};

void expect_fallback(uint8_t code, const zel::test::Event &e) {
  if (code == 0x9A) {
    const auto ews = e.as<zel_rds_seg_data>();
    EXPECT_EQ(ews.addr, kAddr);
    EXPECT_EQ(ews.blk_c, kBlkC);
    EXPECT_EQ(ews.blk_d, kBlkD);
    return;
  }
  const auto tdc = e.as<zel_rds_tdc_evt>();
  EXPECT_EQ(tdc.chan, kAddr);
  const bool version_b = code == 0x5B;
  EXPECT_EQ(tdc.len, version_b ? 2 : 4);
  const std::vector<uint8_t> data(tdc.data, tdc.data + 4);
  const std::vector<uint8_t> expect = version_b ? std::vector<uint8_t>{0x6E, 0x97, 0, 0}
                                                : std::vector<uint8_t>{0x5A, 0xC3, 0x6E, 0x97};
  EXPECT_EQ(data, expect);
}

TEST_F(OdaTest, UnclaimedTdcAndEwsGroupsFallBackBeforeAndAfterAnApplication) {
  const FallbackCase cases[] = {
      {0x5A, ZEL_RDS_EVT_TDC}, {0x5B, ZEL_RDS_EVT_TDC}, {0x9A, ZEL_RDS_EVT_EWS}};
  for (const FallbackCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "group type 0x" << std::hex << +c.code);
    start(0, ZEL_RDS_MASK_ALL);
    const uint16_t c_blk = (c.code & 0x0F) == 0xB ? 0 : kBlkC;
    // Before, during and after the application's time on air.
    const uint16_t aids[] = {0, kAid, 0};
    for (unsigned phase = 0; phase < 3; ++phase) {
      SCOPED_TRACE(testing::Message() << "phase " << phase);
      if (phase > 0) zel::test::feed(Stream().group(announce(c.code, aids[phase])));
      Recorder::clear();
      zel::test::feed(Stream().group(app_group(c.code)));
      const auto fallback = Recorder::of(c.fallback_evt);
      const auto oda = Recorder::of(ZEL_RDS_EVT_ODA);
      ASSERT_EQ(fallback.size(), aids[phase] == 0 ? 1u : 0u);
      ASSERT_EQ(oda.size(), aids[phase] == 0 ? 0u : 1u);
      if (aids[phase] == 0) {
        expect_fallback(c.code, fallback[0]);
      } else {
        expect_app_group(oda[0], kAid, c.code, c_blk);
      }
    }
  }
}

struct TdcCase {
  const char *name;
  uint8_t code;
  uint8_t third_id;
  uint8_t err_c, err_d;
  bool reported;
};

const TdcCase kTdcCases[] = {
    {"5A", 0x5A, zel::test::C, 0, 0, true},
    {"5A with its third block labelled C'", 0x5A, zel::test::Cp, 0, 0, true},
    {"5B with its third block labelled C", 0x5B, zel::test::C, 0, 0, true},
    {"5B", 0x5B, zel::test::Cp, 2, 0, true},
    {"third block at error level 3", 0x5A, zel::test::C, 3, 0, false},
    {"third block labelled D", 0x5A, zel::test::D, 0, 0, false},
    {"block D at error level 1", 0x5B, zel::test::Cp, 0, 1, false},
};

TEST_F(OdaTest, TdcBlockTests) {
  for (const TdcCase &c : kTdcCases) {
    SCOPED_TRACE(c.name);
    start(0, ZEL_RDS_MASK_ALL);
    Group g = app_group(c.code, kBlkC, kBlkD).third(c.third_id).error(2, c.err_c).error(3, c.err_d);
    if (c.code == 0x5B) g.blk[2] = kBlkC;  // whatever C' holds is not data
    zel::test::feed(Stream().group(g));
    const auto events = Recorder::of(ZEL_RDS_EVT_TDC);
    ASSERT_EQ(events.size(), c.reported ? 1u : 0u);
    if (c.reported) expect_fallback(c.code, events[0]);
  }
}

TEST_F(OdaTest, EwsIsReportedWhateverTheErrorLevels) {
  zel::test::feed(Stream().group(app_group(0x9A, 0xC03F, 0x0317, 0x1C).error(2, 3).error(3, 3)));
  const auto events = Recorder::of(ZEL_RDS_EVT_EWS);
  ASSERT_EQ(events.size(), 1u);
  const auto ews = events[0].as<zel_rds_seg_data>();
  EXPECT_EQ(ews.addr, 0x1C);
  EXPECT_EQ(ews.blk_c, 0xC03F);
  EXPECT_EQ(ews.blk_d, 0x0317);
}

}  // namespace
