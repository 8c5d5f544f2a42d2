// Decoder, structure-aware: the input is a list of group recipes, each
// turned into a well-framed group of a chosen type whose blocks take values
// that matter to the readers (AF codes, count codes, designators, carriage
// returns, AIDs, a few recurring PI codes), with damage: error levels, lost
// blocks, a third block labelled C or C'. Deep reader paths (method
// deduction, RT+ tag lists, EON lists, the ODA registry) come within reach
// in a few hundred groups.
//
// Input: flags (bit 0 RBDS names, bits 2..3 how the stream is cut, bit 4 a
// mask from the next 4 bytes), then recipes until the input ends.
// A recipe: byte t. When t & 7 is 7 the group is raw: blocks A, B, C, D
// (8 bytes), their error levels (2 bits each, A in bits 1..0) and a byte of
// lost blocks (bits 3..0) and third-block label (bit 4: C', bit 5: C).
// Otherwise group number t >> 4, version B when bit 3 is set, damage t & 7,
// then one selector byte per block value (see word()).
//
// When no block is lost the stream frames cleanly, and how it is cut into
// buffers must not matter: it is decoded twice, a group per call and in the
// chosen cuts, and both runs must raise the same events and leave the same
// control block.
#include <cstring>
#include <vector>

#include "decoder_checks.h"
#include "ext_checks.h"
#include "fuzz_input.h"
#include "harness.h"
#include "zel_rds_fields.h"

namespace {

constexpr uint8_t kApp = 3;
constexpr unsigned kMaxGroups = 4000;

enum Blk : uint8_t { kA = 0, kB = 1, kC = 2, kD = 3, kCp = 4 };

struct Recipe {
  uint16_t blk[4] = {0, 0, 0, 0};
  uint8_t err[4] = {0, 0, 0, 0};
  bool lost[4] = {false, false, false, false};
  uint8_t third = kC;
};

// Codes that steer the AF readers: count codes, 224 and 250, fillers and
// invalid codes, and a few frequencies that recur between pairs.
const uint8_t kAfCodes[] = {224, 225, 226, 227, 228, 229, 233, 240, 249, 250, 205, 0,
                            1,   2,   3,   10,  15,  16,  100, 204, 206, 255, 20,  30};
// Values that steer the text, ODA and EON readers.
const uint16_t kWords[] = {ZEL_RDS_DESIGNATOR_G0,
                           ZEL_RDS_DESIGNATOR_G1,
                           ZEL_RDS_DESIGNATOR_G2,
                           0x0D0D,
                           0x410D,
                           0x0D41,
                           0x2020,
                           ZEL_RDS_AID_RTPLUS,
                           ZEL_RDS_AID_TMC,
                           ZEL_RDS_AID_TMC_ALT,
                           0x0000,
                           0xFFFF,
                           0xD301,
                           0xD3A2,
                           0x1234,
                           0x4142};
const uint16_t kPis[] = {0xD3A3, 0xD3A3, 0x1234, 0x0000};

// One block value from a selector byte and what follows it: a raw word, an
// AF code pair, two characters, or a value from the table above.
uint16_t word(zel::fuzz::Input &in) {
  const uint8_t sel = in.u8();
  switch (sel & 3u) {
    case 0: return in.u16();
    case 1: {
      const unsigned hi = in.pick(kAfCodes);
      return static_cast<uint16_t>((hi << 8) | in.pick(kAfCodes));
    }
    case 2: {
      // Characters, with a carriage return now and then.
      unsigned hi = in.u8();
      unsigned lo = in.u8();
      if ((sel & 0x1Cu) == 0x1C) lo = 0x0D;
      if ((sel & 0xE0u) == 0xE0) hi = 0x0D;
      return static_cast<uint16_t>((hi << 8) | lo);
    }
    default: return kWords[(sel >> 2) % (sizeof kWords / sizeof kWords[0])];
  }
}

Recipe typed_group(zel::fuzz::Input &in, uint8_t t) {
  Recipe r;
  const unsigned group = t >> 4;
  const bool version_b = (t & 8u) != 0;
  r.blk[kA] = in.pick(kPis);
  // Block B: type, then TP and PTY from one byte, five group-specific bits.
  const uint8_t tp_pty = in.u8();
  const uint8_t low5 = in.u8() & 0x1Fu;
  r.blk[kB] = zel_rds_b_make(zel_rds_group_type_make(group, version_b), tp_pty >> 5, tp_pty, low5);
  r.blk[kC] = version_b ? r.blk[kA] : word(in);
  r.blk[kD] = word(in);
  r.third = version_b ? kCp : kC;
  switch (t & 7u) {
    case 4: {  // one block received with errors
      const uint8_t d = in.u8();
      r.err[d & 3u] = static_cast<uint8_t>(1u + (d >> 2) % 3u);
      break;
    }
    case 5: r.lost[in.u8() & 3u] = true; break;
    case 6: r.third = r.third == kC ? kCp : kC; break;
    default: break;
  }
  return r;
}

Recipe raw_group(zel::fuzz::Input &in) {
  Recipe r;
  for (uint16_t &b : r.blk) b = in.u16();
  const uint8_t levels = in.u8();
  for (unsigned i = 0; i < 4; ++i) r.err[i] = static_cast<uint8_t>((levels >> (2 * i)) & 3u);
  const uint8_t shape = in.u8();
  for (unsigned i = 0; i < 4; ++i) r.lost[i] = ((shape >> i) & 1u) != 0;
  const bool version_b = zel_rds_b_version_b(r.blk[kB]) != 0;
  r.third = (shape & 0x10u) != 0 ? kCp : (shape & 0x20u) != 0 ? kC : version_b ? kCp : kC;
  return r;
}

bool clean(const Recipe &r) { return !r.lost[0] && !r.lost[1] && !r.lost[2] && !r.lost[3]; }

std::vector<uint8_t> g_events;  // event numbers of the run in progress
void record(uint8_t event, const void * /*payload*/) { g_events.push_back(event); }

void append(std::vector<uint8_t> &stream, const Recipe &r) {
  for (unsigned i = 0; i < 4; ++i) {
    if (r.lost[i]) continue;
    const uint8_t id = i == kC ? r.third : static_cast<uint8_t>(i);
    stream.push_back(static_cast<uint8_t>((id << 4) | (r.err[i] << ZEL_RDS_ERR_SHIFT)));
    stream.push_back(static_cast<uint8_t>(r.blk[i] >> 8));
    stream.push_back(static_cast<uint8_t>(r.blk[i] & 0xFF));
  }
}

void feed(const std::vector<uint8_t> &stream, std::size_t chunk) {
  for (std::size_t off = 0; off < stream.size(); off += chunk) {
    const std::size_t n = stream.size() - off < chunk ? stream.size() - off : chunk;
    std::vector<uint8_t> buf(stream.begin() + static_cast<std::ptrdiff_t>(off),
                             stream.begin() + static_cast<std::ptrdiff_t>(off + n));
    zel::fuzz::checked_decode(kApp, buf.data(), static_cast<uint16_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  const uint8_t flags = in.u8();
  const uint32_t mask = (flags & 0x10u) != 0 ? in.u32() : static_cast<uint32_t>(ZEL_RDS_MASK_ALL);
  // Whole groups per call, or cuts that split groups between buffers.
  static const std::size_t kChunks[] = {ZEL_RDS_GROUP_BYTES, 16 * ZEL_RDS_GROUP_BYTES,
                                        7 * ZEL_RDS_RECORD_BYTES, ZEL_RDS_RECORD_BYTES};
  const std::size_t chunk = kChunks[(flags >> 2) & 3u];

  std::vector<uint8_t> stream;
  bool framed = true;
  for (unsigned n = 0; !in.empty() && n < kMaxGroups; ++n) {
    const uint8_t t = in.u8();
    const Recipe r = (t & 7u) == 7 ? raw_group(in) : typed_group(in, t);
    framed = framed && clean(r);
    append(stream, r);
  }
  // The extension beside the decoder, fed the same groups.
  zel::fuzz::check_ext_stream(stream.data(), stream.size());
  if (!framed || chunk == ZEL_RDS_GROUP_BYTES) {
    zel::fuzz::start_decoder(flags & 1u, mask, kApp, nullptr);
    feed(stream, chunk);
    return 0;
  }
  g_events.clear();
  zel::fuzz::start_decoder(flags & 1u, mask, kApp, record);
  feed(stream, ZEL_RDS_GROUP_BYTES);
  const std::vector<uint8_t> events = g_events;
  static zel_rds_ctrl whole;
  std::memcpy(&whole, &zel_rds_cb, sizeof whole);
  g_events.clear();
  zel::fuzz::start_decoder(flags & 1u, mask, kApp, record);
  feed(stream, chunk);
  ZF_CHECK(g_events == events);
  ZF_CHECK(std::memcmp(&whole, &zel_rds_cb, sizeof whole) == 0);
  return 0;
}
