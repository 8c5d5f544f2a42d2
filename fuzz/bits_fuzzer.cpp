// Bit layer: the synchroniser fed arbitrary bits in both formats, cut at
// points the input chooses, its correction setting changed between calls;
// every record it delivers goes on to the decoder (whose checks run on every
// event), and a second synchroniser fed the same bits one at a time, with
// the same settings at the same bits, must deliver the same records and end
// in the same state.
//
// Input: the first correction setting, k, k control bytes, then the bits.
// Control bytes are used in turn, one per call:
//   00nnnnnn  n+1 bytes, one bit a byte (bit 0; the other bits are noise)
//   01nnnnnn  n bits, packed 8 a byte (0 included)
//   10xxxxss  setting ss (3 is out of range: the default), or, for x = 1111,
//             a call with an unknown format, which takes nothing, or, for
//             x = 1110, damage: the next two stream bytes choose a byte of
//             the record's state (not a counter) and what it is XORed with,
//             in both records; the next call must take it in its stride
//   11nnnnnn  (n+1) * 16 bytes, packed
#include <cstddef>
#include <cstring>
#include <vector>

#include "decoder_checks.h"
#include "fuzz_input.h"
#include "harness.h"
#include "zel_rds_bits.h"

namespace {

constexpr uint8_t kApp = 5;
constexpr std::size_t kDefaultChunk = 13;  // one group's bytes when no control byte is given
constexpr unsigned kMaxCalls = 4096;

struct Records {
  std::vector<uint8_t> bytes;
};
void collect(const uint8_t *rec, void *ctx) {
  auto *r = static_cast<Records *>(ctx);
  // Identity A, B, C, D or C'; bits 1..0 unused.
  ZF_CHECK((rec[0] >> 4) <= 4);
  ZF_CHECK((rec[0] & 3u) == 0);
  r->bytes.insert(r->bytes.end(), rec, rec + ZEL_RDS_RECORD_BYTES);
}

// After damage the counters no longer tell the story of the bits (a record
// made to say "in sync" was never acquired), but every field is in range.
void check_state(const zel_rds_sync &s, uint64_t bits, std::size_t records, bool damaged) {
  ZF_CHECK(s.bits == static_cast<uint32_t>(bits));
  ZF_CHECK(s.blocks == records);
  ZF_CHECK(s.by_level[0] + s.by_level[1] + s.by_level[2] + s.by_level[3] == s.blocks);
  ZF_CHECK(s.state == ZEL_RDS_SYNC_SEARCHING || s.state == ZEL_RDS_SYNC_LOCKED);
  if (!damaged) {
    ZF_CHECK(s.acquired - s.lost == (s.state == ZEL_RDS_SYNC_LOCKED ? 1u : 0u));
    // Every acquisition delivers its chain of error-free blocks.
    ZF_CHECK(s.by_level[0] >= ZEL_RDS_SYNC_CHAIN * s.acquired);
  }
  ZF_CHECK(s.correction <= ZEL_RDS_CORRECT_5);
  if (s.state == ZEL_RDS_SYNC_LOCKED) {
    ZF_CHECK(s.failed <= ZEL_RDS_SYNC_LOSS_FAILED);
    ZF_CHECK(s.expect <= 3);
    ZF_CHECK(s.phase <= ZEL_RDS_BLOCK_BITS);
  } else {
    ZF_CHECK(s.phase < ZEL_RDS_BLOCK_BITS);
    ZF_CHECK(s.syndrome < 1024);
  }
}

// A byte of the record's state, not of its counters, XORed with x.
void damage(zel_rds_sync &s, uint8_t at, uint8_t x) {
  constexpr std::size_t kCountersFrom = offsetof(zel_rds_sync, bits);
  constexpr std::size_t kCountersTo = offsetof(zel_rds_sync, syndrome);
  constexpr std::size_t kStateBytes = sizeof(zel_rds_sync) - (kCountersTo - kCountersFrom);
  std::size_t off = static_cast<std::size_t>(at) * 7u % kStateBytes;
  if (off >= kCountersFrom) off += kCountersTo - kCountersFrom;
  reinterpret_cast<uint8_t *>(&s)[off] ^= x;
}

// In sync the records follow the cycle A B C/C' D; a new acquisition starts
// the cycle anywhere.
void check_cycle(const std::vector<uint8_t> &recs, std::size_t from, std::size_t to,
                 bool restarted) {
  for (std::size_t i = from; i < to; i += ZEL_RDS_RECORD_BYTES) {
    if (i == 0 || (i == from && restarted)) continue;
    const unsigned prev = recs[i - 3] >> 4 == 4 ? 2 : recs[i - 3] >> 4;
    const unsigned id = recs[i] >> 4 == 4 ? 2 : recs[i] >> 4;
    ZF_CHECK(id == ((prev + 1) & 3u) || restarted);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  uint8_t setting = in.u8() & 3u;
  std::size_t k = 0;
  const uint8_t *control = in.take(in.u8(), &k);
  std::size_t len = 0;
  const uint8_t *stream = in.take(in.left(), &len);

  zel_rds_sync s, ref;
  ZEL_RdsSyncInit(&s, setting);
  ZEL_RdsSyncInit(&ref, setting);
  zel::fuzz::start_decoder(0, ZEL_RDS_MASK_ALL, kApp, nullptr);
  Records got, want;
  uint64_t bits = 0;
  std::size_t off = 0;
  bool damaged = false, just_damaged = false;  // any damage; one since the last record
  for (unsigned call = 0; off < len && call < kMaxCalls; ++call) {
    uint8_t format = ZEL_RDS_BITS_PACKED;
    bool soft = false;
    std::size_t n = kDefaultChunk;
    uint32_t nbits = 0;
    if (k != 0) {
      const uint8_t c = control[call % k];
      const unsigned arg = c & 0x3Fu;
      switch (c >> 6) {
        case 0:
          format = ZEL_RDS_BITS_UNPACKED;
          n = arg + 1u;
          break;
        case 1:
          n = (arg + 7u) / 8u;
          nbits = arg;
          break;
        case 2:
          if ((arg >> 2) == 0xE && len - off >= 2) {
            damage(s, stream[off], stream[off + 1]);
            damage(ref, stream[off], stream[off + 1]);
            damaged = just_damaged = true;
            off += 2;
          } else if ((arg >> 2) == 0xF) {
            const zel_rds_sync before = s;
            ZEL_RdsSyncBits(&s, stream + off, 8, 7, collect, &got);
            ZF_CHECK(std::memcmp(&before, &s, sizeof s) == 0);
          } else {
            setting = static_cast<uint8_t>(arg & 3u);
            ZEL_RdsSyncSetCorrection(&s, setting);
            ZEL_RdsSyncSetCorrection(&ref, setting);
          }
          continue;
        default:
          // Soft values (one signed byte a bit) when bit 5 is set.
          soft = (arg & 0x20u) != 0;
          n = ((arg & 0x1Fu) + 1u) * 16u;
          break;
      }
    }
    if (n > len - off) n = len - off;
    if (nbits == 0 || nbits > 8 * n)
      nbits =
          format == ZEL_RDS_BITS_PACKED ? static_cast<uint32_t>(8 * n) : static_cast<uint32_t>(n);
    if (soft) nbits = static_cast<uint32_t>(n);
    // An exact copy of the call's bytes, so that a read past them is caught.
    std::vector<uint8_t> buf(stream + off, stream + off + n);
    const std::size_t before = got.bytes.size();
    const uint32_t acquired = s.acquired;
    if (soft) {
      std::vector<int8_t> values(buf.size());
      std::memcpy(values.data(), buf.data(), buf.size());
      ZEL_RdsSyncSoft(&s, values.empty() ? nullptr : values.data(), nbits, collect, &got);
      for (uint32_t i = 0; i < nbits; ++i) ZEL_RdsSyncSoft(&ref, &values[i], 1, collect, &want);
    } else {
      ZEL_RdsSyncBits(&s, buf.empty() ? nullptr : buf.data(), nbits, format, collect, &got);
    }
    // A damaged field may move the cycle on (expect) as an acquisition does.
    check_cycle(got.bytes, before, got.bytes.size(), s.acquired != acquired || just_damaged);
    if (got.bytes.size() != before) just_damaged = false;
    // The reference: the same bits one at a time.
    // A call of no bits checks the record on entry too.
    if (nbits == 0) ZEL_RdsSyncBits(&ref, nullptr, 0, ZEL_RDS_BITS_UNPACKED, collect, &want);
    for (uint32_t i = 0; i < nbits && !soft; ++i) {
      const uint8_t bit = format == ZEL_RDS_BITS_PACKED
                              ? static_cast<uint8_t>((buf[i >> 3] >> (7 - (i & 7))) & 1u)
                              : static_cast<uint8_t>(buf[i] & 1u);
      ZEL_RdsSyncBits(&ref, &bit, 1, ZEL_RDS_BITS_UNPACKED, collect, &want);
    }
    bits += nbits;
    check_state(s, bits, got.bytes.size() / ZEL_RDS_RECORD_BYTES, damaged);
    // The records of this call, as the decoder takes them.
    std::vector<uint8_t> recs(got.bytes.begin() + static_cast<std::ptrdiff_t>(before),
                              got.bytes.end());
    if (!recs.empty())
      zel::fuzz::checked_decode(kApp, recs.data(), static_cast<uint16_t>(recs.size()));
    off += n;
  }
  ZF_CHECK(got.bytes == want.bytes);
  ZF_CHECK(std::memcmp(&s, &ref, sizeof s) == 0);
  return 0;
}
