// Initialisation, registration and reset of the decoder, and the event mask.
#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::Recorder;
using zel::test::Stream;

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEL_FmRDSInitDecoder();
    Recorder::clear();
  }
};

// Three groups 2A of PI 0x1234, PTY 5, TP 1: enough to confirm PI and PTY.
Stream three_groups(uint16_t pi = 0x1234, unsigned pty = 5) {
  Stream s;
  for (int i = 0; i < 3; ++i) s.group(pi, zel::test::block_b(2, false, 1, pty, 0), 0x2020, 0x2020);
  return s;
}

TEST_F(RegistrationTest, NullCallbackIsRefusedSilently) {
  EXPECT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, nullptr, 5), ZEL_RDS_REFUSED);
  EXPECT_EQ(zel_rds_cb.app_id, 0);
  EXPECT_TRUE(Recorder::events().empty());
}

TEST_F(RegistrationTest, RegisteringReportsEventZeroAndStoresTheRegistration) {
  EXPECT_EQ(ZEL_FmRDSRegister(1, 0x41, Recorder::cback, 5), ZEL_RDS_OK);
  ASSERT_EQ(Recorder::events().size(), 1u);
  const zel::test::Event &e = Recorder::events()[0];
  EXPECT_EQ(e.event, ZEL_RDS_EVT_REGISTER);
  EXPECT_EQ(e.u8(), ZEL_RDS_OK);
  EXPECT_EQ(e.app_id, 5);
  EXPECT_EQ(zel_rds_cb.evt_mask, 0x41u);
  EXPECT_EQ(zel_rds_cb.pty_names, 1);
  EXPECT_EQ(zel_rds_cb.p_cback, &Recorder::cback);
}

TEST_F(RegistrationTest, AnyNonzeroNameChoiceSelectsRbds) {
  for (uint8_t choice : {uint8_t{2}, uint8_t{0x80}, uint8_t{0xFF}}) {
    ZEL_FmRDSInitDecoder();
    ASSERT_EQ(ZEL_FmRDSRegister(choice, ZEL_RDS_MASK_PTY, Recorder::cback, 1), ZEL_RDS_OK);
    EXPECT_EQ(zel_rds_cb.pty_names, 1) << int(choice);
  }
  ZEL_FmRDSResetDecoder(1);
  Recorder::clear();
  zel::test::feed(three_groups(0x1234, 10));
  ASSERT_EQ(Recorder::of(ZEL_RDS_EVT_PTY).size(), 1u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_PTY)[0].text, "Country ");
}

TEST_F(RegistrationTest, SameAppRegisteringAgainClearsDecodedState) {
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, 5), ZEL_RDS_OK);
  ZEL_FmRDSResetDecoder(5);
  zel::test::feed(three_groups(), 0, 5);
  ASSERT_EQ(zel_rds_cb.pi, 0x1234);
  EXPECT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_PI, Recorder::cback, 5), ZEL_RDS_OK);
  EXPECT_EQ(zel_rds_cb.pi, 0);
  EXPECT_EQ(zel_rds_cb.pty, 0) << "Register clears to 0, not to the reset values";
  EXPECT_EQ(zel_rds_cb.tp_ta, 0);
  EXPECT_EQ(zel_rds_cb.evt_mask, ZEL_RDS_MASK_PI);
}

uint8_t g_other_status;
uint8_t g_other_app;
void other_app(uint8_t event, void *payload, uint8_t app_id) {
  if (event == ZEL_RDS_EVT_REGISTER) {
    g_other_status = *static_cast<uint8_t *>(payload);
    g_other_app = app_id;
  }
}

TEST_F(RegistrationTest, AnotherAppIsRefusedThroughItsOwnCallback) {
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, 5), ZEL_RDS_OK);
  ZEL_FmRDSResetDecoder(5);
  zel::test::feed(three_groups(), 0, 5);
  const zel_rds_ctrl before = zel_rds_cb;
  Recorder::clear();
  EXPECT_EQ(ZEL_FmRDSRegister(1, 0, other_app, 7), ZEL_RDS_REFUSED);
  EXPECT_EQ(g_other_status, ZEL_RDS_REFUSED);
  EXPECT_EQ(g_other_app, 7);
  EXPECT_TRUE(Recorder::events().empty()) << "the registered app hears nothing";
  EXPECT_EQ(std::memcmp(&before, &zel_rds_cb, sizeof before), 0);
  EXPECT_EQ(ZEL_FmRDSDecode(7, nullptr, 0), ZEL_RDS_CALL_REFUSED);
}

TEST_F(RegistrationTest, AppIdZeroLeavesTheRegistrationFree) {
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, other_app, 0), ZEL_RDS_OK);
  EXPECT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, 9), ZEL_RDS_OK);
  EXPECT_EQ(zel_rds_cb.app_id, 9);
  EXPECT_EQ(zel_rds_cb.p_cback, &Recorder::cback);
}

TEST_F(RegistrationTest, ResetKeepsTheRegistrationAndSetsTheResetValues) {
  ASSERT_EQ(ZEL_FmRDSRegister(1, 0x1234, Recorder::cback, 5), ZEL_RDS_OK);
  zel::test::feed(three_groups(), 0, 5);
  zel_rds_cb.part_len = 3;
  zel_rds_cb.part_grp[0] = 0x11;
  EXPECT_EQ(ZEL_FmRDSResetDecoder(5), ZEL_RDS_OK);
  EXPECT_EQ(zel_rds_cb.evt_mask, 0x1234u);
  EXPECT_EQ(zel_rds_cb.p_cback, &Recorder::cback);
  EXPECT_EQ(zel_rds_cb.app_id, 5);
  EXPECT_EQ(zel_rds_cb.pty_names, 1);
  EXPECT_EQ(zel_rds_cb.pi, 0);
  EXPECT_EQ(zel_rds_cb.pty, 32);
  EXPECT_EQ(zel_rds_cb.tp_ta, 255);
  EXPECT_EQ(zel_rds_cb.eon_ta_state, 255);
  EXPECT_EQ(zel_rds_cb.af.expected, 255);
  EXPECT_EQ(zel_rds_cb.eon_af.expected, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(zel_rds_cb.ps_text)), std::string(8, ' '));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(zel_rds_cb.rt_text)), std::string(64, ' '));
  for (uint8_t e : zel_rds_cb.rt_blk_err) EXPECT_EQ(e, 255);
  EXPECT_EQ(zel_rds_cb.part_len, 0);
  EXPECT_EQ(zel_rds_cb.part_grp[0], 0);
}

// The readers' resets together give every decoded member its reset value,
// whatever it held: none relies on the block being cleared first.
TEST_F(RegistrationTest, ReaderResetsCoverEveryDecodedMember) {
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, 5), ZEL_RDS_OK);
  const zel_rds_ctrl registered = zel_rds_cb;
  std::memset(static_cast<void *>(&zel_rds_cb), 0xA5, sizeof zel_rds_cb);
  for (const zel_rds_reset_fn reset : zel_rds_reset_act) reset(&zel_rds_cb);
  const zel_rds_ctrl by_readers = zel_rds_cb;
  zel_rds_cb = registered;
  ASSERT_EQ(ZEL_FmRDSResetDecoder(5), ZEL_RDS_OK);
  const zel_rds_ctrl &want = zel_rds_cb;
  // clang-format off
#define ZT_SAME(m) EXPECT_EQ(std::memcmp(&by_readers.m, &want.m, sizeof want.m), 0) << #m;
  ZT_SAME(decode_status) ZT_SAME(code_table) ZT_SAME(confirm) ZT_SAME(pi) ZT_SAME(pty)
  ZT_SAME(tp_ta) ZT_SAME(di) ZT_SAME(di_seg_mask) ZT_SAME(pin) ZT_SAME(ct) ZT_SAME(rt_text)
  ZT_SAME(rt_blk_err) ZT_SAME(rt_ab) ZT_SAME(rt_seg_mask) ZT_SAME(ptyn_mask) ZT_SAME(ptyn_text)
  ZT_SAME(ps_text) ZT_SAME(ps_mask) ZT_SAME(ps_grp) ZT_SAME(af) ZT_SAME(part_grp)
  ZT_SAME(part_len) ZT_SAME(ms) ZT_SAME(oda_reg) ZT_SAME(eon_ps) ZT_SAME(eon_pi)
  ZT_SAME(eon_ta_pi) ZT_SAME(eon_af) ZT_SAME(eon_ta_state) ZT_SAME(eon_ta_count) ZT_SAME(rtp)
  // clang-format on
#undef ZT_SAME
}

TEST_F(RegistrationTest, ResetByAnotherAppOrWhileSuspendedChangesNothing) {
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, 5), ZEL_RDS_OK);
  zel::test::feed(three_groups(), 0, 5);
  const zel_rds_ctrl before = zel_rds_cb;
  EXPECT_EQ(ZEL_FmRDSResetDecoder(6), ZEL_RDS_CALL_REFUSED);
  zel_rds_cb.suspended = 1;
  EXPECT_EQ(ZEL_FmRDSResetDecoder(5), ZEL_RDS_CALL_REFUSED);
  zel_rds_cb.suspended = 0;
  EXPECT_EQ(std::memcmp(&before, &zel_rds_cb, sizeof before), 0);
  EXPECT_EQ(ZEL_FmRDSResetDecoder(5), ZEL_RDS_OK);
  EXPECT_EQ(zel_rds_cb.pi, 0);
}

TEST_F(RegistrationTest, UnregisteredDecoderDecodesButDeliversNothing) {
  EXPECT_EQ(ZEL_FmRDSResetDecoder(0), ZEL_RDS_OK);
  zel::test::feed(three_groups(), 0, 0);
  EXPECT_EQ(zel_rds_cb.pi, 0x1234);
  EXPECT_TRUE(Recorder::events().empty());
}

TEST_F(RegistrationTest, WithoutResetValuesEqualToTheClearedOnesAreNotReported) {
  // Register leaves pty and tp_ta at 0: PTY 0 and TP 0/TA 0 arrive as
  // unchanged values and are never confirmed until they change.
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, 1), ZEL_RDS_OK);
  Recorder::clear();
  Stream s;
  for (int i = 0; i < 4; ++i)
    s.group(0x1234, zel::test::block_b(2, false, 0, 0, 0), 0x2020, 0x2020);
  zel::test::feed(s);
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_PTY).empty());
  EXPECT_TRUE(Recorder::of(ZEL_RDS_EVT_TP_TA).empty());
  // After a reset the same stream reports both.
  ZEL_FmRDSResetDecoder(1);
  zel::test::feed(s);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_PTY).size(), 1u);
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_TP_TA).size(), 1u);
}

TEST(EventMask, EachEventHasItsBit) {
  struct Row {
    uint8_t event;
    uint32_t bit;
  };
  const Row rows[] = {
      {0, 0},      {1, 0x1},     {2, 0x2}, {5, 0x10},    {6, 0x20},     {9, 0x100},
      {12, 0x800}, {15, 0x4000}, {16, 0},  {17, 0x8000}, {18, 0x10000}, {19, 0x20000},
  };
  zel_rds_ctrl cb{};
  for (const Row &r : rows) {
    cb.evt_mask = 0;
    EXPECT_EQ(zel_rds_evt_enabled(&cb, r.event), r.bit == 0 ? 1 : 0) << int(r.event);
    cb.evt_mask = ZEL_RDS_MASK_ALL & ~r.bit;
    EXPECT_EQ(zel_rds_evt_enabled(&cb, r.event), r.bit == 0 ? 1 : 0) << int(r.event);
    cb.evt_mask = r.bit;
    EXPECT_EQ(zel_rds_evt_enabled(&cb, r.event), 1) << int(r.event);
  }
  cb.evt_mask = 0xFFFFFFFFu;
  EXPECT_EQ(zel_rds_evt_enabled(&cb, 20), 0) << "no event beyond 19";
}

}  // namespace
