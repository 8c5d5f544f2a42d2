// Framing of block records into groups, the carry-over between buffers, and
// the refusals of ZEL_FmRDSDecode.
#include <random>

#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::DecoderTest;
using zel::test::Recorder;
using zel::test::Stream;

constexpr uint16_t kMarkerBase = 0x1000;
constexpr uint8_t kGroup8A = 0x8A;

// Every decoded group must be visible. Groups 8A claimed by an application
// are reported on every group (event 12, no block test), so the framing
// tests send 8A groups with such a claim in place and read back block D of
// each reported group. Record i of a stream carries 0x1000 + i, so a decoded
// group names the index of its block-A record as blk_d − 3 − 0x1000.
class FramingTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    zel_rds_cb.oda_reg[0].aid = 0x1234;
    zel_rds_cb.oda_reg[0].grp = kGroup8A;
  }
  static std::vector<int> decoded() {
    std::vector<int> out;
    for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_ODA)) {
      out.push_back(e.as<zel_rds_oda_evt>().data.blk_d - 3 - kMarkerBase);
    }
    return out;
  }
};

// Buffers written as identity letters: A B C D, c for C', x for an identity
// the decoder does not use.
std::vector<std::vector<uint8_t>> build(const std::vector<const char *> &buffers) {
  std::vector<std::vector<uint8_t>> out;
  int index = 0;
  for (const char *buf : buffers) {
    Stream s;
    for (const char *p = buf; *p != '\0'; ++p, ++index) {
      const uint8_t id = *p == 'A'   ? zel::test::A
                         : *p == 'B' ? zel::test::B
                         : *p == 'C' ? zel::test::C
                         : *p == 'D' ? zel::test::D
                         : *p == 'c' ? zel::test::Cp
                                     : 0x7;
      const auto value = id == zel::test::B ? zel::test::block_b(8, false, 0, 0, 0)
                                            : static_cast<uint16_t>(kMarkerBase + index);
      s.record(id, value);
    }
    out.push_back(s.bytes());
  }
  return out;
}

struct FrameCase {
  const char *name;
  std::vector<const char *> buffers;  // one call each
  std::vector<int> decoded;           // block-A record index of each decoded group
  uint8_t part_len_after;
};

// GoogleTest prints a case by its name, not its bytes.
void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.name; }

const FrameCase kFrameCases[] = {
    {"one group in one buffer", {"ABCD"}, {0}, 0},
    {"group split across buffers", {"ABCDAB", "CDABCD"}, {0, 4, 8}, 0},
    {"leading blocks skipped", {"CDABCD"}, {2}, 0},
    {"short run skipped", {"ABCABCD"}, {3}, 0},
    {"long run skipped", {"ABCDDABCD"}, {5}, 0},
    {"one record per call", {"A", "B", "C", "D"}, {0}, 0},
    {"foreign identities frame like B, C, D", {"AxxDABCD"}, {4}, 0},
    {"trailing run carried over", {"ABCDAB"}, {0}, 6},
    {"buffer without block A joins the carry-over", {"AB", "C"}, {}, 9},
    {"join that would exceed 23 bytes drops the carry-over", {"ABC", "BCDBCABCD"}, {8}, 0},
    {"next buffer starting with block A drops the carry-over", {"ABCDD", "ABCD"}, {5}, 0},
    {"joined run of six decodes its first four records", {"ABCDD", "DABCD"}, {0, 6}, 0},
    {"joined records still short of a group, block A later", {"AB", "CABCD"}, {3}, 0},
    {"run longer than the carry-over buffer is dropped", {"ABCDDDDDD", "ABCD"}, {9}, 0},
    {"run filling the carry-over buffer exactly", {"ABCDDDDD"}, {}, 24},
};

class FrameTable : public FramingTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTable, DecodesExactlyTheFramedGroups) {
  const FrameCase &c = GetParam();
  for (std::vector<uint8_t> &buf : build(c.buffers)) {
    ASSERT_EQ(ZEL_FmRDSDecode(kApp, buf.data(), static_cast<uint16_t>(buf.size())), ZEL_RDS_OK);
  }
  EXPECT_EQ(decoded(), c.decoded);
  EXPECT_EQ(zel_rds_cb.part_len, c.part_len_after);
  for (unsigned i = zel_rds_cb.part_len; i < sizeof zel_rds_cb.part_grp; ++i) {
    EXPECT_EQ(zel_rds_cb.part_grp[i], 0) << "byte " << i << " beyond part_len";
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, FrameTable, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase> &p) {
                           std::string n = p.param.name;
                           for (char &ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(FramingTest, CarryOverIsKeptByEmptyAndNullBuffers) {
  auto bufs = build({"AB", "CD"});
  ZEL_FmRDSDecode(kApp, bufs[0].data(), 6);
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, bufs[1].data(), 0), ZEL_RDS_OK);
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, nullptr, 6), ZEL_RDS_OK);
  EXPECT_EQ(zel_rds_cb.part_len, 6);
  ZEL_FmRDSDecode(kApp, bufs[1].data(), 6);
  EXPECT_EQ(decoded(), std::vector<int>{0});
}

TEST_F(FramingTest, TrailingBytesOfNoWholeRecordAreIgnored) {
  auto bufs = build({"ABCD", "ABCD"});
  // Two stray bytes that would read as a block A if taken as a record.
  std::vector<uint8_t> first = bufs[0];
  first.push_back(0x00);
  first.push_back(0x00);
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, first.data(), static_cast<uint16_t>(first.size())), ZEL_RDS_OK);
  EXPECT_EQ(zel_rds_cb.part_len, 0);
  // A one-byte buffer is no record either.
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, bufs[1].data(), 1), ZEL_RDS_OK);
  ZEL_FmRDSDecode(kApp, bufs[1].data(), static_cast<uint16_t>(bufs[1].size()));
  EXPECT_EQ(decoded(), (std::vector<int>{0, 4}));
}

TEST_F(FramingTest, DecodeIsRefusedForAnotherAppOrWhileSuspended) {
  auto bufs = build({"ABCDAB", "CD"});
  ZEL_FmRDSDecode(kApp, bufs[0].data(), static_cast<uint16_t>(bufs[0].size()));
  const zel_rds_ctrl before = zel_rds_cb;
  EXPECT_EQ(ZEL_FmRDSDecode(2, bufs[1].data(), 6), ZEL_RDS_CALL_REFUSED);
  zel_rds_cb.suspended = 1;
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, bufs[1].data(), 6), ZEL_RDS_CALL_REFUSED);
  EXPECT_EQ(ZEL_FmRDSResetDecoder(kApp), ZEL_RDS_CALL_REFUSED);
  zel_rds_cb.suspended = 0;
  EXPECT_EQ(std::memcmp(&before, &zel_rds_cb, sizeof before), 0)
      << "a refused call changed the block";
  EXPECT_EQ(ZEL_FmRDSDecode(kApp, bufs[1].data(), 6), ZEL_RDS_OK);
  EXPECT_EQ(decoded(), (std::vector<int>{0, 4}));
}

uint8_t g_reentry_result[2];

TEST_F(FramingTest, CallbackReenteringDecodeOrResetIsRefused) {
  auto bufs = build({"ABCDABCD"});
  static std::vector<uint8_t> inner;
  inner = build({"ABCD"})[0];
  Recorder::hook() = [](uint8_t event) {
    if (event != ZEL_RDS_EVT_ODA) return;
    g_reentry_result[0] = ZEL_FmRDSDecode(1, inner.data(), static_cast<uint16_t>(inner.size()));
    g_reentry_result[1] = ZEL_FmRDSResetDecoder(1);
  };
  ZEL_FmRDSDecode(kApp, bufs[0].data(), static_cast<uint16_t>(bufs[0].size()));
  EXPECT_EQ(g_reentry_result[0], ZEL_RDS_CALL_REFUSED);
  EXPECT_EQ(g_reentry_result[1], ZEL_RDS_CALL_REFUSED);
  EXPECT_EQ(decoded(), (std::vector<int>{0, 4})) << "the outer call went on undisturbed";
  EXPECT_EQ(zel_rds_cb.busy, 0);
}

TEST_F(FramingTest, CallbackReinitialisingTheDecoderLeavesTheOuterCallInBounds) {
  // A joined carry-over group whose callback clears the block: the outer
  // call must go on with the rest of its own buffer, not past the carry-over.
  auto bufs = build({"AB", "CDABCD"});
  ZEL_FmRDSDecode(kApp, bufs[0].data(), 6);
  Recorder::hook() = [](uint8_t event) {
    if (event == ZEL_RDS_EVT_ODA && Recorder::of(ZEL_RDS_EVT_ODA).size() == 1) {
      ZEL_FmRDSInitDecoder();
      zel_rds_cb.app_id = 1;
      zel_rds_cb.p_cback = Recorder::cback;
      zel_rds_cb.evt_mask = ZEL_RDS_MASK_ALL;
      zel_rds_cb.oda_reg[0] = zel_rds_oda_entry{0x1234, kGroup8A};
    }
  };
  ZEL_FmRDSDecode(kApp, bufs[1].data(), static_cast<uint16_t>(bufs[1].size()));
  EXPECT_EQ(decoded(), (std::vector<int>{0, 4}));
}

// A clean stream gives the same events however the host splits it into
// buffers, down to one record per call.
TEST(FramingProperty, SplittingACleanStreamChangesNoEvent) {
  Stream s;
  const char *ps = "ZELRDS 1";
  for (int round = 0; round < 6; ++round) {
    for (unsigned seg = 0; seg < 4; ++seg) {
      const auto b = zel::test::block_b(0, false, 1, 10, 0x18u | (seg == 3 ? 4u : 0u) | seg);
      s.group(0xC202, b, 0xE0CD, static_cast<uint16_t>(ps[2 * seg] << 8 | ps[2 * seg + 1]));
    }
    s.group(0xC202, zel::test::block_b(2, false, 1, 10, static_cast<unsigned>(round % 4)), 0x4142,
            0x4344);
    s.group(0xC202, zel::test::block_b(8, true, 1, 10, 3), 0xC202, 0x5555);
    s.group(0xC202, zel::test::block_b(4, false, 1, 10, 1), 0xABCD, 0x1234);
  }
  auto run = [&](std::vector<std::size_t> cuts) {
    ZEL_FmRDSInitDecoder();
    ZEL_FmRDSRegister(1, ZEL_RDS_MASK_ALL, Recorder::cback, 1);
    ZEL_FmRDSResetDecoder(1);
    zel_rds_cb.oda_reg[0] = zel_rds_oda_entry{0x1234, 0x8B};
    Recorder::clear();
    std::vector<uint8_t> bytes = s.bytes();
    std::size_t off = 0;
    for (std::size_t cut : cuts) {
      ZEL_FmRDSDecode(1, bytes.data() + off, static_cast<uint16_t>(cut - off));
      off = cut;
    }
    ZEL_FmRDSDecode(1, bytes.data() + off, static_cast<uint16_t>(bytes.size() - off));
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> seq;
    for (const zel::test::Event &e : Recorder::events()) {
      // Compared by content: pointers are replaced by the texts they point
      // to, and padding bytes, which no payload defines, are left out.
      std::vector<uint8_t> content;
      if (e.event == ZEL_RDS_EVT_PTY) {
        content.push_back(e.as<zel_rds_pty_evt>().pty);
      } else if (e.event == ZEL_RDS_EVT_RT) {
        const auto rt = e.as<zel_rds_rt_evt>();
        content = {rt.grp_type, rt.complete};
      } else if (e.event != ZEL_RDS_EVT_PS && e.event != ZEL_RDS_EVT_PTYN) {
        content = e.payload;
      }
      content.insert(content.end(), e.text.begin(), e.text.end());
      seq.emplace_back(e.event, content);
    }
    return seq;
  };
  const auto whole = run({});
  ASSERT_FALSE(whole.empty());
  const std::size_t records = s.size() / 3;
  for (std::size_t every = 1; every <= 9; ++every) {
    std::vector<std::size_t> cuts;
    for (std::size_t r = every; r < records; r += every) cuts.push_back(r * 3);
    EXPECT_EQ(run(cuts), whole) << "buffers of " << every << " records";
  }
  std::mt19937 rng(20261222);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<std::size_t> cuts;
    for (std::size_t r = 1; r < records; ++r) {
      if (rng() % 3 == 0) cuts.push_back(r * 3);
    }
    EXPECT_EQ(run(cuts), whole) << "random split " << trial;
  }
}

TEST(BlockQuality, AcceptsTheIdentityUpToTheBound) {
  struct Row {
    uint8_t id, status, bound, expected;
  };
  const Row rows[] = {
      {0x00, 0x00, 0, 1}, {0x00, 0x04, 0, 0}, {0x00, 0x04, 1, 1},
      {0x10, 0x0C, 3, 0}, {0x20, 0x28, 2, 1}, {0x20, 0x2C, 2, 0},
      {0x40, 0x40, 0, 1}, {0x20, 0x40, 3, 0}, {0x30, 0x33, 0, 1},  // bits 1..0 are not used
  };
  for (const Row &r : rows) {
    EXPECT_EQ(zel_rds_blk_quality(r.id, r.status, r.bound), r.expected)
        << std::hex << "id " << int(r.id) << " status " << int(r.status);
  }
}

TEST(GroupType, ComesFromAnErrorFreeBlockB) {
  struct Row {
    uint16_t b;
    uint8_t status_b;
    uint8_t code;
  };
  const Row rows[] = {
      {0x0408, 0x10, 0x0A}, {0x2800, 0x10, 0x2B}, {0xE000, 0x10, 0xEA},
      {0xF800, 0x10, 0xFB}, {0x0408, 0x14, 0x00}, {0x0408, 0x20, 0x00},
  };
  for (const Row &r : rows) {
    uint8_t g[12] = {0x00,
                     0x12,
                     0x34,
                     r.status_b,
                     static_cast<uint8_t>(r.b >> 8),
                     static_cast<uint8_t>(r.b),
                     0x20,
                     0,
                     0,
                     0x30,
                     0,
                     0};
    EXPECT_EQ(zel_fm_get_group_type(&zel_rds_cb, g), r.code) << std::hex << r.b;
  }
}

}  // namespace
