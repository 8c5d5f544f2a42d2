// Enhanced RadioText (eRT, ODA 0x6552): up to 128 bytes in UTF-8 or UCS-2,
// 4 bytes per application group; and its RadioText Plus tags (eRT+, ODA
// 0x4BD8), which have the layout of RT+ tags.
#include <cstring>

#include "fields.h"
#include "ext.h"

namespace {

// Text blocks are accepted as the decoder accepts RadioText blocks.
constexpr unsigned kTextMaxError = 1;
// Tags point into the text: only error-free blocks.
constexpr unsigned kTagMaxError = 0;
constexpr unsigned kErtSegments = ZEL_RDSX_ERT_LEN / 4;

}  // namespace

extern "C" {

//   3A block C of eRT: ............... E   character encoding E: 1 UTF-8, 0 UCS-2
void zel_rdsx_ert_announce(zel_rdsx_state *st, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC), 0)) return;
  st->ert_utf8 = zel::dec::get_bool(zel::dec::block_of(group, zel::dec::kBlockC), 0) ? 1 : 0;
}

//   Block B: ........... aaaaa   segment address; blocks C and D: 4 bytes
void zel_rdsx_read_ert(zel_rdsx_state *st, const uint8_t *group) {
  if (!zel::dec::cd_ok(group, kTextMaxError)) return;
  const unsigned seg = zel_rds_b_low(zel::dec::block_of(group, zel::dec::kBlockB));
  const zel_rdsx_text t = {st->ert_text,      &st->ert_mask,    st->ert_last,
                           &st->ert_last_len, &st->ert_repeats, kErtSegments};
  zel_rdsx_ert e{};
  if (zel_rdsx_text_segment(&t, group, seg, &e.len) == 0) return;
  e.utf8 = st->ert_utf8;
  e.repeats = st->ert_repeats;
  // In UCS-2 the carriage return is 0x000D: its high byte is no text.
  if (e.utf8 == 0 && (e.len & 1u) != 0 && st->ert_text[e.len - 1] == 0) --e.len;
  std::memcpy(e.text, st->ert_last, e.len);
  zel_rdsx_raise(st, ZEL_RDSX_EVT_ERT, &e);
}

//   Block B: ........... T R ttt   toggle, running, type 1 bits 5..3
//   Block C: ttt ssssss llllll t   type 1 bits 2..0, start 1, length 1, type 2 bit 5
//   Block D: ttttt ssssss lllll    type 2 bits 4..0, start 2, length 2
void zel_rdsx_read_ertplus(zel_rdsx_state *st, const uint8_t *group) {
  if (!zel::dec::cd_ok(group, kTagMaxError)) return;
  const uint16_t b = zel::dec::block_of(group, zel::dec::kBlockB);
  const uint16_t c = zel::dec::block_of(group, zel::dec::kBlockC);
  const uint16_t d = zel::dec::block_of(group, zel::dec::kBlockD);
  zel_rds_rtp r{};
  r.toggle = zel::dec::get_bool(b, 4) ? 1 : 0;
  r.running = zel::dec::get_bool(b, 3) ? 1 : 0;
  const uint8_t type1 =
      static_cast<uint8_t>(zel::dec::get_bits<3>(b, 0) << 3 | zel::dec::get_bits<3>(c, 13));
  const uint8_t type2 =
      static_cast<uint8_t>(zel::dec::get_bits<1>(c, 0) << 5 | zel::dec::get_bits<5>(d, 11));
  const zel_rds_rtp_tag tags[2] = {{type1, static_cast<uint8_t>(zel::dec::get_bits<6>(c, 7)),
                                    static_cast<uint8_t>(zel::dec::get_bits<6>(c, 1))},
                                   {type2, static_cast<uint8_t>(zel::dec::get_bits<6>(d, 5)),
                                    static_cast<uint8_t>(zel::dec::get_bits<5>(d, 0))}};
  for (const zel_rds_rtp_tag &t : tags) {
    if (t.content_type != 0) r.tags[r.tag_count++] = t;
  }
  zel_rdsx_raise(st, ZEL_RDSX_EVT_ERTPLUS, &r);
}

}  // extern "C"
