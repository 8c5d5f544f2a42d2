// Encoder: a sequence of host calls chosen by the input: Enable with any
// station settings, Disable, SetFeatMask with any mask, SetValue of every
// type (unknown ones too) with hostile lengths, counts and texts, Encode in
// both modes with every count byte, and the host writing into the control
// block. Each value record and text lives in
// a buffer of exactly its size, so a read beyond what the host passed is
// caught; the output buffer is followed by a guard zone.
//
// Input: a list of calls, each an opcode byte and its arguments.
#include <cstring>
#include <vector>

#include "encoder_checks.h"
#include "fuzz_input.h"
#include "harness.h"

namespace {

constexpr unsigned kMaxCalls = 256;
// Opcode 255 writes into the control block: a weight, a credit, an index
// or a state byte that no entry point would set.
constexpr uint8_t kScribble = 0xFF;

// A heap copy of exactly one record.
template <typename T>
std::vector<uint8_t> exact(const T &v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

zel_rdse_ps read_ps(zel::fuzz::Input &in) {
  zel_rdse_ps ps{};
  ps.scroll_on = in.u8();
  ps.scroll_delay = in.u8();
  ps.scroll_step = in.u8();
  // Mostly a length within 1..16, sometimes anything.
  const uint8_t len = in.u8();
  ps.text_len = (len & 0x80u) != 0 ? len : static_cast<uint8_t>(len % 17);
  for (uint8_t &c : ps.text) c = in.u8();
  return ps;
}

// A length that is usually small, sometimes at the RadioText's edges, and
// sometimes far beyond them.
uint16_t hostile_len(zel::fuzz::Input &in) {
  const uint8_t sel = in.u8();
  switch (sel >> 6) {
    case 0: return static_cast<uint16_t>(sel & 0x3Fu);
    case 1: return static_cast<uint16_t>(58 + (sel & 0x0Fu));
    case 2: return static_cast<uint16_t>(sel);
    default: return in.u16();
  }
}

void set_radiotext(zel::fuzz::Input &in) {
  zel_rdse_rt rt{};
  std::vector<uint8_t> texts[ZEL_RDSE_RT_ITEMS];
  for (unsigned i = 0; i < ZEL_RDSE_RT_ITEMS; ++i) {
    const uint16_t len = hostile_len(in);
    texts[i].resize(len);
    const uint8_t seed = in.u8();
    for (uint16_t j = 0; j < len; ++j) texts[i][j] = static_cast<uint8_t>(seed + j);
    rt.item[i].text = len == 0 ? nullptr : texts[i].data();
    rt.item[i].len = len;
    rt.item[i].rtp_type = in.u8();
  }
  const uint8_t count = in.u8();
  rt.count = (count & 0x80u) != 0 ? in.u16() : static_cast<uint16_t>(count % 6);
  std::vector<uint8_t> rec = exact(rt);
  ZF_CHECK(zel::fuzz::checked_set_value(ZEL_RDSE_FEAT_RT, rec.data()) == ZEL_RDSE_OK);
  ZF_CHECK(zel_rdse_cb.rtp_cnt <= (rt.count < ZEL_RDSE_RT_ITEMS ? rt.count : ZEL_RDSE_RT_ITEMS));
}

void set_value(zel::fuzz::Input &in) {
  static const uint32_t kTypes[] = {ZEL_RDSE_VAL_PI,
                                    ZEL_RDSE_VAL_PTY,
                                    ZEL_RDSE_VAL_TP,
                                    ZEL_RDSE_FEAT_PS,
                                    ZEL_RDSE_FEAT_AF,
                                    ZEL_RDSE_FEAT_RT,
                                    ZEL_RDSE_FEAT_PTYN,
                                    ZEL_RDSE_FEAT_CT,
                                    ZEL_RDSE_FEAT_RTPLUS,
                                    ZEL_RDSE_VAL_TA_MS,
                                    ZEL_RDSE_VAL_AUX,
                                    ZEL_RDSE_FEAT_CODE_TABLE,
                                    0u,
                                    0xFFFFFFFFu,
                                    0x1000u};
  const uint8_t sel = in.u8();
  const uint32_t type = sel == 0xFF ? in.u32() : kTypes[sel % (sizeof kTypes / sizeof kTypes[0])];
  switch (type) {
    case ZEL_RDSE_VAL_PI: {
      const uint16_t pi = in.u16();
      ZF_CHECK(zel::fuzz::checked_set_value(type, exact(pi).data()) == ZEL_RDSE_OK &&
               zel_rdse_cb.pi == pi);
      break;
    }
    case ZEL_RDSE_VAL_PTY: {
      const uint32_t pty = in.u32();
      ZF_CHECK(zel::fuzz::checked_set_value(type, exact(pty).data()) == ZEL_RDSE_OK);
      break;
    }
    case ZEL_RDSE_FEAT_PS: {
      // A text length outside 1..16 would index beyond the text: refused.
      const zel_rdse_ps ps = read_ps(in);
      const bool fits = ps.text_len >= 1 && ps.text_len <= sizeof ps.text;
      ZF_CHECK(zel::fuzz::checked_set_value(type, exact(ps).data()) ==
               (fits ? ZEL_RDSE_OK : ZEL_RDSE_RANGE));
      break;
    }
    case ZEL_RDSE_FEAT_AF: {
      zel_rdse_af af{};
      for (uint16_t &f : af.freq) f = static_cast<uint16_t>((875u + in.u8()) * 10u);
      const uint8_t count = in.u8();
      af.count = (count & 0x80u) != 0 ? in.u16() : static_cast<uint16_t>(count % 27);
      // A longer list keeps its first 25 frequencies.
      ZF_CHECK(zel::fuzz::checked_set_value(type, exact(af).data()) == ZEL_RDSE_OK);
      ZF_CHECK(zel_rdse_cb.af_cnt == (af.count < ZEL_RDSE_AF_MAX ? af.count : ZEL_RDSE_AF_MAX));
      break;
    }
    case ZEL_RDSE_FEAT_RT: set_radiotext(in); break;
    case ZEL_RDSE_FEAT_PTYN: {
      std::vector<uint8_t> name(8);
      for (uint8_t &c : name) c = in.u8();
      ZF_CHECK(zel::fuzz::checked_set_value(type, name.data()) == ZEL_RDSE_OK);
      break;
    }
    case ZEL_RDSE_FEAT_CT: {
      zel_rdse_ct ct{};
      ct.mjd = in.u32() >> (in.u8() & 15u);
      ct.hour = in.u8();
      ct.minute = in.u8();
      ct.lto = in.u8();
      ct.spare = in.u8();
      ZF_CHECK(zel::fuzz::checked_set_value(type, exact(ct).data()) == ZEL_RDSE_OK);
      break;
    }
    case ZEL_RDSE_VAL_TP:
    case ZEL_RDSE_VAL_TA_MS:
    case ZEL_RDSE_VAL_AUX:
    case ZEL_RDSE_FEAT_CODE_TABLE: {
      // One byte; a code table beyond the designator table is refused.
      std::vector<uint8_t> byte(1, in.u8());
      const bool fits = type != ZEL_RDSE_FEAT_CODE_TABLE || byte[0] <= 3;
      ZF_CHECK(zel::fuzz::checked_set_value(type, byte.data()) ==
               (fits ? ZEL_RDSE_OK : ZEL_RDSE_RANGE));
      break;
    }
    default: {
      // No value of this type (RT+ among them): the pointer is not read.
      std::vector<uint8_t> byte(1, in.u8());
      ZF_CHECK(zel::fuzz::checked_set_value(type, byte.data()) == ZEL_RDSE_UNKNOWN);
      break;
    }
  }
}

uint32_t feature_mask(zel::fuzz::Input &in) {
  const uint8_t sel = in.u8();
  if (sel == 0xFF) return in.u32();
  // Combinations of the kept features, with bit 0x200 now and then.
  static const uint16_t kBits[] = {
      ZEL_RDSE_FEAT_PS, ZEL_RDSE_FEAT_AF,     ZEL_RDSE_FEAT_RT,  ZEL_RDSE_FEAT_PTYN,
      ZEL_RDSE_FEAT_CT, ZEL_RDSE_FEAT_RTPLUS, ZEL_RDSE_FEAT_ODA, ZEL_RDSE_FEAT_CODE_TABLE};
  const uint8_t which = in.u8();
  uint32_t m = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (((which >> i) & 1u) != 0) m |= kBits[i];
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  zel::fuzz::checked_disable();
  for (unsigned call = 0; !in.empty() && call < kMaxCalls; ++call) {
    const uint8_t op = in.u8();
    if (op == kScribble) {
      const uint16_t offset = in.u16();
      zel::fuzz::scribble_encoder(offset, in.u8());
      continue;
    }
    switch (op % 6) {
      case 0: {
        zel_rdse_enable cfg{};
        cfg.rsvd = in.u16();
        cfg.pi = in.u16();
        cfg.pty = in.u32();
        cfg.ps = read_ps(in);
        std::vector<uint8_t> rec = exact(cfg);
        zel::fuzz::checked_enable(
            static_cast<const zel_rdse_enable *>(static_cast<const void *>(rec.data())));
        break;
      }
      case 1: zel::fuzz::checked_disable(); break;
      case 2: zel::fuzz::checked_set_feat_mask(feature_mask(in)); break;
      case 3: set_value(in); break;
      default: {
        const uint8_t count = in.u8();
        const uint8_t mode = in.u8();
        zel::fuzz::checked_encode(count, mode, nullptr);
        break;
      }
    }
  }
  return 0;
}
