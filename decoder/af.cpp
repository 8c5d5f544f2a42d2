// Alternative frequencies (group 0A, block C): the AF method is deduced from
// successive code pairs, the list is built by that method's rules
// (IEC 62106, AF methods A and B) and reported once complete, or once its
// count pair has come round again without completing it.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "fields.h"
#include "decoder.h"

namespace {

// AF codes, IEC 62106 Table 10 ("AF code tables").
constexpr uint8_t kCodeNoAf = ZEL_RDS_AF_NO_AF;
constexpr uint8_t kCodeCountBase = ZEL_RDS_AF_COUNT_BASE;
constexpr uint8_t kCodeCountMin = kCodeCountBase + 1;  // 225..249: 1..25 frequencies follow
constexpr uint8_t kCodeCountMax = kCodeCountBase + ZEL_RDS_AF_MAX;
constexpr uint8_t kCodeLfMf = ZEL_RDS_AF_LFMF;
constexpr uint8_t kCodeFmMax = ZEL_RDS_AF_FM_MAX;
constexpr uint8_t kCodeUnassignedMax = kCodeNoAf - 1;  // 205 filler, 206..223 unassigned

constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodA = ZEL_RDS_AF_METHOD_A;
constexpr uint8_t kMethodB = ZEL_RDS_AF_METHOD_B;

constexpr uint16_t kNotAnnounced = ZEL_RDS_AF_NOT_ANNOUNCED;

// FM: 87.5 MHz + code × 100 kHz, in 10 kHz units.
constexpr unsigned kFmOffset = ZEL_RDS_AF_FM_BASE;
constexpr unsigned kFmScale = 10;
constexpr uint8_t kLfCodeMax = ZEL_RDS_AF_LF_MAX;
constexpr unsigned kLfBase_kHz = ZEL_RDS_AF_LF_BASE_KHZ;
constexpr unsigned kMfBase_kHz = ZEL_RDS_AF_MF_BASE_KHZ;
constexpr unsigned kLfMfStep_kHz = ZEL_RDS_AF_LFMF_STEP_KHZ;
constexpr uint8_t kBandFm = ZEL_RDS_BAND_FM;
constexpr uint8_t kBandLf = ZEL_RDS_BAND_LF;
constexpr uint8_t kBandMf = ZEL_RDS_BAND_MF;

// Emptying a list clears num_af, band and freq: the fields before method.
constexpr std::size_t kListEntriesBytes = offsetof(zel_rds_af_list, method);
static_assert(kListEntriesBytes == 78, "the entries of a list fill its first 78 bytes");

// A sample opened by a count of 4 or more must show the code sent with the
// count in both following pairs before it is taken for method B.
constexpr unsigned kShortListMax = 3;
// The sixth disagreeing verdict in a row switches the method.
constexpr uint8_t kMismatchLimit = 4;

bool is_count(uint8_t code) { return code >= kCodeCountMin && code <= kCodeCountMax; }

// Codes 224..250 stand for no frequency: in a place where a frequency is
// offered they are never listed (they would read as 109.9..112.5 MHz).
bool not_a_frequency(uint8_t code) { return code >= kCodeNoAf && code <= kCodeLfMf; }

// Entries held, bounded by the capacity whatever a host wrote into count.
unsigned held(const zel_rds_af_list *list) {
  return list->count < ZEL_RDS_AF_MAX ? list->count : ZEL_RDS_AF_MAX;
}

bool holds(const zel_rds_af_list *list, uint16_t freq) {
  const uint16_t *const end = list->freq + held(list);
  return std::find(list->freq, end, freq) != end;
}

void empty(zel_rds_af_list *list) { std::memset(list, 0, kListEntriesBytes); }

void store_last(zel_rds_af_list *list, uint16_t freq, uint8_t band) {
  list->freq[list->count] = freq;
  list->band[list->count] = band;
  ++list->count;
}

// Method A, first code: a frequency new to the list. Once a list has been
// reported a new frequency means the station has moved on to another list.
void add_first_a(zel_rds_af_list *list, uint8_t code) {
  uint8_t band = 0;
  const uint16_t freq = zel_rds_af_code_to_freq(code, list->lfmf_next, &band);
  if (holds(list, freq) || list->count >= ZEL_RDS_AF_MAX) return;
  if (list->reported == 1) {
    empty(list);
    list->expected = kNotAnnounced;
    list->num_af = kNotAnnounced;
    list->count = 0;
    list->reported = 0;
  }
  store_last(list, freq, band);
}

void restart_announced(zel_rds_af_list *list, uint8_t n) {
  empty(list);
  list->count = 0;
  list->reported = 0;
  list->expected = n;
  list->num_af = n;
}

// Method A, a count code in first place: announces or confirms a list of n.
void count_pair_a(zel_rds_af_list *list, uint8_t n, uint8_t code2) {
  if (list->expected != kNotAnnounced && list->expected != n) {
    restart_announced(list, n);
  } else if (n == 1 && !holds(list, static_cast<uint16_t>((code2 + kFmOffset) * kFmScale))) {
    // A list of one is renewed whenever its one frequency changes.
    restart_announced(list, n);
  } else if (list->expected == kNotAnnounced) {
    list->expected = n;
    list->num_af = n;
  } else if (list->reported == 0) {
    // The list came round again without completing: report it as it stands.
    list->report_due = 1;
    list->num_af = list->count;
  }
}

// A code offered as a frequency (second code of a method-A pair, the
// alternative of an ascending method-B pair): 224..249 are not frequencies
// and are skipped; 250 marks the next code as LF/MF.
void add_offered(zel_rds_af_list *list, uint8_t code) {
  if (code == kCodeLfMf) {
    list->lfmf_next = 1;
    return;
  }
  if (not_a_frequency(code)) return;
  zel_rds_af_add_freq(list, code, list->lfmf_next);
  list->lfmf_next = 0;
}

// The first verdict is taken at once; after that the method changes only
// on the sixth disagreeing verdict in a row, and an agreeing one clears the
// count of disagreements.
void take_verdict(zel_rds_af_list *list, uint8_t verdict) {
  if (verdict == list->method || list->method == kMethodNone || list->mismatch > kMismatchLimit) {
    list->method = verdict;
    list->mismatch = 0;
  } else {
    ++list->mismatch;
  }
}

}  // namespace

extern "C" {

void zel_rds_reset_af(zel_rds_ctrl *cb) {
  cb->af = zel_rds_af_list{};
  cb->af.expected = kNotAnnounced;
}

// Indexed by method: none, A, B.
const zel_rds_af_action zel_rds_decode_af_act[3] = {nullptr, zel_rds_decode_af_a,
                                                    zel_rds_decode_af_b};
static_assert(std::size(zel_rds_decode_af_act) == kMethodB + 1, "one action per AF method");

uint8_t zel_rds_af_code_invalid(uint8_t code) {
  return code == 0 || (code > kCodeFmMax && code <= kCodeUnassignedMax) || code > kCodeLfMf;
}

uint16_t zel_rds_af_code_to_freq(uint8_t code, uint8_t lfmf, uint8_t *band) {
  unsigned freq;
  uint8_t b;
  if (lfmf == 0) {
    freq = (code + kFmOffset) * kFmScale;
    b = kBandFm;
  } else if (code <= kLfCodeMax) {
    // Signed: code 0 (invalid, never listed) must not wrap.
    freq = static_cast<unsigned>(static_cast<int>(kLfMfStep_kHz) * (code - 1) +
                                 static_cast<int>(kLfBase_kHz));
    b = kBandLf;
  } else {
    freq = kLfMfStep_kHz * (code - (kLfCodeMax + 1u)) + kMfBase_kHz;
    b = kBandMf;
  }
  if (band != nullptr) *band = b;
  return static_cast<uint16_t>(freq);
}

void zel_rds_af_add_freq(zel_rds_af_list *list, uint8_t code, uint8_t lfmf) {
  uint8_t band = 0;
  const uint16_t freq = zel_rds_af_code_to_freq(code, lfmf, &band);
  if (holds(list, freq) || list->count >= ZEL_RDS_AF_MAX) return;
  if (code != list->tuned_code) {
    store_last(list, freq, band);
    return;
  }
  // The tuned frequency heads the list.
  for (unsigned i = list->count; i > 0; --i) {
    list->freq[i] = list->freq[i - 1];
    list->band[i] = list->band[i - 1];
  }
  list->freq[0] = freq;
  list->band[0] = band;
  ++list->count;
}

uint8_t zel_rds_proc_sample(zel_rds_af_list *list, uint8_t code1, uint8_t code2) {
  const uint8_t s0 = list->sample[0];
  const uint8_t s1 = list->sample[1];
  const uint8_t s2 = list->sample[2];
  const uint8_t s3 = list->sample[3];
  const uint8_t a = code1;
  const uint8_t b = code2;
  bool method_b;
  if (is_count(s0)) {
    // Method B repeats the tuned code, sent with the count, in every pair.
    const unsigned n = s0 - kCodeCountBase;
    const uint8_t tuned = s1;
    const bool in_p2 = s2 == tuned || s3 == tuned;
    method_b = n <= kShortListMax ? in_p2 : in_p2 && (a == tuned || b == tuned);
  } else {
    uint8_t g = 0;
    if (s0 == s2) {
      g = s2;
    } else if (s0 == s3) {
      g = s3;
    } else if (s1 == s2) {
      g = s2;
    } else if (s1 == s3) {
      g = s3;
    }
    uint8_t h = 0;
    if (s2 == a || s2 == b) {
      h = s2;
    } else if (s3 == a || s3 == b) {
      h = s3;
    }
    method_b = g == h && g != 0;
  }
  list->sample[0] = s2;
  list->sample[1] = s3;
  list->sample[2] = a;
  list->sample[3] = b;
  return method_b ? kMethodB : kMethodA;
}

void zel_rds_deduce_method(zel_rds_af_list *list, uint8_t code1, uint8_t code2) {
  if (is_count(code1)) {
    if (code1 == kCodeCountMin) {
      list->method = kMethodA;  // a list of one frequency is method A
      return;
    }
    // A list of two or three codes goes round in two pairs, so its count
    // pair comes back before a third pair could be sampled: judge it by the
    // one pair that followed its count pair, or no such list would ever be
    // decoded.
    if (list->sample_len == 4 && is_count(list->sample[0]) &&
        unsigned{list->sample[0]} - kCodeCountBase <= kShortListMax) {
      const bool tuned_repeated =
          list->sample[2] == list->sample[1] || list->sample[3] == list->sample[1];
      take_verdict(list, tuned_repeated ? kMethodB : kMethodA);
    }
    list->sample[0] = code1;
    list->sample[1] = code2;
    list->sample_len = 2;
    return;
  }
  if (list->sample_len <= 2) {
    list->sample[list->sample_len] = code1;
    list->sample[list->sample_len + 1] = code2;
    list->sample_len = static_cast<uint16_t>(list->sample_len + 2);
    return;
  }
  take_verdict(list, zel_rds_proc_sample(list, code1, code2));
  list->sample_len = 4;
}

void zel_rds_decode_af_a(zel_rds_af_list *list, const uint8_t *codes) {
  const uint8_t code1 = codes[0];
  const uint8_t code2 = codes[1];
  if (code1 == kCodeNoAf) {
    empty(list);
    list->count = 0;
    list->expected = 0;
  } else if (is_count(code1)) {
    count_pair_a(list, static_cast<uint8_t>(code1 - kCodeCountBase), code2);
  } else if (code1 == kCodeLfMf) {
    list->lfmf_next = 1;
  } else if (zel_rds_af_code_invalid(code1) == 0) {
    add_first_a(list, code1);
  }
  if (zel_rds_af_code_invalid(code2) != 0) return;
  add_offered(list, code2);
}

// Block C of group 0A in method B: every pair holds the tuned frequency and
// one alternative; ascending order marks the same programme, descending a
// regional variant.
void zel_rds_decode_af_b(zel_rds_af_list *list, const uint8_t *codes) {
  const uint8_t code1 = codes[0];
  const uint8_t code2 = codes[1];
  if (zel_rds_af_code_invalid(code1) != 0 || zel_rds_af_code_invalid(code2) != 0) return;
  if (list->expected == 0 && !is_count(code1)) return;  // no list announced yet
  if (is_count(code1)) {
    // N counts every code of the list, the tuned code once per pair: M
    // distinct frequencies, the tuned one included.
    const uint16_t m = static_cast<uint16_t>((code1 - kCodeCountBase) / 2 + 1);
    if (m != list->expected || code2 != list->tuned_code) {
      empty(list);
      list->count = 0;
      list->reported = 0;
    }
    list->expected = m;
    list->num_af = m;
    list->tuned_code = code2;
    if (!not_a_frequency(code2)) zel_rds_af_add_freq(list, code2, 0);
  } else if (code1 >= code2) {
    if (list->expected != 0) {
      --list->expected;
      list->num_af = list->expected;
    }
  } else if (code1 == list->tuned_code) {
    add_offered(list, code2);
  } else if (code2 == list->tuned_code) {
    add_offered(list, code1);
  } else if (code1 == kCodeLfMf || code2 == kCodeLfMf) {
    list->lfmf_next = 1;
  }
}

uint8_t zel_rds_af_report_due(const zel_rds_af_list *list) {
  const bool complete = list->count == list->expected && list->count != 0;
  return (complete && list->reported == 0) || list->report_due == 1;
}

void zel_rds_af_bound(zel_rds_af_list *list) {
  if (list->count > ZEL_RDS_AF_MAX) list->count = ZEL_RDS_AF_MAX;
  if (list->num_af > ZEL_RDS_AF_MAX) list->num_af = ZEL_RDS_AF_MAX;
  if (list->sample_len > sizeof list->sample) list->sample_len = sizeof list->sample;
}

void zel_rds_af_mark_reported(zel_rds_af_list *list) {
  list->reported = 1;
  list->report_due = 0;
}

// Block C, group 0A: two AF codes, the first in the most significant byte.
void zel_rds_read_af(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_C, zel::dec::status_of(group, zel::dec::kBlockC), 0)) return;
  const uint8_t *codes = group + zel::dec::kBlockC + 1;
  zel_rds_af_list *list = &cb->af;
  zel_rds_deduce_method(list, codes[0], codes[1]);
  if (list->method < std::size(zel_rds_decode_af_act)) {
    const zel_rds_af_action action = zel_rds_decode_af_act[list->method];
    if (action != nullptr) action(list, codes);
  }
  if (zel_rds_af_report_due(list) == 0) return;
  zel_rds_af_bound(list);
  zel_rds_raise(cb, ZEL_RDS_EVT_AF, list);
  zel_rds_af_mark_reported(list);
}

}  // extern "C"
