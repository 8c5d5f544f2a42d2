// Measures the error rates of the bit layer that its header states: how
// often random bits give a false sync, how long sync holds once the signal
// is gone, how often a setting takes a random or a damaged block for a good
// one, and how a stream at a high bit error rate keeps its sync.
//
// Usage: zelrds_bits_rates [RANDOM_MBITS]   (default 1000: a billion bits)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "zel_rds_bits.h"

namespace {

constexpr uint8_t kSettings[3] = {ZEL_RDS_CORRECT_NONE, ZEL_RDS_CORRECT_2, ZEL_RDS_CORRECT_5};
const char *const kSettingNames[3] = {"none", "2 bits", "5 bits"};

struct Count {
  uint64_t records = 0;
  uint64_t wrong = 0;  // delivered with level < 3 but not as sent
  const std::vector<uint16_t> *sent = nullptr;
  uint64_t next = 0;
};
void count(const uint8_t *, void *ctx) { ++static_cast<Count *>(ctx)->records; }

// Random 64-bit words to bits, one a byte.
void random_bits(std::mt19937_64 &rng, std::vector<uint8_t> &out) {
  for (std::size_t i = 0; i < out.size(); i += 64) {
    uint64_t w = rng();
    for (std::size_t k = 0; k < 64 && i + k < out.size(); ++k, w >>= 1) out[i + k] = w & 1u;
  }
}

void false_sync(uint64_t mbits) {
  std::mt19937_64 rng(1);
  std::vector<uint8_t> bits(1u << 20);
  zel_rds_sync s;
  ZEL_RdsSyncInit(&s, ZEL_RDS_CORRECT_DEFAULT);
  Count c;
  uint64_t total = 0;
  while (total < mbits * 1000000u) {
    random_bits(rng, bits);
    ZEL_RdsSyncBits(&s, bits.data(), static_cast<uint32_t>(bits.size()), ZEL_RDS_BITS_UNPACKED, count, &c);
    total += bits.size();
  }
  std::printf("false sync: %u acquisitions in %.3g random bits: one per %.3g bits (%.1f hours at 1187.5 bit/s)\n",
              s.acquired, static_cast<double>(total),
              s.acquired ? static_cast<double>(total) / s.acquired : 0.0,
              s.acquired ? static_cast<double>(total) / s.acquired / 1187.5 / 3600 : 0.0);
  std::printf("  in sync on random bits: %u losses, %.1f blocks delivered per acquisition\n", s.lost,
              s.acquired ? static_cast<double>(s.blocks) / s.acquired : 0.0);
}

// One group's bits (fixed content, PI 0xD311), repeated.
std::vector<uint8_t> clean_bits(std::size_t groups, std::vector<uint16_t> *blocks) {
  std::vector<uint8_t> bits;
  for (std::size_t g = 0; g < groups; ++g) {
    const uint16_t blk[4] = {0xD311, static_cast<uint16_t>(0x0408 | (g & 3)), static_cast<uint16_t>(0xE000 + g),
                             static_cast<uint16_t>(0x4241 ^ (g * 0x9E37))};
    uint8_t in[8], out[ZEL_RDS_GROUP_PACKED_BYTES];
    for (int i = 0; i < 4; ++i) {
      in[2 * i] = static_cast<uint8_t>(blk[i] >> 8);
      in[2 * i + 1] = static_cast<uint8_t>(blk[i]);
      if (blocks) blocks->push_back(blk[i]);
    }
    ZEL_RdsGroupToBits(in, out);
    for (unsigned b = 0; b < ZEL_RDS_GROUP_BITS; ++b) bits.push_back((out[b / 8] >> (7 - b % 8)) & 1u);
  }
  return bits;
}

// After sync on a clean stream the signal goes: blocks of noise until sync
// is lost.
void loss_after_fade() {
  std::mt19937_64 rng(2);
  const std::vector<uint8_t> lead = clean_bits(8, nullptr);
  std::vector<uint8_t> noise(26);
  for (int set = 0; set < 3; ++set) {
    uint64_t sum = 0, min = ~0ull, max = 0;
    const int trials = 2000;
    for (int t = 0; t < trials; ++t) {
      zel_rds_sync s;
      ZEL_RdsSyncInit(&s, kSettings[set]);
      Count c;
      ZEL_RdsSyncBits(&s, lead.data(), static_cast<uint32_t>(lead.size()), ZEL_RDS_BITS_UNPACKED, count, &c);
      uint64_t blocks = 0;
      while (s.lost == 0 && blocks < 100000) {
        random_bits(rng, noise);
        ZEL_RdsSyncBits(&s, noise.data(), 26, ZEL_RDS_BITS_UNPACKED, count, &c);
        ++blocks;
      }
      sum += blocks;
      min = blocks < min ? blocks : min;
      max = blocks > max ? blocks : max;
    }
    std::printf("loss of sync in noise, correction %s: after %.1f blocks on average (%llu to %llu)\n",
                kSettingNames[set], static_cast<double>(sum) / trials, static_cast<unsigned long long>(min),
                static_cast<unsigned long long>(max));
  }
}

// Random blocks: the share each setting delivers as received or corrected.
void random_blocks() {
  std::mt19937 rng(3);
  const uint32_t n = 10000000;
  for (int set = 0; set < 3; ++set) {
    uint32_t accepted = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t info = 0;
      accepted += ZEL_RdsCorrect(rng() & 0x3FFFFFFu, ZEL_RDS_OFFSET_B, kSettings[set], &info) < 3;
    }
    std::printf("random blocks taken as good, correction %s: %.4f %%\n", kSettingNames[set],
                100.0 * accepted / n);
  }
}

// Blocks sent and received at a bit error rate: of the blocks delivered as
// good (level 0 to 2), the share that are not what was sent; and how sync
// holds.
struct Checked {
  const std::vector<uint16_t> *sent;
  uint64_t at_bit = 0;  // the bit being fed
  uint64_t good = 0, wrong = 0, uncorrectable = 0;
  std::vector<uint8_t> call;  // the records of the call
};
void collect(const uint8_t *rec, void *ctx) {
  auto &call = static_cast<Checked *>(ctx)->call;
  call.insert(call.end(), rec, rec + ZEL_RDS_RECORD_BYTES);
}
unsigned place(const uint8_t *rec) { return (rec[0] >> 4) == 4 ? 2u : rec[0] >> 4; }
// The records of one bit's call: in sync one block, judged a bit after its
// end, give or take a slip; on sync the chain of three, the last ending at
// this bit, the two before it as many places earlier as their identities say.
void check_call(Checked &c) {
  const std::size_t n = c.call.size() / ZEL_RDS_RECORD_BYTES;
  uint64_t index = (c.at_bit + 13 - 26 + (n > 1 ? 1 : 0)) / 26;
  for (std::size_t i = n; i-- > 0;) {
    const uint8_t *rec = &c.call[i * ZEL_RDS_RECORD_BYTES];
    const uint16_t info = static_cast<uint16_t>((rec[1] << 8) | rec[2]);
    if (((rec[0] >> 2) & 3u) == 3) {
      ++c.uncorrectable;
    } else {
      ++c.good;
      if (index < c.sent->size() && info != (*c.sent)[index]) ++c.wrong;
    }
    if (i > 0) index -= (place(rec) - place(rec - ZEL_RDS_RECORD_BYTES)) & 3u;
  }
  c.call.clear();
}

void damaged_blocks() {
  std::vector<uint16_t> sent;
  const std::vector<uint8_t> clean = clean_bits(200000, &sent);
  for (double ber : {1e-3, 1e-2, 3e-2, 5e-2}) {
    std::mt19937_64 rng(4);
    std::bernoulli_distribution flip(ber);
    std::vector<uint8_t> bits = clean;
    for (uint8_t &b : bits) b = static_cast<uint8_t>(b ^ (flip(rng) ? 1u : 0u));
    for (int set = 0; set < 3; ++set) {
      zel_rds_sync s;
      ZEL_RdsSyncInit(&s, kSettings[set]);
      Checked c;
      c.sent = &sent;
      for (c.at_bit = 0; c.at_bit < bits.size(); ++c.at_bit) {
        ZEL_RdsSyncBits(&s, bits.data() + c.at_bit, 1, ZEL_RDS_BITS_UNPACKED, collect, &c);
        check_call(c);
      }
      std::printf("BER %.0e, correction %s: %.2f %% of blocks good, %.4f %% of good blocks wrong; "
                  "levels 0/1/2/3 %u/%u/%u/%u, slips %u, losses %u\n",
                  ber, kSettingNames[set], 100.0 * c.good / (c.good + c.uncorrectable),
                  100.0 * c.wrong / c.good,
                  s.by_level[0], s.by_level[1], s.by_level[2], s.by_level[3], s.slips, s.lost);
    }
  }
}

// Time to sync: a clean stream entered at every bit of a group, at bit
// error rates, and the bits until the first record.
struct First {
  uint64_t at_bit = 0;
  uint64_t first = 0;
};
void note_first(const uint8_t *, void *ctx) {
  auto *f = static_cast<First *>(ctx);
  if (f->first == 0) f->first = f->at_bit + 1;
}
void time_to_sync() {
  const std::vector<uint8_t> clean = clean_bits(200, nullptr);
  for (double ber : {0.0, 1e-2, 3e-2}) {
    std::mt19937_64 rng(5);
    std::bernoulli_distribution flip(ber);
    uint64_t sum = 0, max = 0;
    unsigned trials = 0;
    for (unsigned start = 0; start < 104 * 8; ++start, ++trials) {
      std::vector<uint8_t> bits(clean.begin() + start, clean.end());
      for (uint8_t &b : bits) b = static_cast<uint8_t>(b ^ (flip(rng) ? 1u : 0u));
      zel_rds_sync s;
      ZEL_RdsSyncInit(&s, ZEL_RDS_CORRECT_DEFAULT);
      First f;
      for (f.at_bit = 0; f.at_bit < bits.size() && f.first == 0; ++f.at_bit) {
        ZEL_RdsSyncBits(&s, bits.data() + f.at_bit, 1, ZEL_RDS_BITS_UNPACKED, note_first, &f);
      }
      sum += f.first;
      max = f.first > max ? f.first : max;
    }
    std::printf("time to sync, BER %.0e: first record after %.1f bits on average (%.1f blocks), at most %llu\n", ber,
                static_cast<double>(sum) / trials, static_cast<double>(sum) / trials / 26,
                static_cast<unsigned long long>(max));
  }
}

}  // namespace

int main(int argc, char **argv) {
  const uint64_t mbits = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
  random_blocks();
  damaged_blocks();
  loss_after_fade();
  time_to_sync();
  false_sync(mbits);
  return 0;
}
