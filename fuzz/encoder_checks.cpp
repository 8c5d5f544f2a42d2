// The encoder's invariants, checked after every call.
#include "encoder_checks.h"

#include <cstring>

#include "harness.h"
#include "zel_rds_fields.h"

namespace zel::fuzz {
namespace {

constexpr std::size_t kGuard = 64;  // bytes after the buffer that must stay untouched
constexpr uint8_t kFill = 0xA5;     // what the buffer and the guard hold before the call
constexpr uint16_t kAidRtPlus = ZEL_RDS_AID_RTPLUS;
constexpr uint8_t kTaMsBits = 0x18;  // block B bits 4..3 of group 0: TA, M/S
constexpr uint8_t kDiBit = 0x04;     // block B bit 2 of group 0: DI, never sent

zel_rdse_ctrl g_before;
bool g_trusted = true;  // false while the host's writes are in the block

bool same_block(const zel_rdse_ctrl &a, const zel_rdse_ctrl &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Every AF byte is a frequency code, the filler or a count code when every
// frequency the list can reach is an FM frequency (or an unset 0).
bool af_list_in_range(const zel_rdse_ctrl &cb) {
  for (uint16_t f : cb.af) {
    if (f != 0 && (f < 8760 || f > 10790 || f % 10 != 0)) return false;
  }
  return true;
}

bool af_byte_ok(uint8_t code) {
  return (code >= 1 && code <= ZEL_RDS_AF_FILLER) ||
         (code >= ZEL_RDS_AF_COUNT_BASE && code <= ZEL_RDS_AF_COUNT_BASE + ZEL_RDS_AF_MAX);
}

// Every writer masks the host's values to their fields, so whatever was set
// the group type stays one the schedule can hold and each field carries the
// low bits of its value.
void check_group(const uint8_t *g, const zel_rdse_ctrl &cb) {
  ZF_CHECK(be16(g) == cb.pi);
  const uint16_t b = be16(g + 2);
  const uint16_t c = be16(g + 4);
  const uint16_t d = be16(g + 6);
  const unsigned group = zel_rds_b_group(b);
  const bool version_b = zel_rds_b_version_b(b) != 0;
  const unsigned low5 = zel_rds_b_low(b);
  ZF_CHECK(zel_rds_b_tp(b) == (cb.tp & 1u) && zel_rds_b_pty(b) == (cb.pty & 0x1Fu));
  ZF_CHECK(!version_b || group == 0);
  const unsigned rt_ab = (cb.rt_state >> 5) & 1u;
  switch (group) {
    case 0:
      ZF_CHECK((low5 & kDiBit) == 0 && (low5 & kTaMsBits) >> 3 == (cb.ta_ms & 3u));
      if (version_b) {
        ZF_CHECK(c == cb.pi);
      } else if (af_list_in_range(cb)) {
        ZF_CHECK(af_byte_ok(static_cast<uint8_t>(c >> 8)) && af_byte_ok(static_cast<uint8_t>(c)));
      }
      break;
    case 2: ZF_CHECK((low5 >> 4) == rt_ab); break;
    case 3: ZF_CHECK(low5 == 0x16 && c == 0 && d == kAidRtPlus); break;
    case 4: {
      // Block C: day bits 14..0, hour bit 4; block D: hour 3..0, minute, offset.
      const zel_rdse_ct &ct = cb.ct;
      ZF_CHECK(low5 == ((ct.mjd >> 15) & 3u));
      ZF_CHECK(c == (((ct.mjd & 0x7FFFu) << 1) | ((ct.hour >> 4) & 1u)));
      ZF_CHECK(d == (((ct.hour & 0xFu) << 12) | ((ct.minute & 0x3Fu) << 6) | (ct.lto & 0x3Fu)));
      break;
    }
    case 10: ZF_CHECK((low5 & 0x0Eu) == 0 && (low5 >> 4) == ((cb.ptyn_state >> 4) & 1u)); break;
    case 11: ZF_CHECK((low5 & 0x08u) != 0 && (low5 >> 4) == rt_ab); break;
    default: ZF_FAIL("group type without writers in the output");
  }
}

}  // namespace

void check_encoder_state(const zel_rdse_ctrl &cb) {
  if (!g_trusted) return;
  ZF_CHECK(cb.enabled <= 1 && cb.cur < ZEL_RDSE_SCHED_ENTRIES);
  for (const zel_rdse_sched &s : cb.sched) {
    static const uint8_t kCodes[] = {0x00, 0x08, 0x20, 0x30, 0x40, 0xA0, 0xB0};
    bool known = false;
    for (uint8_t k : kCodes) known = known || s.grp_code == k;
    ZF_CHECK(known && s.one_shot <= 1 && (s.flags & ~0x11u) == 0);
  }
  ZF_CHECK((cb.feat_mask & ~ZEL_RDSE_FEAT_KEPT) == 0);
  ZF_CHECK(cb.pending == 0xFF || (cb.pending & ~ZEL_RDSE_FEAT_KEPT) == 0);
  ZF_CHECK(cb.ps_seg <= 4 && cb.ps_off < sizeof cb.ps.text);
  if (cb.ps.text_len >= 1 && cb.ps.text_len <= sizeof cb.ps.text)
    ZF_CHECK(cb.ps_off < cb.ps.text_len);
  ZF_CHECK(cb.code_table <= 3);
  ZF_CHECK(cb.af_cnt <= ZEL_RDSE_AF_MAX && cb.af_pos < ZEL_RDSE_AF_MAX);
  ZF_CHECK(cb.rtp_cnt <= ZEL_RDSE_RTP_TAGS && cb.rtp_pos < ZEL_RDSE_RTP_TAGS);
  ZF_CHECK((cb.rt_state & 0x1Fu) <= 16 && (cb.rt_state & 0x40u) == 0);
  ZF_CHECK((cb.ptyn_state & ~0x91u) == 0);
}

void checked_enable(const zel_rdse_enable *cfg) {
  ZEL_RdsEncEnable(cfg);
  g_trusted = true;
  const zel_rdse_ctrl &cb = zel_rdse_cb;
  ZF_CHECK(cb.enabled == 1 && cb.pi == cfg->pi && cb.pty == (cfg->pty & 0xFFu));
  ZF_CHECK(cb.feat_mask == 0 && cb.pending == 0);
  check_encoder_state(cb);
}

void checked_disable() {
  ZEL_RdsEncDisable();
  g_trusted = true;
  static const zel_rdse_ctrl kCleared{};
  ZF_CHECK(same_block(zel_rdse_cb, kCleared));
}

void checked_set_feat_mask(uint32_t feat_mask) {
  std::memcpy(&g_before, &zel_rdse_cb, sizeof g_before);
  ZEL_RdsEncSetFeatMask(feat_mask);
  if (g_before.enabled == 0) {
    ZF_CHECK(same_block(g_before, zel_rdse_cb));  // ignored while disabled
    return;
  }
  ZF_CHECK(zel_rdse_cb.feat_mask == (feat_mask & ZEL_RDSE_FEAT_KEPT));
  ZF_CHECK(zel_rdse_cb.pending == zel_rdse_cb.feat_mask && zel_rdse_cb.cur == 0);
  check_encoder_state(zel_rdse_cb);
}

uint8_t checked_set_value(uint32_t type, const void *value) {
  std::memcpy(&g_before, &zel_rdse_cb, sizeof g_before);
  const uint8_t r = ZEL_RdsEncSetValue(type, value);
  ZF_CHECK(r == ZEL_RDSE_OK || r == ZEL_RDSE_UNKNOWN || r == ZEL_RDSE_RANGE);
  if (r != ZEL_RDSE_OK) ZF_CHECK(same_block(g_before, zel_rdse_cb));  // refused: nothing changed
  check_encoder_state(zel_rdse_cb);
  return r;
}

uint8_t checked_encode(uint8_t count, uint8_t mode, std::vector<uint8_t> *groups) {
  const std::size_t size = std::size_t{ZEL_RDSE_GROUP_BYTES} * count;
  std::vector<uint8_t> buf(size + kGuard, kFill);
  std::memcpy(&g_before, &zel_rdse_cb, sizeof g_before);
  uint8_t count_byte = count;
  const uint8_t r = ZEL_RdsEncode(&count_byte, buf.data(), mode);
  for (std::size_t i = size; i < buf.size(); ++i) ZF_CHECK(buf[i] == kFill);

  std::size_t written = 0;
  switch (r) {
    case ZEL_RDSE_DISABLED:
      ZF_CHECK(g_before.enabled == 0 && count_byte == count && same_block(g_before, zel_rdse_cb));
      break;
    case ZEL_RDSE_FULL:
      ZF_CHECK(count_byte == count);
      written = count;
      break;
    case ZEL_RDSE_OK:
      ZF_CHECK(mode != ZEL_RDSE_MODE_CONTINUOUS && count_byte <= count);
      written = count_byte;
      break;
    case ZEL_RDSE_UNKNOWN:  // a group type without writers: only a host writes one
      ZF_CHECK(!g_trusted);
      written = count;  // the groups before it are whole, the rest untouched
      break;
    default: ZF_FAIL("ZEL_RdsEncode result beyond its codes");
  }
  for (std::size_t i = written * ZEL_RDSE_GROUP_BYTES; i < size; ++i) ZF_CHECK(buf[i] == kFill);
  for (std::size_t g = 0; g < written && g_trusted; ++g)
    check_group(buf.data() + g * ZEL_RDSE_GROUP_BYTES, zel_rdse_cb);
  if (r != ZEL_RDSE_DISABLED && g_trusted) {
    ZF_CHECK(zel_rdse_cb.blk_b_bits == 0);  // every group was written whole
    check_encoder_state(zel_rdse_cb);
  }
  if (groups != nullptr) {
    groups->insert(groups->end(), buf.begin(),
                   buf.begin() + static_cast<std::ptrdiff_t>(written * ZEL_RDSE_GROUP_BYTES));
  }
  return r;
}

void scribble_encoder(std::size_t offset, uint8_t value) {
  reinterpret_cast<uint8_t *>(&zel_rdse_cb)[offset % sizeof zel_rdse_cb] = value;
  g_trusted = false;
}

}  // namespace zel::fuzz
