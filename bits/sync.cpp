// Block synchronisation: finds the 26-bit blocks in a bit stream, keeps
// their framing while in sync, corrects bursts and hands out the decoder's
// block records.
#include <cstring>
#include <iterator>

#include "bit_layer.h"

namespace zel::bits {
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

// The five offset words, each with its place in the group cycle and its
// identity in a record; C and C' share place 2.
struct Offset {
  uint16_t offset;
  uint8_t place;
  uint8_t id;
};
constexpr Offset kOffsets[5] = {{ZEL_RDS_OFFSET_A, 0, ZEL_RDS_BLK_A},
                                {ZEL_RDS_OFFSET_B, 1, ZEL_RDS_BLK_B},
                                {ZEL_RDS_OFFSET_C, 2, ZEL_RDS_BLK_C},
                                {ZEL_RDS_OFFSET_CP, 2, ZEL_RDS_BLK_CP},
                                {ZEL_RDS_OFFSET_D, 3, ZEL_RDS_BLK_D}};

// A search entry (seen[phase]), the last block found at that bit phase:
// block number in bits 31..8, its offset word (index in kOffsets) in bits
// 7..5, that of the block before it in its chain in bits 4..2, chain length
// 1 or 2 in bits 1..0; 0 = none. seen_info[phase] holds their information
// words, the block's in bits 15..0, the one before it in bits 31..16, so
// that the whole chain is delivered on sync.
constexpr uint32_t seen_entry(uint32_t block_no, unsigned offset, unsigned before, unsigned chain) {
  return (block_no << 8) | (offset << 5) | (before << 2) | chain;
}
constexpr uint32_t seen_block_no(uint32_t e) { return e >> 8; }
constexpr unsigned seen_offset(uint32_t e) { return (e >> 5) & 7u; }
constexpr unsigned seen_before(uint32_t e) { return (e >> 2) & 7u; }
constexpr unsigned seen_chain(uint32_t e) { return e & 3u; }
constexpr uint32_t kBlockNoMask = 0x00FFFFFFu;
static_assert(ZEL_RDS_SYNC_CHAIN == 3, "a search entry holds the two blocks before the third");

constexpr uint32_t kLossHiBits = ZEL_RDS_SYNC_LOSS_WINDOW - 32;
static_assert(ZEL_RDS_SYNC_LOSS_WINDOW > 32 && ZEL_RDS_SYNC_LOSS_WINDOW <= 64, "window in two words");

struct Sink {
  zel_rds_block_cback on_block;
  void *ctx;
};

uint8_t valid_correction(uint8_t c) { return c <= ZEL_RDS_CORRECT_5 ? c : ZEL_RDS_CORRECT_DEFAULT; }

void deliver(zel_rds_sync *s, uint8_t id, uint16_t info, uint8_t level, const Sink &out) {
  const uint8_t rec[ZEL_RDS_RECORD_BYTES] = {zel_rds_rec_status(id, level),
                                             static_cast<uint8_t>(info >> 8),
                                             static_cast<uint8_t>(info & 0xFFu)};
  ++s->blocks;
  ++s->by_level[level];
  out.on_block(rec, out.ctx);
}

void start_search(zel_rds_sync *s) {
  s->state = ZEL_RDS_SYNC_SEARCHING;
  std::memset(s->seen, 0, sizeof s->seen);
  std::memset(s->seen_info, 0, sizeof s->seen_info);
  s->block_no = 0;
  s->phase = 0;
  s->syndrome = zel_rds_syndrome(s->reg & kBlockMask);
}

// Sync on the third block of a chain: the two before it were found without
// error as well, so they are delivered first, in stream order.
void lock(zel_rds_sync *s, unsigned k, const Sink &out) {
  const uint32_t prev = s->seen[s->phase];
  const uint32_t prev_info = s->seen_info[s->phase];
  const uint16_t info = static_cast<uint16_t>(block_info(s->reg));
  const Offset &o = kOffsets[k];
  s->state = ZEL_RDS_SYNC_LOCKED;
  s->phase = 0;
  s->expect = static_cast<uint8_t>((o.place + 1) & 3u);
  s->fail_lo = s->fail_hi = 0;
  s->failed = 0;
  s->last_failed = 0;
  s->version_b = o.place == 2 ? o.id == ZEL_RDS_BLK_CP : o.place == 1 && block_b_version_b(info);
  ++s->acquired;
  deliver(s, kOffsets[seen_before(prev)].id, static_cast<uint16_t>(prev_info >> 16), 0, out);
  deliver(s, kOffsets[seen_offset(prev)].id, static_cast<uint16_t>(prev_info & 0xFFFFu), 0, out);
  deliver(s, o.id, info, 0, out);
}

// A search entry as the search writes them: both offset words in kOffsets
// (a damaged record's entry counts as none).
constexpr bool entry_ok(uint32_t e) {
  return seen_offset(e) < std::size(kOffsets) && seen_before(e) < std::size(kOffsets);
}

// The search: a block without error found at the current bit, its offset
// word kOffsets[k].
void found(zel_rds_sync *s, unsigned k, const Sink &out) {
  const uint32_t prev = s->seen[s->phase];
  const uint32_t gap = (s->block_no - seen_block_no(prev)) & kBlockNoMask;
  const uint16_t info = static_cast<uint16_t>(block_info(s->reg));
  if (prev != 0 && entry_ok(prev) && gap >= 1 && gap <= ZEL_RDS_SYNC_MAX_GAP &&
      ((kOffsets[seen_offset(prev)].place + gap) & 3u) == kOffsets[k].place) {
    if (seen_chain(prev) + 1 >= ZEL_RDS_SYNC_CHAIN) {
      lock(s, k, out);
      return;
    }
    s->seen[s->phase] = seen_entry(s->block_no, k, seen_offset(prev), seen_chain(prev) + 1);
    s->seen_info[s->phase] = (s->seen_info[s->phase] << 16) | info;
    return;
  }
  s->seen[s->phase] = seen_entry(s->block_no, k, 0, 1);
  s->seen_info[s->phase] = info;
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
  for (unsigned k = 0; k < std::size(kOffsets); ++k) {
    if (syn == kOffsets[k].offset) {
      found(s, k, out);
      return;
    }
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

// The candidate (0 or 1) whose offset word a window fits without error, or -1.
int exact_fit(uint32_t window, const Place *cand, unsigned ncand) {
  const uint16_t syn = zel_rds_syndrome(window);
  for (unsigned c = 0; c < ncand; ++c) {
    if (syn == cand[c].offset) return static_cast<int>(c);
  }
  return -1;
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
  enum { kOnTime, kEarly, kLate };
  const uint32_t windows[3] = {(s->reg >> 1) & kBlockMask,  // ended one bit ago: on time
                               (s->reg >> 2) & kBlockMask,  // a bit was lost
                               s->reg & kBlockMask};        // a bit was inserted
  static const uint8_t kPhaseAfter[3] = {1, 2, 0};
  unsigned used = kOnTime;
  int c = exact_fit(windows[kOnTime], cand, ncand);
  uint8_t level = 0;
  uint16_t info = 0;
  if (c < 0) {
    // A slip shows as an error-free block one bit early or late after the
    // block that held the lost or inserted bit, which failed. Data that
    // repeats itself can fit a window off by one by chance, so a slip is
    // taken only after a failed block, and not when both windows fit. The
    // framing follows the slip, but the block is delivered with level 3: on
    // a noisy signal one damaged block in about 500 fits a window one bit
    // off by chance, and its data would pass for error-free.
    const int early = s->last_failed != 0 ? exact_fit(windows[kEarly], cand, ncand) : -1;
    const int late = s->last_failed != 0 ? exact_fit(windows[kLate], cand, ncand) : -1;
    level = 3;
    c = 0;
    if ((early < 0) != (late < 0)) {
      used = early >= 0 ? kEarly : kLate;
      c = early >= 0 ? early : late;
      ++s->slips;
    } else if (early < 0) {
      // Neither: the shortest burst that the setting corrects.
      for (unsigned k = 0; k < ncand; ++k) {
        uint16_t fixed = 0;
        const uint8_t l = zel_rds_correct(windows[kOnTime], cand[k].offset, s->correction, &fixed);
        if (l < level) {
          level = l;
          c = static_cast<int>(k);
          info = fixed;
        }
      }
    }
  }
  if (level == 0 || level == 3) info = static_cast<uint16_t>(block_info(windows[used]));
  const uint8_t id = cand[c].id;
  s->phase = kPhaseAfter[used];
  if (level < 3) {
    if (place == 1) s->version_b = block_b_version_b(info);
    if (place == 2) s->version_b = id == ZEL_RDS_BLK_CP;
  }
  s->expect = static_cast<uint8_t>((place + 1) & 3u);
  s->last_failed = level != 0;
  deliver(s, id, info, level, out);
  if (note_failure(s, level >= 2)) {
    ++s->lost;
    start_search(s);
  }
}

// A record that no call leaves behind (a host's copy damaged, or made up)
// would index the tables with its fields: such a record starts the search
// afresh, counters kept. A few compares per call, each field only in the
// state that uses it, so that no bit takes a valid record to an invalid
// one (the records then do not depend on where calls are cut). The search
// entries are checked where one is read (entry_ok), which is rare, rather
// than all 26 on every call, which cost 4 % of the search's time.
bool consistent(const zel_rds_sync *s) {
  if (s->correction > ZEL_RDS_CORRECT_5) return false;
  if (s->state == ZEL_RDS_SYNC_LOCKED) {
    return s->expect <= 3 && s->phase < kJudgeAt && s->failed <= ZEL_RDS_SYNC_LOSS_FAILED &&
           (s->fail_hi >> kLossHiBits) == 0;
  }
  return s->state == ZEL_RDS_SYNC_SEARCHING && s->phase < ZEL_RDS_BLOCK_BITS && s->syndrome <= kCheckMask;
}

void check_on_entry(zel_rds_sync *s) {
  if (consistent(s)) return;
  s->correction = valid_correction(s->correction);
  s->fail_lo = s->fail_hi = 0;
  s->failed = 0;
  start_search(s);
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
}  // namespace zel::bits

using namespace zel::bits;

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
                                    uint8_t format, zel_rds_block_cback on_block, void *ctx) {
  const Sink out = {on_block, ctx};
  if (format != ZEL_RDS_BITS_UNPACKED && format != ZEL_RDS_BITS_PACKED) return;
  check_on_entry(s);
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
