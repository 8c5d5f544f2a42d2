// Bit-layer fixture: groups to transmitted bits, damage on the air (bit
// errors, slips, noise), and a synchroniser run that notes where each block
// record came out.
#ifndef ZELRDS_TESTS_BITS_FIXTURE_H
#define ZELRDS_TESTS_BITS_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "zel_rds_bits.h"

namespace zel::test {

using Bits = std::vector<uint8_t>;  // one bit a byte

// Damages block `blk` (counted from the start of the bits) so that no
// setting corrects it: its six lowest checkword bits inverted.
inline void damage_block(Bits &bits, std::size_t blk) {
  for (std::size_t b = 20; b < ZEL_RDS_BLOCK_BITS; ++b) bits[ZEL_RDS_BLOCK_BITS * blk + b] ^= 1u;
}

// One group of four blocks to its 104 bits; a block not received is sent
// damaged.
inline void append_group_bits(Bits &bits, const uint16_t blk[4], const bool present[4] = nullptr) {
  uint8_t in[8];
  for (int i = 0; i < 4; ++i) {
    in[2 * i] = static_cast<uint8_t>(blk[i] >> 8);
    in[2 * i + 1] = static_cast<uint8_t>(blk[i] & 0xFF);
  }
  uint8_t out[ZEL_RDS_GROUP_PACKED_BYTES];
  ZEL_RdsGroupToBits(in, out);
  const std::size_t first_block = bits.size() / ZEL_RDS_BLOCK_BITS;
  for (unsigned b = 0; b < ZEL_RDS_GROUP_BITS; ++b)
    bits.push_back((out[b / 8] >> (7 - b % 8)) & 1u);
  for (std::size_t i = 0; i < 4 && present != nullptr; ++i) {
    if (!present[i]) damage_block(bits, first_block + i);
  }
}

// Encoder output (8 bytes a group) to bits.
inline Bits groups_to_bits(const std::vector<uint8_t> &groups) {
  Bits bits;
  for (std::size_t g = 0; g + 8 <= groups.size(); g += 8) {
    uint16_t blk[4];
    for (int i = 0; i < 4; ++i)
      blk[i] = static_cast<uint16_t>((groups[g + 2 * i] << 8) | groups[g + 2 * i + 1]);
    append_group_bits(bits, blk);
  }
  return bits;
}

// Damage on the air.
inline void flip_random(Bits &bits, double ber, uint32_t seed) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution flip(ber);
  for (uint8_t &b : bits) b = static_cast<uint8_t>(b ^ (flip(rng) ? 1u : 0u));
}
inline void noise(Bits &bits, std::size_t from, std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  for (std::size_t i = from; i < from + n && i < bits.size(); ++i) bits[i] = rng() & 1u;
}
inline Bits random_bits(std::size_t n, uint32_t seed) {
  Bits b(n);
  noise(b, 0, n, seed);
  return b;
}

// One block record out of the synchroniser, with the index of the last bit
// of the call that delivered it (the bit itself when fed one bit a call),
// and, when fed one bit a call, the last bit of the block itself.
struct SyncRecord {
  uint8_t status;
  uint16_t info;
  std::size_t at_bit;
  std::size_t end_bit;
  uint8_t id() const { return status >> 4; }
  uint8_t level() const { return (status >> 2) & 3u; }
  unsigned place() const { return id() == Cp ? 2u : id(); }
  // The block's index in the stream, give or take a slip of a bit.
  std::size_t block() const { return (end_bit + 14) / ZEL_RDS_BLOCK_BITS - 1; }
  bool operator==(const SyncRecord &o) const { return status == o.status && info == o.info; }
};

class SyncRun {
 public:
  explicit SyncRun(uint8_t correction = ZEL_RDS_CORRECT_DEFAULT) {
    ZEL_RdsSyncInit(&sync, correction);
  }

  // Feeds bits in calls of `chunk` bits (0: one call), unpacked or packed.
  SyncRun &feed(const Bits &bits, std::size_t chunk = 1, bool packed = false) {
    if (chunk == 0) chunk = bits.size() == 0 ? 1 : bits.size();
    for (std::size_t off = 0; off < bits.size(); off += chunk) {
      const std::size_t n = bits.size() - off < chunk ? bits.size() - off : chunk;
      feed_some(bits.data() + off, n, packed);
    }
    return *this;
  }
  // Feeds with cuts after a random number of bits, up to max_cut.
  SyncRun &feed_cut(const Bits &bits, uint32_t seed, std::size_t max_cut, bool packed = false) {
    std::mt19937 rng(seed);
    for (std::size_t off = 0; off < bits.size();) {
      std::size_t n = rng() % (max_cut + 1);
      if (n > bits.size() - off) n = bits.size() - off;
      feed_some(bits.data() + off, n, packed);
      off += n;
    }
    return *this;
  }

  // The records as the decoder takes them, from the first of block A on.
  std::vector<uint8_t> decoder_input() const {
    std::vector<uint8_t> out;
    bool started = false;
    for (const SyncRecord &r : records) {
      started = started || r.id() == 0;
      if (!started) continue;
      out.push_back(r.status);
      out.push_back(static_cast<uint8_t>(r.info >> 8));
      out.push_back(static_cast<uint8_t>(r.info & 0xFF));
    }
    return out;
  }
  // The group (of 104 bits) whose block A was the first delivered, for a
  // stream whose first `skipped` bits were not fed.
  std::size_t first_group(std::size_t skipped = 0) const {
    for (const SyncRecord &r : records) {
      if (r.id() == 0) return (r.end_bit + skipped) / ZEL_RDS_GROUP_BITS;
    }
    return SIZE_MAX;
  }

  zel_rds_sync sync{};
  std::vector<SyncRecord> records;

 private:
  static void cback(const uint8_t *rec, void *ctx) {
    auto *self = static_cast<SyncRun *>(ctx);
    // In sync a block is judged one bit after its end.
    self->records.push_back(
        {rec[0], static_cast<uint16_t>((rec[1] << 8) | rec[2]), self->at_bit_, self->at_bit_ - 1});
  }
  // On sync the chain comes out at once: its third block ends at this bit,
  // the two before it as many places earlier as their identities say.
  void place_chain(std::size_t before, uint32_t acquired) {
    if (sync.acquired == acquired || records.size() - before < ZEL_RDS_SYNC_CHAIN) return;
    SyncRecord *chain = &records[records.size() - ZEL_RDS_SYNC_CHAIN];
    chain[2].end_bit = at_bit_;
    for (int i = 1; i >= 0; --i) {
      const unsigned places = (chain[i + 1].place() - chain[i].place()) & 3u;
      chain[i].end_bit = chain[i + 1].end_bit - ZEL_RDS_BLOCK_BITS * places;
    }
  }
  void feed_some(const uint8_t *bits, std::size_t n, bool packed) {
    const std::size_t before = records.size();
    const uint32_t acquired = sync.acquired;
    if (!packed) {
      at_bit_ = fed_ + n - 1;
      ZEL_RdsSyncBits(&sync, bits, static_cast<uint32_t>(n), ZEL_RDS_BITS_UNPACKED, cback, this);
    } else {
      std::vector<uint8_t> bytes((n + 7) / 8, 0);
      for (std::size_t i = 0; i < n; ++i)
        bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (bits[i] << (7 - i % 8)));
      at_bit_ = fed_ + n - 1;
      ZEL_RdsSyncBits(&sync, bytes.data(), static_cast<uint32_t>(n), ZEL_RDS_BITS_PACKED, cback,
                      this);
    }
    place_chain(before, acquired);
    fed_ += n;
  }
  std::size_t fed_ = 0;
  std::size_t at_bit_ = 0;
};

}  // namespace zel::test

#endif  // ZELRDS_TESTS_BITS_FIXTURE_H
