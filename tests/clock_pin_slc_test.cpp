// Clock time (4A, event 11), programme item number (1A/1B, event 10) and
// slow labelling codes (1A, event 15), fed as block-record streams.
#include <vector>

#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::Group;
using zel::test::Recorder;
using zel::test::Stream;

constexpr uint16_t kPi = 0xD311;

class ClockPinSlcTest : public zel::test::DecoderTest {};

// Group 4A: block B carries MJD bits 16..15 in its two low bits.
Group ct_group(unsigned mjd_high, uint16_t c, uint16_t d) {
  return Group(kPi, zel::test::block_b(4, false, 0, 0, mjd_high & 3u), c, d);
}
// Group 1A (slow labelling code in block C) or 1B (C' repeats the PI).
Group pin_group(uint16_t d, uint16_t slc_c = 0x0E12, bool version_b = false) {
  return Group(kPi, zel::test::block_b(1, version_b, 0, 0, 0), version_b ? kPi : slc_c, d);
}
// Block D of 1A/1B: DDDDD HHHHH MMMMMM
constexpr uint16_t pin_d(unsigned day, unsigned hour, unsigned minute) {
  return static_cast<uint16_t>((day << 11) | (hour << 6) | minute);
}

bool same(const zel_rds_ct &a, const zel_rds_ct &b) {
  return a.mjd == b.mjd && a.hour == b.hour && a.minute == b.minute &&
         a.offset_sign == b.offset_sign && a.offset == b.offset;
}

// ---- Clock time ---------------------------------------------------------

struct CtCase {
  const char *name;
  unsigned mjd_high;
  uint16_t c, d;
  uint8_t err_c, err_d;
  bool reported;
  zel_rds_ct ct;
};

const CtCase kCtCases[] = {
    {"MJD bit 15 from block B", 1, 0x0000, 0x0000, 0, 0, true, {32768, 0, 0, 0, 0}},
    // 2 × 32768 + 0xABCD >> 1 = 87526; hour 1 × 16 + 1; D = 0001 001000 1 10100
    {"every field", 2, 0xABCD, 0x1234, 0, 0, true, {87526, 17, 8, 1, 20}},
    // Bayern 1, 2019-05-04 13:06 UTC, +2 h (capture de_D311, group 4401 C9DE D184)
    {"real group", 1, 0xC9DE, 0xD184, 0, 0, true, {58607, 13, 6, 0, 4}},
    // Out-of-range fields are reported as sent: hour 31, minute 63.
    {"no range test", 3, 0xFFFF, 0xFFFF, 0, 0, true, {131071, 31, 63, 1, 31}},
    {"block C at error level 1", 1, 0x0000, 0x0000, 1, 0, true, {32768, 0, 0, 0, 0}},
    {"block D at error level 1", 1, 0x0000, 0x0000, 0, 1, true, {32768, 0, 0, 0, 0}},
    {"block C at error level 2", 1, 0x0000, 0x0000, 2, 0, false, {}},
    {"block D at error level 2", 1, 0x0000, 0x0000, 0, 2, false, {}},
};

TEST_F(ClockPinSlcTest, ClockTimeFieldsAndBlockBounds) {
  for (const CtCase &c : kCtCases) {
    SCOPED_TRACE(c.name);
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(
        Stream().group(ct_group(c.mjd_high, c.c, c.d).error(2, c.err_c).error(3, c.err_d)));
    const auto events = Recorder::of(ZEL_RDS_EVT_CT);
    ASSERT_EQ(events.size(), c.reported ? 1u : 0u);
    const zel_rds_ct expect = c.reported ? c.ct : zel_rds_ct{};
    EXPECT_TRUE(same(zel_rds_cb.ct, expect));
    if (c.reported) {
      const auto got = events[0].as<zel_rds_ct>();
      EXPECT_TRUE(same(got, c.ct)) << got.mjd << " " << +got.hour << ":" << +got.minute << " "
                                   << +got.offset_sign << "/" << +got.offset;
    }
  }
}

TEST_F(ClockPinSlcTest, ClockTimeIsReportedOnEveryGroupAndStoredUnderAClearMask) {
  zel::test::feed(Stream().repeat(ct_group(1, 0xC9DE, 0xD184), 2));
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_CT).size(), 2u);

  start(0, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_CT);
  zel::test::feed(Stream().group(ct_group(1, 0xC9DE, 0xD184)));
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_CT).empty());
  EXPECT_TRUE(same(zel_rds_cb.ct, zel_rds_ct{58607, 13, 6, 0, 4}));
}

// ---- Programme item number ---------------------------------------------

struct PinStep {
  uint16_t d;
  uint8_t err_d;
  bool version_b;
};

struct PinCase {
  const char *name;
  std::vector<PinStep> groups;
  std::vector<zel_rds_pin> reported;
  zel_rds_pin stored;
};

const PinCase kPinCases[] = {
    {"first PIN", {{pin_d(27, 23, 0), 0, false}}, {{27, 23, 0}}, {27, 23, 0}},
    {"1B carries it too", {{pin_d(4, 15, 5), 0, true}}, {{4, 15, 5}}, {4, 15, 5}},
    {"repeat raises nothing",
     {{pin_d(27, 23, 0), 0, false}, {pin_d(27, 23, 0), 0, true}},
     {{27, 23, 0}},
     {27, 23, 0}},
    {"change raises again",
     {{pin_d(27, 23, 0), 0, false}, {pin_d(27, 23, 40), 0, false}},
     {{27, 23, 0}, {27, 23, 40}},
     {27, 23, 40}},
    // Equal to the reset value: never reported.
    {"day 0 00:00 after reset", {{pin_d(0, 0, 0), 0, false}}, {}, {0, 0, 0}},
    {"day 0 with a time", {{pin_d(0, 12, 30), 0, false}}, {{0, 12, 30}}, {0, 12, 30}},
    {"day 31", {{pin_d(31, 0, 0), 0, false}}, {{31, 0, 0}}, {31, 0, 0}},
    {"hour 23 minute 59", {{pin_d(1, 23, 59), 0, false}}, {{1, 23, 59}}, {1, 23, 59}},
    {"hour 24 dropped",
     {{pin_d(5, 10, 0), 0, false}, {pin_d(5, 24, 0), 0, false}},
     {{5, 10, 0}},
     {5, 10, 0}},
    {"minute 60 dropped",
     {{pin_d(5, 10, 0), 0, false}, {pin_d(5, 10, 60), 0, false}},
     {{5, 10, 0}},
     {5, 10, 0}},
    {"block D at error level 1", {{pin_d(9, 8, 7), 1, false}}, {{9, 8, 7}}, {9, 8, 7}},
    {"block D at error level 2", {{pin_d(9, 8, 7), 2, false}}, {}, {0, 0, 0}},
};

TEST_F(ClockPinSlcTest, ProgrammeItemNumberChangesRangeAndBound) {
  for (const PinCase &c : kPinCases) {
    SCOPED_TRACE(c.name);
    start(0, ZEL_RDS_MASK_ALL);
    Stream s;
    for (const PinStep &g : c.groups) {
      s.group(pin_group(g.d, 0x0E12, g.version_b).error(3, g.err_d));
    }
    zel::test::feed(s);
    const auto events = Recorder::of(ZEL_RDS_EVT_PIN);
    ASSERT_EQ(events.size(), c.reported.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      const auto got = events[i].as<zel_rds_pin>();
      EXPECT_EQ(got.day, c.reported[i].day) << "event " << i;
      EXPECT_EQ(got.hour, c.reported[i].hour) << "event " << i;
      EXPECT_EQ(got.minute, c.reported[i].minute) << "event " << i;
    }
    EXPECT_EQ(zel_rds_cb.pin.day, c.stored.day);
    EXPECT_EQ(zel_rds_cb.pin.hour, c.stored.hour);
    EXPECT_EQ(zel_rds_cb.pin.minute, c.stored.minute);
  }
}

// Events 10 and 11 hand over the members themselves, not copies.
const void *g_payload[ZEL_RDS_EVT_COUNT];
void pointer_cback(uint8_t event, void *payload, uint8_t) {
  if (event < ZEL_RDS_EVT_COUNT) g_payload[event] = payload;
}

TEST(ClockPinPayload, PointsAtTheMembers) {
  ZEL_FmRDSInitDecoder();
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, pointer_cback, 3), ZEL_RDS_OK);
  ZEL_FmRDSResetDecoder(3);
  Stream s;
  s.group(ct_group(1, 0xC9DE, 0xD184)).group(pin_group(pin_d(27, 23, 0)));
  zel::test::feed(s, 0, 3);
  EXPECT_EQ(g_payload[ZEL_RDS_EVT_CT], &zel_rds_cb.ct);
  EXPECT_EQ(g_payload[ZEL_RDS_EVT_PIN], &zel_rds_cb.pin);
}

// ---- Slow labelling codes ------------------------------------------------

struct SlcCase {
  const char *name;
  uint16_t c;
  uint8_t err_c;
  bool reported;
  uint8_t variant;
  uint8_t paging, ecc;  // variant 0
  uint16_t data;        // other variants
};

const SlcCase kSlcCases[] = {
    {"variant 0 paging and ECC", 0x0E12, 0, true, 0, 0x0E, 0x12, 0},
    // BBC Radio 2 (capture uk_C202): linkage bit set, ECC E1 of the UK.
    {"variant 0 with linkage bit", 0x80E1, 0, true, 0, 0x00, 0xE1, 0},
    {"variant 3 language", 0x3028, 0, true, 3, 0, 0, 0x028},
    {"variant 4 unassigned", 0x4ABC, 0, true, 4, 0, 0, 0xABC},
    {"variant 5 reported as 4", 0xD123, 0, true, 4, 0, 0, 0x123},
    {"variant 6 broadcaster use", 0x6FFF, 0, true, 6, 0, 0, 0xFFF},
    {"variant 7 EWS channel", 0x700C, 0, true, 7, 0, 0, 0x00C},
    {"block C at error level 2", 0x0E12, 2, true, 0, 0x0E, 0x12, 0},
    {"block C at error level 3", 0x0E12, 3, false, 0, 0, 0, 0},
};

TEST_F(ClockPinSlcTest, SlowLabellingVariantsAndBound) {
  for (const SlcCase &c : kSlcCases) {
    SCOPED_TRACE(c.name);
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(Stream().group(pin_group(pin_d(1, 2, 3), c.c).error(2, c.err_c)));
    const auto events = Recorder::of(ZEL_RDS_EVT_SLC);
    ASSERT_EQ(events.size(), c.reported ? 1u : 0u);
    if (!c.reported) continue;
    const auto got = events[0].as<zel_rds_slc_evt>();
    EXPECT_EQ(got.variant, c.variant);
    if (c.variant == 0) {
      EXPECT_EQ(got.paging, c.paging);
      EXPECT_EQ(got.ecc, c.ecc);
    } else {
      EXPECT_EQ(got.data, c.data);
    }
  }
}

TEST_F(ClockPinSlcTest, Group1AReportsSlcBeforePinAndSlcOnEveryGroup) {
  zel::test::feed(Stream().repeat(pin_group(pin_d(27, 23, 0), 0x80E1), 2));
  std::vector<uint8_t> order;
  for (uint8_t e : Recorder::numbers()) {
    if (e == ZEL_RDS_EVT_SLC || e == ZEL_RDS_EVT_PIN) order.push_back(e);
  }
  EXPECT_EQ(order, (std::vector<uint8_t>{ZEL_RDS_EVT_SLC, ZEL_RDS_EVT_PIN, ZEL_RDS_EVT_SLC}));
}

TEST_F(ClockPinSlcTest, Group1BCarriesNoSlowLabellingCode) {
  zel::test::feed(Stream().group(pin_group(pin_d(27, 23, 0), 0, true)));
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_SLC).empty());
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_PIN).size(), 1u);
}

}  // namespace
