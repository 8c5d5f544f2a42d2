// RadioText Plus (AID 0x4BD7, event 19): the tag list as RT+ groups change
// it, given the tags held and the RadioText character at a tag's start.
#include <cstring>
#include <string>
#include <vector>

#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::Group;
using zel::test::Recorder;
using zel::test::Stream;

constexpr uint16_t kPi = 0xD311;
constexpr uint8_t kRtPlusGroup = 0xBA;  // 11A carries RT+ in these tests
constexpr uint8_t kNoSpace = 0xFF;

struct Tag {
  uint8_t type, start, length;
  bool operator==(const Tag &o) const {
    return type == o.type && start == o.start && length == o.length;
  }
};

std::string show(const std::vector<Tag> &tags) {
  std::string s;
  for (const Tag &t : tags) {
    s += "{" + std::to_string(t.type) + "," + std::to_string(t.start) + "," +
         std::to_string(t.length) + "}";
  }
  return s.empty() ? "{}" : s;
}

// One RT+ group as a station sends it.
struct RtpGroup {
  uint8_t toggle = 0, running = 0;
  Tag first{0, 0, 0}, second{0, 0, 0};
  uint8_t err_c = 0, err_d = 0;
};

//   Block B: GGGG V T PPPPP t r TTT
//   Block C: TTT SSSSSS LLLLLL u
//   Block D: UUUUU ssssss lllll
Group rtplus_group(const RtpGroup &g) {
  const unsigned low5 = (g.toggle << 4) | (g.running << 3) | (g.first.type >> 3);
  const auto c = static_cast<uint16_t>(((g.first.type & 7u) << 13) | (g.first.start << 7) |
                                       (g.first.length << 1) | (g.second.type >> 5));
  const auto d = static_cast<uint16_t>(((g.second.type & 31u) << 11) | (g.second.start << 5) |
                                       (g.second.length & 31u));
  Group grp(kPi, zel::test::block_b(11, false, 0, 0, low5), c, d);
  return grp.error(2, g.err_c).error(3, g.err_d);
}

std::vector<Tag> tags_of(const zel_rds_rtp &rtp) {
  std::vector<Tag> out;
  for (const zel_rds_rtp_tag &t : rtp.tags) {
    if (t.content_type != 0 || t.start != 0 || t.length != 0) {
      out.push_back({t.content_type, t.start, t.length});
    }
  }
  return out;
}

class RtPlusTest : public zel::test::DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    zel::test::feed(Stream().group(
        Group(kPi, zel::test::block_b(3, false, 0, 0, 0b10110), 0, ZEL_RDS_AID_RTPLUS)));
    ASSERT_EQ(zel_rds_cb.oda_reg[0].grp, kRtPlusGroup);
    Recorder::clear();
  }
  static void hold(const std::vector<Tag> &tags, uint8_t toggle) {
    std::memset(&zel_rds_cb.rtp, 0, sizeof zel_rds_cb.rtp);
    zel_rds_cb.rtp.toggle = toggle;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      zel_rds_cb.rtp.tags[i] = zel_rds_rtp_tag{tags[i].type, tags[i].start, tags[i].length};
    }
    zel_rds_cb.rtp.tag_count = static_cast<uint8_t>(tags.size());
  }
  // RadioText of letters, with one space where a row asks for it.
  static void radiotext(uint8_t space_at) {
    std::memset(zel_rds_cb.rt_text, 'x', ZEL_RDS_RT_LEN);
    if (space_at != kNoSpace) zel_rds_cb.rt_text[space_at] = ' ';
  }
};

struct TagCase {
  const char *name;
  std::vector<Tag> held;
  RtpGroup group;
  uint8_t space_at;  // index of rt_text holding a space; letters elsewhere
  std::vector<Tag> after;
};

RtpGroup tags(Tag first, Tag second = {0, 0, 0}) {
  RtpGroup g;
  g.first = first;
  g.second = second;
  return g;
}
RtpGroup with(RtpGroup g, uint8_t toggle, uint8_t running, uint8_t err_c = 0, uint8_t err_d = 0) {
  g.toggle = toggle;
  g.running = running;
  g.err_c = err_c;
  g.err_d = err_d;
  return g;
}

const std::vector<Tag> kSix = {{1, 0, 3}, {2, 4, 3}, {3, 8, 3}, {4, 12, 3}, {5, 16, 3}, {6, 20, 3}};

const TagCase kTagCases[] = {
    {"two new tags", {}, tags({1, 0, 9}, {4, 12, 7}), kNoSpace, {{1, 0, 9}, {4, 12, 7}}},
    {"second tag: type bit 5 in block C, five-bit length",
     {},
     tags({0, 0, 0}, {40, 11, 13}),
     kNoSpace,
     {{40, 11, 13}}},
    {"content type 0 is never stored", {}, tags({0, 5, 3}), kNoSpace, {}},
    {"same tag again", {{1, 0, 9}}, tags({1, 0, 9}), kNoSpace, {{1, 0, 9}}},
    {"new start and length replace in place",
     {{1, 0, 9}, {4, 12, 7}},
     tags({4, 20, 3}),
     kNoSpace,
     {{1, 0, 9}, {4, 20, 3}}},
    {"length 0 at a space deletes item tags", {{1, 0, 9}, {4, 12, 7}}, tags({1, 5, 0}), 5, {}},
    {"length 0 at a letter stays",
     {{1, 0, 9}, {4, 12, 7}},
     tags({1, 5, 0}),
     kNoSpace,
     {{1, 5, 0}, {4, 12, 7}}},
    {"deleting one item tag deletes every item tag",
     {{1, 0, 5}, {2, 6, 5}, {4, 12, 5}},
     tags({4, 20, 0}),
     20,
     {}},
    {"non-item tags survive an item deletion",
     {{1, 0, 9}, {4, 12, 7}, {12, 30, 5}},
     tags({4, 40, 0}),
     40,
     {{12, 30, 5}}},
    {"item tags among others",
     {{12, 30, 5}, {1, 0, 9}, {13, 40, 3}, {2, 50, 4}},
     tags({2, 60, 0}),
     60,
     {{12, 30, 5}, {13, 40, 3}}},
    {"a non-item deletion takes only its tag",
     {{12, 30, 5}, {1, 0, 9}, {13, 40, 3}},
     tags({12, 50, 0}),
     50,
     {{1, 0, 9}, {13, 40, 3}}},
    {"a new tag is stored whatever its length and character", {}, tags({1, 5, 0}), 5, {{1, 5, 0}}},
    {"an unchanged length-0 tag is not deleted", {{1, 5, 0}}, tags({1, 5, 0}), 5, {{1, 5, 0}}},
    {"tag added, then another deleted, in one group",
     {{1, 4, 9}},
     tags({12, 30, 5}, {1, 0, 0}),
     0,
     {{12, 30, 5}}},
    {"seventh type dropped, held type still updated",
     kSix,
     tags({7, 30, 3}, {3, 40, 2}),
     kNoSpace,
     {{1, 0, 3}, {2, 4, 3}, {3, 40, 2}, {4, 12, 3}, {5, 16, 3}, {6, 20, 3}}},
    {"new toggle empties the list before adding",
     {{1, 0, 9}, {4, 12, 7}},
     with(tags({12, 30, 5}), 1, 1),
     kNoSpace,
     {{12, 30, 5}}},
    {"block C at error level 1 adds no tag",
     {{1, 0, 9}},
     with(tags({4, 12, 7}), 0, 1, 1, 0),
     kNoSpace,
     {{1, 0, 9}}},
    {"block D at error level 1 adds no tag",
     {{1, 0, 9}},
     with(tags({4, 12, 7}), 0, 1, 0, 1),
     kNoSpace,
     {{1, 0, 9}}},
};

TEST_F(RtPlusTest, TagListAfterOneGroup) {
  for (const TagCase &c : kTagCases) {
    SCOPED_TRACE(c.name);
    hold(c.held, 0);
    radiotext(c.space_at);
    Recorder::clear();
    zel::test::feed(Stream().group(rtplus_group(c.group)));
    const auto events = Recorder::of(ZEL_RDS_EVT_RTPLUS);
    ASSERT_EQ(events.size(), 1u);
    const auto got = events[0].as<zel_rds_rtp>();
    EXPECT_EQ(show(tags_of(got)), show(c.after));
    EXPECT_EQ(got.tag_count, c.after.size());
    EXPECT_EQ(got.running, c.group.running);
    EXPECT_EQ(got.toggle, c.group.toggle);
    // Held tags stand in front; the places behind them are all 0.
    for (std::size_t i = c.after.size(); i < ZEL_RDS_RTP_TAGS; ++i) {
      const zel_rds_rtp_tag &t = got.tags[i];
      EXPECT_EQ(t.content_type | t.start | t.length, 0) << "place " << i;
    }
    EXPECT_EQ(std::memcmp(&got, &zel_rds_cb.rtp, sizeof got), 0);
  }
}

const void *g_rtp_payload = nullptr;
void pointer_cback(uint8_t event, void *payload, uint8_t app_id) {
  if (event == ZEL_RDS_EVT_RTPLUS) g_rtp_payload = payload;
  Recorder::cback(event, payload, app_id);
}

TEST_F(RtPlusTest, EveryGroupRaisesTheEventWithTheMemberAsPayload) {
  zel_rds_cb.p_cback = pointer_cback;
  zel::test::feed(Stream().repeat(rtplus_group(tags({1, 0, 9})), 3));
  EXPECT_EQ(Recorder::of(ZEL_RDS_EVT_RTPLUS).size(), 3u);
  EXPECT_EQ(tags_of(zel_rds_cb.rtp), (std::vector<Tag>{{1, 0, 9}}));
  EXPECT_EQ(g_rtp_payload, &zel_rds_cb.rtp);
}

// A record written by the host with a count that disagrees with its tags
// must not wrap the count below 0.
TEST(RtPlusTagList, DeletionNeverWrapsTheCount) {
  zel_rds_rtp rtp{};
  rtp.tags[0] = zel_rds_rtp_tag{12, 30, 5};
  zel_rds_rtp_add_newtag(&rtp, 12, 31, 0, ' ');
  EXPECT_EQ(rtp.tag_count, 0);
  EXPECT_EQ(rtp.tags[0].content_type, 0);
}

}  // namespace
