// RadioText Plus (AID 0x4BD7, event 19; RT+ of the RDS Forum, over IEC 62106):
// up to six tags that mark items inside the RadioText by position. The
// application takes the characters from the RadioText itself.
#include <cstring>
#include <iterator>

#include "fields.h"
#include "decoder.h"

namespace {

// A tag is placed by its exact position; any error would mark wrong text.
constexpr uint8_t kTagMaxError = 0;
constexpr uint8_t kDummyType = 0;  // the RT+ class that carries no tag
// Content types 1..11 are the item types (title, album, artist ...): they
// describe one item together, so the end of one ends them all.
constexpr uint8_t kFirstItemType = 1;
constexpr uint8_t kLastItemType = 11;
// A tag cut to length 0 at a space is how a station removes it.
constexpr uint8_t kSpace = 0x20;
constexpr unsigned kTags = ZEL_RDS_RTP_TAGS;
static_assert(std::size(zel_rds_rtp{}.tags) == kTags, "tag places of the record");
static_assert(ZEL_RDS_RT_LEN == 64, "a six-bit start indexes the RadioText");

bool is_empty(const zel_rds_rtp_tag &t) {
  return t.content_type == 0 && t.start == 0 && t.length == 0;
}
bool is_item_type(uint8_t type) { return type >= kFirstItemType && type <= kLastItemType; }

// Removes the tag at place i; the tags behind it move forward.
void remove_tag(zel_rds_rtp *rtp, unsigned i) {
  std::memmove(&rtp->tags[i], &rtp->tags[i + 1], (kTags - 1 - i) * sizeof rtp->tags[0]);
  rtp->tags[kTags - 1] = zel_rds_rtp_tag{};
  if (rtp->tag_count > 0) --rtp->tag_count;
}

void remove_item_tags(zel_rds_rtp *rtp) {
  unsigned i = 0;
  while (i < kTags) {
    if (is_item_type(rtp->tags[i].content_type)) {
      remove_tag(rtp, i);
    } else {
      ++i;
    }
  }
}

// Counts and positions within their arrays and fields before the record
// reaches the application, whatever a host wrote into the control block.
void bound(zel_rds_rtp *rtp) {
  constexpr uint8_t kFieldMax = 63;  // six-bit fields; start indexes the RadioText
  if (rtp->tag_count > kTags) rtp->tag_count = kTags;
  for (zel_rds_rtp_tag &t : rtp->tags) {
    if (t.content_type > kFieldMax) t.content_type = kFieldMax;
    if (t.start > kFieldMax) t.start = kFieldMax;
    if (t.length > kFieldMax) t.length = kFieldMax;
  }
}

void add_tag(zel_rds_ctrl *cb, unsigned type, unsigned start, unsigned length) {
  // start is six bits wide, so it indexes within the 64 RadioText characters.
  zel_rds_rtp_add_newtag(&cb->rtp, static_cast<uint8_t>(type), static_cast<uint8_t>(start),
                         static_cast<uint8_t>(length), cb->rt_text[start]);
}

}  // namespace

extern "C" {

void zel_rds_reset_rtplus(zel_rds_ctrl *cb) { cb->rtp = zel_rds_rtp{}; }

void zel_rds_rtp_add_newtag(zel_rds_rtp *rtp, uint8_t content_type, uint8_t start, uint8_t length,
                            uint8_t ch) {
  if (content_type == kDummyType) return;
  unsigned i = 0;
  while (i < kTags && !is_empty(rtp->tags[i]) && rtp->tags[i].content_type != content_type) ++i;
  if (i == kTags) return;  // six tags of other types are held
  zel_rds_rtp_tag &tag = rtp->tags[i];
  if (is_empty(tag)) {
    tag = zel_rds_rtp_tag{content_type, start, length};
    ++rtp->tag_count;
    return;
  }
  if (tag.start == start && tag.length == length) return;
  tag.start = start;
  tag.length = length;
  if (length != 0 || ch != kSpace) return;
  remove_tag(rtp, i);
  if (is_item_type(content_type)) remove_item_tags(rtp);
}

//   Block B: GGGG V T PPPPP t r TTT       item toggle, item running, type 1 bits 5..3
//   Block C: TTT SSSSSS LLLLLL u          type 1 bits 2..0, start 1, length 1, type 2 bit 5
//   Block D: UUUUU ssssss lllll           type 2 bits 4..0, start 2, length 2
void zel_rds_read_rtplus(zel_rds_ctrl *cb, const uint8_t *group) {
  const uint16_t b = zel::dec::block_of(group, zel::dec::kBlockB);
  const auto toggle = static_cast<uint8_t>(zel::dec::get_bits<1>(b, 4));
  if (toggle != cb->rtp.toggle) {
    // A new item: the tags of the last one no longer apply.
    cb->rtp = zel_rds_rtp{};
    cb->rtp.toggle = toggle;
  }
  cb->rtp.running = static_cast<uint8_t>(zel::dec::get_bits<1>(b, 3));
  if (zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC),
                         kTagMaxError) &&
      zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD),
                         kTagMaxError)) {
    const uint16_t c = zel::dec::block_of(group, zel::dec::kBlockC);
    const uint16_t d = zel::dec::block_of(group, zel::dec::kBlockD);
    add_tag(cb, (zel::dec::get_bits<3>(b, 0) << 3) | zel::dec::get_bits<3>(c, 13),
            zel::dec::get_bits<6>(c, 7), zel::dec::get_bits<6>(c, 1));
    add_tag(cb, (zel::dec::get_bits<1>(c, 0) << 5) | zel::dec::get_bits<5>(d, 11),
            zel::dec::get_bits<6>(d, 5), zel::dec::get_bits<5>(d, 0));
  }
  bound(&cb->rtp);
  zel_rds_raise(cb, ZEL_RDS_EVT_RTPLUS, &cb->rtp);
}

}  // extern "C"
