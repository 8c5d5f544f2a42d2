// AF: alternative frequency lists, two codes in block C of each 0A group.
#include <algorithm>

#include "confirm/checkers.h"

namespace zel::tool {
namespace confirm {
namespace {

// True when every entry of the list is in one passed for the same method
// and tuned frequency.
bool adds_nothing(const AfState &a, const uint32_t *entries, unsigned n) {
  for (unsigned p = 0; p < a.passed_count; ++p) {
    const AfState::Passed &old = a.passed[p];
    if (old.method != a.af.method || old.tuned_code != a.af.tuned_code) continue;
    bool all = true;
    for (unsigned i = 0; i < n && all; ++i)
      all = std::find(old.entries, old.entries + old.count, entries[i]) != old.entries + old.count;
    if (all) return true;
  }
  return false;
}

void remember(AfState &a, const uint32_t *entries, unsigned n) {
  AfState::Passed *slot = nullptr;
  for (unsigned p = 0; p < a.passed_count && slot == nullptr; ++p) {
    if (a.passed[p].method == a.af.method && a.passed[p].tuned_code == a.af.tuned_code)
      slot = &a.passed[p];
  }
  if (slot == nullptr) {
    slot = &a.passed[a.next_passed];
    a.next_passed = (a.next_passed + 1) % AfState::kPassed;
    if (a.passed_count < AfState::kPassed) ++a.passed_count;
  }
  slot->method = a.af.method;
  slot->tuned_code = a.af.tuned_code;
  slot->count = static_cast<uint8_t>(n);
  std::copy(entries, entries + n, slot->entries);
}

void pass_list(State &s, Emit &e) {
  // A block C with an undetected error adds a frequency the station does
  // not send: the list counts once the code of each of its FM frequencies
  // has come twice.
  const zel_rds_af_list &af = s.af.af;
  const unsigned n = af.count < ZEL_RDS_AF_MAX ? af.count : ZEL_RDS_AF_MAX;
  if (n == 0) return;
  // A list short of the count its station announced is still coming in.
  if (af.expected != ZEL_RDS_AF_NOT_ANNOUNCED && af.count < af.expected) return;
  uint32_t entries[ZEL_RDS_AF_MAX];
  for (unsigned i = 0; i < n; ++i) {
    if (af.band[i] == ZEL_RDS_BAND_FM) {
      // AF code = frequency in 100 kHz - 875 (87.5 MHz).
      const long code = af.freq[i] / 10 - static_cast<long>(ZEL_RDS_AF_FM_BASE);
      if (code < 1 || code > 255 || s.af.codes[code] < 2) return;
    }
    entries[i] = static_cast<uint32_t>(af.band[i]) << 16 | af.freq[i];
  }
  // The same frequencies in another order are the same list.
  std::sort(entries, entries + n);
  uint8_t key[1 + sizeof entries];
  static_assert(sizeof key <= sizeof s.af.last.bytes, "room for the list");
  std::memset(key, 0, sizeof key);
  key[0] = af.method;
  std::memcpy(key + 1, entries, n * sizeof entries[0]);
  if (adds_nothing(s.af, entries, n)) return;
  if (!s.af.last.changed(key, sizeof key)) return;
  remember(s.af, entries, n);
  e.pass(ZEL_RDS_EVT_AF, &af);
}

}  // namespace

void af_group(State &s, Emit &e, const Group &g) {
  // The library takes AF codes only from an error-free block C.
  if (g.level[2] != 0) return;
  const uint8_t codes[2] = {static_cast<uint8_t>(zel::fields::get_bits<8>(g.blk[2], 8)),
                            static_cast<uint8_t>(zel::fields::get_bits<8>(g.blk[2], 0))};
  for (uint8_t code : codes) {
    if (s.af.codes[code] < 255) ++s.af.codes[code];
  }
  if (s.af.has_af) pass_list(s, e);
}

void af_event(State &s, Emit &e, const void *payload) {
  std::memcpy(&s.af.af, payload, sizeof s.af.af);
  s.af.has_af = true;
  pass_list(s, e);
}

}  // namespace confirm
}  // namespace zel::tool
