// Block synchronisation: finds the 26-bit blocks in a bit stream, keeps
// their framing while in sync, corrects bursts and hands out the decoder's
// block records.
#include <cstring>

#include "bit_layer.h"

namespace zel_bits {
namespace {

// x^26 mod g(x): what a bit leaving the 26-bit window takes from the
// syndrome, so that the search updates the syndrome by one step per bit.
constexpr uint16_t power_of_x(unsigned n) {
  uint16_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = times_x(r);
  return r;
}
constexpr uint16_t kLeaving = power_of_x(ZEL_RDS_BLOCK_BITS);

// In sync a block is judged one bit after it ends, so that a block one bit
// early or late (a bit lost or inserted) is seen as well.
constexpr uint8_t kJudgeAt = ZEL_RDS_BLOCK_BITS + 1;

// A search entry (seen[phase]): block number in bits 31..4, chain length
// 1..3 in bits 3..2, place in the cycle in bits 1..0; 0 = none.
constexpr uint32_t seen_entry(uint32_t block_no, unsigned chain, unsigned place) {
  return (block_no << 4) | (chain << 2) | place;
}
constexpr uint32_t seen_block_no(uint32_t e) { return e >> 4; }
constexpr unsigned seen_chain(uint32_t e) { return (e >> 2) & 3u; }
constexpr unsigned seen_place(uint32_t e) { return e & 3u; }
constexpr uint32_t kBlockNoMask = 0x0FFFFFFFu;

constexpr uint32_t kLossHiBits = ZEL_RDS_SYNC_LOSS_WINDOW - 32;
static_assert(ZEL_RDS_SYNC_LOSS_WINDOW > 32 && ZEL_RDS_SYNC_LOSS_WINDOW <= 64, "window in two words");

struct Sink {
  zel_rds_block_cback cb;
  void *ctx;
};

uint8_t valid_correction(uint8_t c) { return c <= ZEL_RDS_CORRECT_5 ? c : ZEL_RDS_CORRECT_DEFAULT; }

void deliver(zel_rds_sync *s, uint8_t id, uint16_t info, uint8_t level, const Sink &out) {
  const uint8_t rec[ZEL_RDS_RECORD_BYTES] = {static_cast<uint8_t>(id | (level << ZEL_RDS_ERR_SHIFT)),
                                             static_cast<uint8_t>(info >> 8),
                                             static_cast<uint8_t>(info & 0xFFu)};
  ++s->blocks;
  ++s->by_level[level];
  out.cb(rec, out.ctx);
}

void start_search(zel_rds_sync *s) {
  s->state = ZEL_RDS_SYNC_SEARCHING;
  std::memset(s->seen, 0, sizeof s->seen);
  s->block_no = 0;
  s->phase = 0;
  s->syndrome = zel_rds_syndrome(s->reg & kBlockMask);
}

void lock(zel_rds_sync *s, unsigned place, uint8_t id, const Sink &out) {
  const uint16_t info = static_cast<uint16_t>(block_info(s->reg));
  s->state = ZEL_RDS_SYNC_LOCKED;
  s->phase = 0;
  s->expect = static_cast<uint8_t>((place + 1) & 3u);
  s->fail_lo = s->fail_hi = 0;
  s->failed = 0;
  if (place == 2) s->version_b = id == ZEL_RDS_BLK_CP;
  if (place == 1) s->version_b = block_b_version_b(info);
  ++s->acquired;
  deliver(s, id, info, 0, out);
}

// The search: a block without error found at the current bit.
void found(zel_rds_sync *s, unsigned place, uint8_t id, const Sink &out) {
  const uint32_t prev = s->seen[s->phase];
  const uint32_t gap = (s->block_no - seen_block_no(prev)) & kBlockNoMask;
  unsigned chain = 1;
  if (prev != 0 && gap >= 1 && gap <= ZEL_RDS_SYNC_MAX_GAP && ((seen_place(prev) + gap) & 3u) == place) {
    chain = seen_chain(prev) + 1;
  }
  if (chain >= ZEL_RDS_SYNC_CHAIN) {
    lock(s, place, id, out);
    return;
  }
  s->seen[s->phase] = seen_entry(s->block_no, chain, place);
}

inline void search_bit(zel_rds_sync *s, unsigned bit, const Sink &out) {
  s->reg = (s->reg << 1) | bit;
  const unsigned leaving = (s->reg >> ZEL_RDS_BLOCK_BITS) & 1u;
  const uint16_t syn = static_cast<uint16_t>(times_x(s->syndrome) ^ bit ^ (leaving != 0 ? kLeaving : 0u));
  s->syndrome = syn;
  if (++s->phase == ZEL_RDS_BLOCK_BITS) {
    s->phase = 0;
    s->block_no = (s->block_no + 1) & kBlockNoMask;
  }
  if (syn == ZEL_RDS_OFFSET_A) {
    found(s, 0, ZEL_RDS_BLK_A, out);
  } else if (syn == ZEL_RDS_OFFSET_B) {
    found(s, 1, ZEL_RDS_BLK_B, out);
  } else if (syn == ZEL_RDS_OFFSET_C) {
    found(s, 2, ZEL_RDS_BLK_C, out);
  } else if (syn == ZEL_RDS_OFFSET_CP) {
    found(s, 2, ZEL_RDS_BLK_CP, out);
  } else if (syn == ZEL_RDS_OFFSET_D) {
    found(s, 3, ZEL_RDS_BLK_D, out);
  }
}

// Records a judged block in the loss window; true when sync is lost.
bool note_failure(zel_rds_sync *s, bool failed) {
  const uint32_t leaving = (s->fail_hi >> (kLossHiBits - 1)) & 1u;
  s->fail_hi = ((s->fail_hi << 1) | (s->fail_lo >> 31)) & ((1u << kLossHiBits) - 1u);
  s->fail_lo = (s->fail_lo << 1) | (failed ? 1u : 0u);
  s->failed = static_cast<uint8_t>(s->failed + (failed ? 1u : 0u) - leaving);
  return s->failed > ZEL_RDS_SYNC_LOSS_FAILED;
}

// In sync: judges the expected block, which ended one bit ago.
void judge(zel_rds_sync *s, const Sink &out) {
  const unsigned place = s->expect;
  // The third place takes C or C'; the one block B announced is tried first.
  Place cand[2] = {kPlaces[place], kPlaces[place]};
  unsigned ncand = 1;
  if (place == 2) {
    cand[s->version_b ? 0 : 1] = kPlaceCp;
    ncand = 2;
  }
  const uint32_t windows[3] = {(s->reg >> 1) & kBlockMask,   // ended one bit ago: on time
                               (s->reg >> 2) & kBlockMask,   // a bit was lost
                               s->reg & kBlockMask};         // a bit was inserted
  static const uint8_t kPhaseAfter[3] = {1, 2, 0};
  uint8_t id = cand[0].id;
  uint16_t info = static_cast<uint16_t>(block_info(windows[0]));
  uint8_t level = 3;
  s->phase = kPhaseAfter[0];
  // An error-free block on time, or one bit early or late.
  for (unsigned w = 0; w < 3 && level != 0; ++w) {
    const uint16_t syn = zel_rds_syndrome(windows[w]);
    for (unsigned c = 0; c < ncand; ++c) {
      if (syn == cand[c].offset) {
        level = 0;
        id = cand[c].id;
        info = static_cast<uint16_t>(block_info(windows[w]));
        s->phase = kPhaseAfter[w];
        if (w != 0) ++s->slips;
        break;
      }
    }
  }
  // Otherwise the shortest burst that the setting corrects.
  for (unsigned c = 0; c < ncand && level != 0; ++c) {
    uint16_t fixed = 0;
    const uint8_t l = zel_rds_correct(windows[0], cand[c].offset, s->correction, &fixed);
    if (l < level) {
      level = l;
      id = cand[c].id;
      info = fixed;
    }
  }
  if (level < 3) {
    if (place == 1) s->version_b = block_b_version_b(info);
    if (place == 2) s->version_b = id == ZEL_RDS_BLK_CP;
  }
  s->expect = static_cast<uint8_t>((place + 1) & 3u);
  deliver(s, id, info, level, out);
  if (note_failure(s, level >= 2)) {
    ++s->lost;
    start_search(s);
  }
}

inline void step(zel_rds_sync *s, unsigned bit, const Sink &out) {
  if (s->state == ZEL_RDS_SYNC_SEARCHING) {
    search_bit(s, bit, out);
    return;
  }
  s->reg = (s->reg << 1) | bit;
  if (++s->phase == kJudgeAt) judge(s, out);
}

}  // namespace
}  // namespace zel_bits

using namespace zel_bits;

extern "C" {

ZEL_RDS_EXPORT void ZEL_RdsSyncInit(zel_rds_sync *s, uint8_t correction) {
  std::memset(s, 0, sizeof *s);
  s->correction = valid_correction(correction);
  start_search(s);
}

ZEL_RDS_EXPORT void ZEL_RdsSyncSetCorrection(zel_rds_sync *s, uint8_t correction) {
  s->correction = valid_correction(correction);
}

ZEL_RDS_EXPORT void ZEL_RdsSyncBits(zel_rds_sync *s, const uint8_t *data, uint32_t count,
                                    uint8_t format, zel_rds_block_cback cb, void *ctx) {
  const Sink out = {cb, ctx};
  if (format == ZEL_RDS_BITS_UNPACKED) {
    for (uint32_t i = 0; i < count; ++i) step(s, data[i] & 1u, out);
  } else if (format == ZEL_RDS_BITS_PACKED) {
    for (uint32_t i = 0; i < count; ++i) step(s, (data[i >> 3] >> (7u - (i & 7u))) & 1u, out);
  } else {
    return;
  }
  s->bits += count;
}

}  // extern "C"
