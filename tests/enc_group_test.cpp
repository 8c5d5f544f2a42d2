// Group writers: the exact bytes of every group type for the station PI
// 0x1234, PTY 5, TP 1, TA/MS 1, and how each feature's transmit state moves.
#include <string>
#include <vector>

#include "enc_fixture.h"

namespace {

using zel::test::Bytes;
using zel::test::EncoderTest;
using zel::test::hex;

constexpr uint8_t kGrp0A = 0x00, kGrp0B = 0x08, kGrp2A = 0x20, kGrp3A = 0x30, kGrp4A = 0x40,
                  kGrp10A = 0xA0, kGrp11A = 0xB0;

class EncGroups : public EncoderTest {
 protected:
  // n groups of one type, in hex.
  static std::vector<std::string> build_n(uint8_t grp_code, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(build_hex(grp_code));
    return out;
  }
  // The characters of blocks D of n groups 0A: a whole PS window for n = 4.
  static std::string ps_chars(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      const Bytes g = build(kGrp0A);
      s += static_cast<char>(g[6]);
      s += static_cast<char>(g[7]);
    }
    return s;
  }
  static void feature_mask(uint16_t mask) { ZEL_RdsEncSetFeatMask(mask); }
};

TEST_F(EncGroups, Group0AWithAfListAndPsSegments) {
  zel::test::set_af({8760, 10790, 9000});
  feature_mask(zel::test::PS | zel::test::AF);
  const std::vector<std::string> want = {
      "12 34 04 A8 E3 01 53 54",  // 3 frequencies, 87.6 MHz; "ST"
      "12 34 04 A9 CC 19 41 54",  // 107.9, 90.0; "AT"
      "12 34 04 AA E3 01 49 4F",
      "12 34 04 AB CC 19 4E 31",
  };
  EXPECT_EQ(build_n(kGrp0A, 4), want);
  EXPECT_EQ(zel_rdse_cb.pending, 0) << "PS and AF both sent once";
  EXPECT_EQ(zel_rdse_cb.ps_seg, 0);
}

TEST_F(EncGroups, Group0BCarriesThePiInBlockC) {
  zel::test::set_af({8760, 10790, 9000});
  EXPECT_EQ(build_hex(kGrp0B), "12 34 0C A8 12 34 53 54");
  EXPECT_EQ(zel_rdse_cb.af_pos, 0) << "the AF list does not move in 0B";
}

TEST_F(EncGroups, PsTransmissionOpensWithTheDesignator) {
  zel::test::set_af({8760, 10790, 9000});
  const char *designators[] = {"0F 0F", "0E 0E", "1B 6E", "0F 0F"};
  for (uint8_t table = 0; table < 4; ++table) {
    SCOPED_TRACE(int{table});
    feature_mask(zel::test::PS | zel::test::AF | zel::test::CODE);
    zel_rdse_cb.af_pos = 0;
    ASSERT_EQ(zel::test::set_value<uint8_t>(ZEL_RDSE_FEAT_CODE_TABLE, table), ZEL_RDSE_OK);
    const std::vector<std::string> want = {
        std::string("12 34 04 A8 E3 01 ") + designators[table],
        "12 34 04 A8 CC 19 53 54",
        "12 34 04 A9 E3 01 41 54",
        "12 34 04 AA CC 19 49 4F",
        "12 34 04 AB E3 01 4E 31",
    };
    EXPECT_EQ(build_n(kGrp0A, 5), want);
  }
}

TEST_F(EncGroups, AfListsByMethodA) {
  struct Row {
    const char *name;
    std::vector<uint16_t> freq;
    std::vector<std::string> blocks_c;
  };
  const std::vector<Row> rows = {
      {"none", {}, {"E0 CD", "E0 CD", "E0 CD"}},
      {"one", {8760}, {"E1 01", "E1 01", "E1 01"}},
      {"two: the last pair is filled", {8760, 10790}, {"E2 01", "CC CD", "E2 01", "CC CD"}},
      {"four", {8760, 8770, 8780, 8790}, {"E4 01", "02 03", "04 CD", "E4 01"}},
      {"out of the FM band: the code is kept to 8 bits", {0, 65535}, {"E2 95", "2E CD"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    zel_rdse_cb.af_pos = 0;
    zel::test::set_af(r.freq);
    for (const std::string &c : r.blocks_c) EXPECT_EQ(build_hex(kGrp0A).substr(12, 5), c);
  }
}

TEST_F(EncGroups, NewAfListContinuesFromTheOldPosition) {
  std::vector<uint16_t> long_list;
  for (uint16_t i = 0; i < 25; ++i) long_list.push_back(static_cast<uint16_t>(9000 + 10 * i));
  zel::test::set_af(long_list);
  zel_rdse_cb.af_pos = 10;
  zel::test::set_af({8760, 8770, 8780});
  // af[10] = 91.0 MHz from the earlier list, then af[2]; the list restarts.
  EXPECT_EQ(build_hex(kGrp0A).substr(12, 5), "23 03");
  EXPECT_EQ(build_hex(kGrp0A).substr(12, 5), "E3 01");

  // A list emptied while the position is not 0 restarts at the count code.
  zel_rdse_cb.af_pos = 1;
  zel::test::set_af({});
  EXPECT_EQ(build_hex(kGrp0A).substr(12, 5), "E0 CD");
  EXPECT_EQ(zel_rdse_cb.af_pos, 0);
}

TEST_F(EncGroups, ScrollingPsWindows) {
  enable(zel::test::make_ps("ABCDEFGHIJKL", 4, 0));
  const std::vector<std::string> want = {"ABCDEFGH", "EFGHIJKL", "IJKLABCD", "ABCDEFGH"};
  for (const std::string &w : want) EXPECT_EQ(ps_chars(4), w);

  // A step of 0 keeps the window still.
  enable(zel::test::make_ps("ABCDEFGHIJKL", 0, 0));
  ps_chars(4);
  EXPECT_EQ(ps_chars(4), "ABCDEFGH");
}

TEST_F(EncGroups, ScrollWaitsForTheCountdown) {
  enable(zel::test::make_ps("ABCDEFGHIJ", 3, 2, 1));
  EXPECT_EQ(ps_chars(4), "ABCDEFGH");
  EXPECT_EQ(ps_chars(4), "ABCDEFGH") << "countdown 2: the window stays";
  zel_rdse_upd_ps_scroll();
  zel_rdse_upd_ps_scroll();
  EXPECT_EQ(zel_rdse_cb.ps.scroll_delay, 0x20);
  EXPECT_EQ(ps_chars(4), "ABCDEFGH") << "moves at the end of this transmission";
  EXPECT_EQ(zel_rdse_cb.ps.scroll_delay, 0x22) << "reloaded";
  EXPECT_EQ(ps_chars(4), "DEFGHIJA");
}

TEST_F(EncGroups, NewPsTextGoesOnWithTheSegmentInProgress) {
  ps_chars(2);  // "STAT"
  const zel_rdse_ps ps = zel::test::make_ps("NEWS1234");
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PS, &ps), ZEL_RDSE_OK);
  EXPECT_EQ(ps_chars(2), "1234");
  EXPECT_EQ(ps_chars(4), "NEWS1234");
}

TEST_F(EncGroups, RadioTextSegments) {
  ASSERT_EQ(zel::test::set_rt({{"HELLO WORL", 255}}), ZEL_RDSE_OK);  // A/B flag becomes 1
  feature_mask(zel::test::PS | zel::test::RT);
  const std::vector<std::string> want = {
      "12 34 24 B0 48 45 4C 4C", "12 34 24 B1 4F 20 57 4F",
      "12 34 24 B2 52 4C 20 0D",  // the CR ends the transmission
  };
  EXPECT_EQ(build_n(kGrp2A, 3), want);
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS) << "RadioText sent once";
  EXPECT_EQ(zel_rdse_cb.rt_cycles, 1);
  EXPECT_EQ(build_hex(kGrp2A), want[0]) << "the next transmission starts over";
}

TEST_F(EncGroups, RadioTextEndsAtTheSegmentHoldingTheFirstCr) {
  struct Row {
    std::string text;
    int segments;
    std::string last_cd;  // blocks C and D of the last segment
  };
  const std::vector<Row> rows = {
      {"ABC", 1, "41 42 43 0D"},
      {"ABCD", 2, "20 20 20 0D"},
      {"ABCDE", 2, "45 20 20 0D"},  // CR in block C goes out as a space
      {"ABCDEFG", 2, "45 46 47 0D"},
      {"", 1, "20 20 20 0D"},
      {std::string(63, 'z'), 16, "7A 7A 7A 0D"},
      {std::string(64, 'z'), 16, "7A 7A 7A 7A"},  // all 16 segments, no CR
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text.size());
    ASSERT_EQ(zel::test::set_rt({{r.text, 255}}), ZEL_RDSE_OK);
    std::string last;
    int segments = 0;
    do {
      last = build_hex(kGrp2A);
      ++segments;
      ASSERT_LE(segments, 16);
    } while ((zel_rdse_cb.rt_state & 0x1F) != 0);
    EXPECT_EQ(segments, r.segments);
    EXPECT_EQ(last.substr(12), r.last_cd);
  }
}

TEST_F(EncGroups, RadioTextDesignatorEveryFourthTransmission) {
  ASSERT_EQ(zel::test::set_rt({{"HELLO WORL", 255}}), ZEL_RDSE_OK);
  feature_mask(zel::test::PS | zel::test::RT | zel::test::CODE);
  std::vector<std::string> first_groups;
  for (int transmission = 0; transmission < 6; ++transmission) {
    first_groups.push_back(build_hex(kGrp2A));
    while ((zel_rdse_cb.rt_state & 0x1F) != 0) build(kGrp2A);
  }
  const std::string designator = "12 34 24 B0 0F 0F 4C 4C";
  const std::string segment = "12 34 24 B0 48 45 4C 4C";
  EXPECT_EQ(first_groups,
            (std::vector<std::string>{designator, segment, segment, segment, designator, segment}));
}

TEST_F(EncGroups, ShortRadioTextDesignatorGroupAlone) {
  ASSERT_EQ(zel::test::set_rt({{"HI", 255}}), ZEL_RDSE_OK);
  feature_mask(zel::test::PS | zel::test::RT | zel::test::CODE);
  EXPECT_EQ(build_hex(kGrp2A), "12 34 24 B0 0F 0F 0D 0D");
  EXPECT_EQ(zel_rdse_cb.rt_cycles, 1) << "the designator group was the whole transmission";
  EXPECT_EQ(build_hex(kGrp2A), "12 34 24 B0 48 49 20 0D");
  EXPECT_EQ(zel_rdse_cb.rt_cycles, 2);
}

TEST_F(EncGroups, ClockTime) {
  const zel_rdse_ct ct = {60000, 13, 45, 2, 0};
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &ct), ZEL_RDSE_OK);
  EXPECT_EQ(build_hex(kGrp4A), "12 34 44 A1 D4 C0 DB 42");
  const zel_rdse_ct negative = {0x1FFFF, 23, 59, 0x20 | 3, 0};  // UTC - 1.5 h
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &negative), ZEL_RDSE_OK);
  // mjd bits 16..15 = 3; C = bits 14..0, hour bit 4; D = 0111 111011 1 00011.
  EXPECT_EQ(build_hex(kGrp4A), "12 34 44 A3 FF FF 7E E3");
}

TEST_F(EncGroups, RtPlusAnnouncement) {
  feature_mask(zel::test::PS | zel::test::AF | zel::test::RTP);
  zel_rdse_cb.mode = 1;
  zel_rdse_cb.cur = 2;  // the 3A entry
  EXPECT_EQ(build_hex(kGrp3A), "12 34 34 B6 00 00 4B D7");
  EXPECT_EQ(zel_rdse_cb.sched[2].flags & ZEL_RDSE_SCHED_ACTIVE, 0)
      << "one group is the whole announcement";
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS | zel::test::AF | zel::test::RTP);
}

TEST_F(EncGroups, RtPlusTags) {
  ASSERT_EQ(zel::test::set_rt({{"ABC", 1}, {"DEF", 255}, {"GH", 4}}), ZEL_RDSE_OK);
  feature_mask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::RTP);
  EXPECT_EQ(build_hex(kGrp11A), "12 34 B4 B8 20 04 21 81");
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS | zel::test::AF | zel::test::RT) << "both tags sent";
  EXPECT_EQ(zel_rdse_cb.rtp_pos, 0);

  // Tags stored directly with the item lengths themselves.
  zel_rdse_cb.rtp_tag[0] = {1, 0, 3};
  zel_rdse_cb.rtp_tag[1] = {4, 12, 2};
  EXPECT_EQ(build_hex(kGrp11A), "12 34 B4 B8 20 06 21 82");
}

TEST_F(EncGroups, RtPlusTagPairsWrapAround) {
  ASSERT_EQ(zel::test::set_rt({{"AA", 1}, {"BBB", 2}, {"CCCC", 3}}), ZEL_RDSE_OK);
  // Tags: {1, 0, 1}, {2, 5, 2}, {3, 11, 3}; pairs (0, 1), (2, 0), (1, 2).
  const std::vector<std::string> want = {
      "12 34 B4 B8 20 02 10 A2",
      "12 34 B4 B8 65 86 08 01",
      "12 34 B4 B8 42 84 19 63",
  };
  EXPECT_EQ(build_n(kGrp11A, 3), want);
}

TEST_F(EncGroups, RtPlusWithoutTagsSendsDummyTags) {
  ASSERT_EQ(zel::test::set_rt({{"NO TAGS", 255}}), ZEL_RDSE_OK);
  feature_mask(zel::test::PS | zel::test::AF | zel::test::RT | zel::test::RTP);
  EXPECT_EQ(build_hex(kGrp11A), "12 34 B4 B8 00 00 00 00");
  EXPECT_EQ(zel_rdse_cb.rtp_pos, 0);
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS | zel::test::AF | zel::test::RT)
      << "RT+ marked complete";
}

TEST_F(EncGroups, RtPlusSecondSlotLengthIsCappedAt31) {
  const std::string item(40, 'x');
  ASSERT_EQ(zel::test::set_rt({{item, 255}, {item, 5}}), ZEL_RDSE_OK);
  // Tag {5, 43, 20}: 64 - 43 = 21 characters; a single tag fills both slots.
  ASSERT_EQ(zel_rdse_cb.rtp_tag[0].length, 20);
  zel_rdse_cb.rtp_tag[0].length = 45;
  const Bytes g = build(kGrp11A);
  const unsigned blk_d = (g[6] << 8) | g[7];
  EXPECT_EQ(blk_d & 0x1F, 31u);
  EXPECT_EQ((blk_d >> 5) & 0x3F, 43u) << "start untouched";
  EXPECT_EQ((g[5] >> 1) & 0x3F, 45u) << "slot 1 holds six bits";
}

TEST_F(EncGroups, PtyName) {
  const uint8_t name[8] = {'C', 'L', 'A', 'S', 'S', 'I', 'C', '1'};
  ASSERT_EQ(ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, name), ZEL_RDSE_OK);
  feature_mask(zel::test::PS | zel::test::PTYN);
  EXPECT_EQ(build_hex(kGrp10A), "12 34 A4 B0 43 4C 41 53");
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS | zel::test::PTYN);
  EXPECT_EQ(build_hex(kGrp10A), "12 34 A4 B1 53 49 43 31");
  EXPECT_EQ(zel_rdse_cb.pending, zel::test::PS) << "PTY name sent once";
  EXPECT_EQ(build_hex(kGrp10A), "12 34 A4 B0 43 4C 41 53");
}

TEST_F(EncGroups, FourBytesLeftWriteBlocksAAndBOnly) {
  ASSERT_EQ(zel::test::set_rt({{"HELLO WORL", 255}}), ZEL_RDSE_OK);
  zel::test::set_af({8760, 10790, 9000});
  for (uint8_t code : {kGrp0A, kGrp2A, kGrp10A, kGrp11A}) {
    SCOPED_TRACE(int{code});
    const zel::test::Bytes before = zel::test::cb_bytes();
    const Bytes g = build(code, 4);
    EXPECT_EQ(hex(g).substr(12), "EE EE EE EE") << "C and D not written";
    EXPECT_EQ(g[0], 0x12);
    EXPECT_EQ(zel_rds_out_group_type(g.data()).number, zel_rds_group_type_of_sched(code).number);
    EXPECT_EQ(zel_rdse_cb.ps_seg, before[offsetof(zel_rdse_ctrl, ps_seg)]);
    EXPECT_EQ(zel_rdse_cb.af_pos, before[offsetof(zel_rdse_ctrl, af_pos)]);
    EXPECT_EQ(zel_rdse_cb.rt_state, before[offsetof(zel_rdse_ctrl, rt_state)]);
    EXPECT_EQ(zel_rdse_cb.ptyn_state, before[offsetof(zel_rdse_ctrl, ptyn_state)]);
  }
}

TEST_F(EncGroups, GroupsWithoutWritersAreRefused) {
  for (uint8_t number : {1, 5, 6, 7, 8, 9, 12, 13, 14, 15}) {
    const zel::test::Bytes before = zel::test::cb_bytes();
    Bytes out(8, 0xEE);
    uint8_t *p = out.data();
    uint16_t remaining = 8;
    EXPECT_EQ(zel_rdse_build_grp(&zel_rdse_cb, &p, &remaining, static_cast<uint8_t>(number << 4)),
              ZEL_RDSE_UNKNOWN);
    EXPECT_EQ(p, out.data());
    EXPECT_EQ(remaining, 8);
    EXPECT_EQ(out, Bytes(8, 0xEE));
    EXPECT_EQ(zel::test::cb_bytes(), before);
  }
}

TEST_F(EncGroups, OversizedValuesKeepToTheirFields) {
  // Every value plus bits above its field's width encodes as the value.
  const zel_rdse_ct ct = {60000 + (3u << 17), 13 + 32, 45 + 64, 2 + 64, 0};
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &ct);
  zel::test::set_value<uint32_t>(ZEL_RDSE_VAL_PTY, 5 + 32);
  zel::test::set_value<uint8_t>(ZEL_RDSE_VAL_TP, 1 + 2);
  zel::test::set_value<uint8_t>(ZEL_RDSE_VAL_TA_MS, 1 + 4);
  zel::test::set_af({8760, 10790, 9000});
  ASSERT_EQ(zel::test::set_rt({{"ABC", 1 + 64}, {"DEF", 255}, {"GH", 4 + 128}}), ZEL_RDSE_OK);
  zel_rdse_cb.rtp_tag[1].start = 12 + 64;

  EXPECT_EQ(build_hex(kGrp0A), "12 34 04 A8 E3 01 53 54");
  EXPECT_EQ(build_hex(kGrp4A), "12 34 44 A1 D4 C0 DB 42");
  EXPECT_EQ(build_hex(kGrp11A), "12 34 B4 B8 20 04 21 81");
  EXPECT_EQ(zel_rdse_cb.pty, 37) << "stored as given";
}

TEST_F(EncGroups, HostileControlBlockStaysInBounds) {
  // Values only a host writing the exported block directly can produce.
  struct Row {
    const char *name;
    void (*poke)();
  };
  const Row rows[] = {
      {"RadioText segment 31", [] { zel_rdse_cb.rt_state = 0x9F; }},
      {"PS step 9", [] { zel_rdse_cb.ps_seg = 9; }},
      {"AF position 200, count 999",
       [] {
         zel_rdse_cb.af_pos = 200;
         zel_rdse_cb.af_cnt = 999;
       }},
      {"RT+ position 9, count 200",
       [] {
         zel_rdse_cb.rtp_pos = 9;
         zel_rdse_cb.rtp_cnt = 200;
       }},
      {"code table 9",
       [] {
         zel_rdse_cb.code_table = 9;
         zel_rdse_cb.feat_mask = zel::test::CODE;
       }},
      {"PS length 200, offset 255",
       [] {
         zel_rdse_cb.ps.text_len = 200;
         zel_rdse_cb.ps_off = 255;
       }},
      {"PTYN state all ones", [] { zel_rdse_cb.ptyn_state = 0xFF; }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    r.poke();
    for (int i = 0; i < 40; ++i) {
      for (uint8_t code : {kGrp0A, kGrp0B, kGrp2A, kGrp3A, kGrp4A, kGrp10A, kGrp11A}) build(code);
    }
    EXPECT_LE(zel_rdse_cb.rt_state & 0x1F, 16);
    EXPECT_LT(zel_rdse_cb.ps_seg, 5);
    EXPECT_LT(zel_rdse_cb.af_pos, 25);
    EXPECT_LT(zel_rdse_cb.rtp_pos, 4);
  }
}

TEST_F(EncGroups, PsLengthOutsideItsRangeThroughEnable) {
  zel_rdse_ps ps = zel::test::make_ps("STATION1ABCDEFGH");
  ps.text_len = 0;  // read as the plain eight-character name
  enable(ps);
  EXPECT_EQ(ps_chars(4), "STATION1");
  ps.text_len = 200;  // kept to the 16 characters
  ps.scroll_step = 8;
  enable(ps);
  EXPECT_EQ(ps_chars(4), "STATION1");
  EXPECT_EQ(ps_chars(4), "ABCDEFGH");
  EXPECT_EQ(ps_chars(4), "STATION1");
}

TEST(EncBlockTag, StatusByteOfEachBlock) {
  for (uint8_t blk = 0; blk < 5; ++blk) {
    uint8_t status = 0xFF;
    zel_rdse_add_blk_tag(&status, blk);
    EXPECT_EQ(status, blk << 4);
  }
  zel_rdse_add_blk_tag(nullptr, 1);  // nothing to write to
}

}  // namespace
