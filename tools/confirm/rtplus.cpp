// RT+ (RadioText Plus): tags that point into the RadioText, sent in the
// group type that a 3A group announces with the RT+ application ID.
#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {

void rtplus_aid_group(State &s, Emit & /*e*/, const Group &g) {
  // Group 3A: the application group type code in block B bits 4..0 (group
  // number, version), the AID in block D.
  if (g.level[3] != 0 || g.blk[3] != ZEL_RDS_AID_RTPLUS) return;
  const unsigned a = zel_rds_b_low(g.blk[1]);
  s.rtplus.grp = a == 0 ? 0 : zel_rds_group_type_code(zel_rds_group_type_of_index(a));
}

void rtplus_group(State &s, Emit & /*e*/, const Group &g) {
  if (g.level[2] != 0 || g.level[3] != 0) return;
  // RT+ group: block B ...........T R CCC, block C CCC SSSSSS LLLLLL C,
  // block D CCCCC SSSSSS LLLLL: two content types, each with start and
  // length.
  const unsigned type1 =
      zel::fields::get_bits<3>(g.blk[1], 0) << 3 | zel::fields::get_bits<3>(g.blk[2], 13);
  const auto tag1 = static_cast<uint16_t>(zel::fields::get_bits<6>(g.blk[2], 7) << 8 |
                                          zel::fields::get_bits<6>(g.blk[2], 1));
  const unsigned type2 =
      zel::fields::get_bits<1>(g.blk[2], 0) << 5 | zel::fields::get_bits<5>(g.blk[3], 11);
  const auto tag2 = static_cast<uint16_t>(zel::fields::get_bits<6>(g.blk[3], 5) << 8 |
                                          zel::fields::get_bits<5>(g.blk[3], 0));
  RtPlusState &p = s.rtplus;
  // A station with one tag sends it in both places of a group: that is one
  // reception.
  p.hist.note(type1, tag1);
  if (type2 != type1 || tag2 != tag1) p.hist.note(type2, tag2);
  p.tag_gen[type1] = s.rt.gen + 1;
  p.tag_gen[type2] = s.rt.gen + 1;
}

void rtplus_pass(State &s, Emit &e) {
  // The tags are positions in the RadioText: shown once it is whole, again
  // when the tags or the text change. The library keeps a tag until the
  // item toggle changes, so a tag of an earlier text would point into the
  // new one: only the tags sent while the current text stands are shown.
  const RtPlusState &p = s.rtplus;
  if (!p.has_rtp || !e.ctx.rt_complete) return;
  // And while the RadioText is the confirmed one, so that the tagged
  // characters are not those of a misread pair.
  if (!s.rt.has_passed || std::memcmp(s.rt.passed, e.ctx.rt_text, ZEL_RDS_RT_LEN) != 0) return;
  zel_rds_rtp out;
  std::memset(&out, 0, sizeof out);
  out.running = p.rtp.running;
  out.toggle = p.rtp.toggle;
  for (unsigned i = 0; i < p.rtp.tag_count && i < ZEL_RDS_RTP_TAGS; ++i) {
    const zel_rds_rtp_tag &t = p.rtp.tags[i];
    if (t.content_type >= 64 || p.tag_gen[t.content_type] != s.rt.gen + 1) continue;
    // Like a text, a tag counts once it has come twice.
    const unsigned k = t.content_type;
    if (p.hist.count[k] < 2 || p.hist.value[k] != (t.start << 8 | t.length)) continue;
    out.tags[out.tag_count++] = t;
  }
  // Tags still waiting for their second reception: nothing to show yet.
  if (out.tag_count == 0 && p.rtp.tag_count != 0) return;
  uint8_t key[sizeof out + ZEL_RDS_RT_LEN];
  static_assert(sizeof key <= sizeof p.last.bytes, "room for tags and text");
  std::memcpy(key, &out, sizeof out);
  std::memcpy(key + sizeof out, e.ctx.rt_text, ZEL_RDS_RT_LEN);
  if (!s.rtplus.last.changed(key, sizeof key)) return;
  e.pass(ZEL_RDS_EVT_RTPLUS, &out);
}

void rtplus_event(State &s, Emit &e, const void *payload) {
  std::memcpy(&s.rtplus.rtp, payload, sizeof s.rtplus.rtp);
  s.rtplus.has_rtp = true;
  rtplus_pass(s, e);
}

}  // namespace confirm
}  // namespace zel::tool
