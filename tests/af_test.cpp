// Alternative frequency lists: code conversion, method deduction, the
// method-A and method-B list builders and the reports of event 6.
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "decoder.h"
#include "fixture.h"

namespace {

using zel::test::DecoderTest;
using zel::test::Recorder;
using Pair = std::pair<uint8_t, uint8_t>;
using Pairs = std::vector<Pair>;

constexpr uint16_t kPi = 0xF201;

// The AF code of an FM frequency in 10 kHz units (8760 = 87.6 MHz).
constexpr uint8_t fm(unsigned freq) { return static_cast<uint8_t>(freq / 10 - ZEL_RDS_AF_FM_BASE); }
constexpr uint8_t count_code(unsigned n) { return static_cast<uint8_t>(ZEL_RDS_AF_COUNT_BASE + n); }

// A group 0A whose block C carries the codes (c1, c2).
zel::test::Group af_group(Pair p) {
  const auto c = static_cast<uint16_t>((p.first << 8) | p.second);
  return zel::test::Group(kPi, zel::test::block_b(0, false, 0, 0, 0), c, 0x2020);
}

zel::test::Stream af_stream(const Pairs &pairs, int times = 1) {
  zel::test::Stream s;
  for (int t = 0; t < times; ++t) {
    for (const Pair &p : pairs) s.group(af_group(p));
  }
  return s;
}

std::vector<uint16_t> entries(const zel_rds_af_list &l) {
  return std::vector<uint16_t>(l.freq, l.freq + (l.count < 25 ? l.count : 25));
}

std::vector<zel_rds_af_list> af_events() {
  std::vector<zel_rds_af_list> out;
  for (const zel::test::Event &e : Recorder::of(ZEL_RDS_EVT_AF))
    out.push_back(e.as<zel_rds_af_list>());
  return out;
}

// A list as ZEL_FmRDSResetDecoder leaves it, with a method already in force.
zel_rds_af_list fresh_list(uint8_t method = 0, uint16_t expected = 255) {
  zel_rds_af_list l{};
  l.method = method;
  l.expected = expected;
  return l;
}

void apply(zel_rds_af_action action, zel_rds_af_list *l, const Pairs &pairs) {
  for (const Pair &p : pairs) {
    const uint8_t codes[2] = {p.first, p.second};
    action(l, codes);
  }
}

// Frequencies of a five-entry list, F1..F5.
constexpr uint16_t F1 = 8780, F2 = 9100, F3 = 9420, F4 = 9800, F5 = 10650;
const Pairs kListA5 = {{count_code(5), fm(F1)}, {fm(F2), fm(F3)}, {fm(F4), fm(F5)}};

// ---- Codes --------------------------------------------------------------

TEST(AfCodes, ClassificationAtEveryBoundary) {
  struct Row {
    uint8_t code;
    uint8_t invalid;
  };
  const Row rows[] = {{0, 1},   {1, 0},   {204, 0}, {205, 1}, {223, 1}, {224, 0},
                      {225, 0}, {249, 0}, {250, 0}, {251, 1}, {255, 1}};
  for (const Row &r : rows) EXPECT_EQ(zel_rds_af_code_invalid(r.code), r.invalid) << int(r.code);
}

TEST(AfCodes, ConversionOfFmLfAndMf) {
  struct Row {
    uint8_t code;
    uint8_t lfmf;
    uint16_t freq;
    uint8_t band;
  };
  const Row rows[] = {
      {1, 0, 8760, 1}, {204, 0, 10790, 1}, {1, 1, 153, 2},    {15, 1, 279, 2},
      {16, 1, 531, 3}, {135, 1, 1602, 3},  {255, 1, 2682, 3}, {2, 7, 162, 2},  // any nonzero flag
  };
  for (const Row &r : rows) {
    uint8_t band = 0;
    EXPECT_EQ(zel_rds_af_code_to_freq(r.code, r.lfmf, &band), r.freq) << int(r.code);
    EXPECT_EQ(band, r.band) << int(r.code);
  }
}

// ---- Method deduction ---------------------------------------------------

struct DeduceCase {
  const char *name;
  uint8_t method_before;
  uint8_t mismatch_before;
  Pairs pairs;
  std::vector<uint8_t> method_after;  // after each pair
  uint8_t mismatch_after;
};

constexpr uint8_t T = 50, X = 60, Y = 70, Z = 80, W = 90;

// Pairs all holding T: each sample of three consecutive pairs is a B verdict.
Pairs b_run(int n) {
  Pairs p;
  for (int i = 0; i < n; ++i) p.push_back({T, static_cast<uint8_t>(100 + i)});
  return p;
}
Pairs then(Pairs p, const Pairs &more) {
  p.insert(p.end(), more.begin(), more.end());
  return p;
}

const DeduceCase kDeduceCases[] = {
    {"method A list: first verdict on the third pair", 0, 0, kListA5, {0, 0, 1}, 0},
    {"count 225 sets method A at once", 2, 3, {{count_code(1), T}}, {1}, 3},
    {"short B list (N 3): tuned code in the second pair",
     0,
     0,
     {{count_code(3), T}, {X, T}, {Y, Z}},
     {0, 0, 2},
     0},
    {"N 4 already needs the tuned code in both pairs",
     0,
     0,
     {{count_code(4), T}, {X, T}, {Y, Z}},
     {0, 0, 1},
     0},
    {"long list (N 5): tuned code in one pair only is A",
     0,
     0,
     {{count_code(5), T}, {T, X}, {Y, Z}},
     {0, 0, 1},
     0},
    {"long list (N 5): tuned code in both pairs is B",
     0,
     0,
     {{count_code(5), T}, {T, X}, {Y, T}},
     {0, 0, 2},
     0},
    {"no count code: one code recurring in three pairs is B",
     0,
     0,
     {{T, X}, {Y, T}, {T, Z}},
     {0, 0, 2},
     0},
    {"no count code: recurring code second, then first: B",
     0,
     0,
     {{X, T}, {T, Y}, {T, Z}},
     {0, 0, 2},
     0},
    {"two codes shared, preference picks different ones: A",
     0,
     0,
     {{X, Y}, {X, Y}, {Y, Z}},
     {0, 0, 1},
     0},
    {"nothing shared: A", 0, 0, {{X, Y}, {Z, W}, {T, 100}}, {0, 0, 1}, 0},
    {"five B verdicts keep method A", 1, 0, b_run(7), {1, 1, 1, 1, 1, 1, 1}, 5},
    {"the sixth B verdict switches to B", 1, 0, b_run(8), {1, 1, 1, 1, 1, 1, 1, 2}, 0},
    {"an A verdict after five B clears the count",
     1,
     0,
     then(b_run(7), {{X, Y}}),
     {1, 1, 1, 1, 1, 1, 1, 1},
     0},
    // Lists of two or three codes go round in two pairs: the next count pair
    // judges the one pair that followed the last.
    {"short A list (N 2) judged when its count pair comes again",
     0,
     0,
     {{count_code(2), X}, {Y, 205}, {count_code(2), X}},
     {0, 0, 1},
     0},
    {"short B list (N 3) judged when its count pair comes again",
     0,
     0,
     {{count_code(3), T}, {T, X}, {count_code(3), T}},
     {0, 0, 2},
     0},
    {"short list verdicts switch like any other",
     1,
     5,
     {{count_code(3), T}, {T, X}, {count_code(3), T}},
     {1, 1, 2},
     0},
    {"a long list missing a pair gives no verdict at its count pair",
     0,
     0,
     {{count_code(5), X}, {Y, Z}, {count_code(5), X}},
     {0, 0, 0},
     0},
};

TEST(AfDeduction, VerdictsAndSwitching) {
  for (const DeduceCase &c : kDeduceCases) {
    zel_rds_af_list l = fresh_list(c.method_before);
    l.mismatch = c.mismatch_before;
    std::vector<uint8_t> methods;
    for (const Pair &p : c.pairs) {
      zel_rds_deduce_method(&l, p.first, p.second);
      methods.push_back(l.method);
    }
    EXPECT_EQ(methods, c.method_after) << c.name;
    EXPECT_EQ(l.mismatch, c.mismatch_after) << c.name;
  }
}

TEST(AfDeduction, SampleKeepsTheTwoLatestPairs) {
  zel_rds_af_list l = fresh_list();
  for (const Pair &p : Pairs{{count_code(5), T}, {X, Y}, {Z, W}, {1, 2}}) {
    zel_rds_deduce_method(&l, p.first, p.second);
  }
  EXPECT_EQ(l.sample_len, 4);
  EXPECT_EQ(std::vector<uint8_t>(l.sample, l.sample + 4), (std::vector<uint8_t>{Z, W, 1, 2}));
  // A count code other than 225 starts a new sample.
  zel_rds_deduce_method(&l, count_code(7), X);
  EXPECT_EQ(l.sample_len, 2);
  EXPECT_EQ(l.sample[0], count_code(7));
  EXPECT_EQ(l.sample[1], X);
}

// ---- Method A through the decoder ----------------------------------------

class AfTest : public DecoderTest {};

TEST_F(AfTest, MethodAAfterResetReportsOnceInOrderOfDecoding) {
  zel::test::feed(af_stream(kListA5, 4));
  const auto events = af_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(entries(events[0]), (std::vector<uint16_t>{F4, F5, F1, F2, F3}));
  EXPECT_EQ(events[0].num_af, 5);
  EXPECT_EQ(events[0].method, 1);
  EXPECT_EQ(std::vector<uint8_t>(events[0].band, events[0].band + 6),
            (std::vector<uint8_t>{1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(events[0].freq[5], 0);
}

TEST_F(AfTest, MethodAAfterInitRestartsAtTheCountPair) {
  ZEL_FmRDSInitDecoder();
  ASSERT_EQ(ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, Recorder::cback, kApp), ZEL_RDS_OK);
  Recorder::clear();
  zel::test::feed(af_stream(kListA5, 4));
  const auto events = af_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(entries(events[0]), (std::vector<uint16_t>{F1, F2, F3, F4, F5}));
  EXPECT_EQ(events[0].num_af, 5);
}

TEST_F(AfTest, ListOfOneIsReportedAtOnceAndRenewedWhenItChanges) {
  zel::test::feed(af_stream({{count_code(1), fm(F1)}}, 3));
  zel::test::feed(af_stream({{count_code(1), fm(F2)}}, 2));
  const auto events = af_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(entries(events[0]), std::vector<uint16_t>{F1});
  EXPECT_EQ(entries(events[1]), std::vector<uint16_t>{F2});
  EXPECT_EQ(events[1].num_af, 1);
}

// Short lists go round in two pairs: each is reported once, as method A.
TEST_F(AfTest, ListsOfTwoAndThreeFrequenciesAreReported) {
  struct Row {
    Pairs pairs;
    std::vector<uint16_t> want;
  };
  const Row rows[] = {
      {{{count_code(2), fm(F1)}, {fm(F2), 205}}, {F1, F2}},  // 205: the filler code
      {{{count_code(3), fm(F1)}, {fm(F2), fm(F3)}}, {F1, F2, F3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want.size());
    start(0, ZEL_RDS_MASK_ALL);
    zel::test::feed(af_stream(row.pairs, 3));
    const auto events = af_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].method, ZEL_RDS_AF_METHOD_A);
    EXPECT_EQ(entries(events[0]), row.want);
    EXPECT_EQ(events[0].num_af, row.want.size());
  }
}

TEST_F(AfTest, MaskBitClearStillMarksTheListReported) {
  start(0, ZEL_RDS_MASK_ALL & ~ZEL_RDS_MASK_AF);
  zel::test::feed(af_stream(kListA5, 2));
  EXPECT_EQ(zel_rds_cb.af.reported, 1);
  zel_rds_cb.evt_mask = ZEL_RDS_MASK_ALL;
  zel::test::feed(af_stream(kListA5, 3));
  EXPECT_TRUE(af_events().empty());
}

TEST_F(AfTest, BlockCWithErrorsIsIgnored) {
  zel::test::feed(zel::test::Stream().group(af_group({count_code(1), fm(F1)}).error(2, 1)));
  EXPECT_EQ(zel_rds_cb.af.method, 0);
  EXPECT_TRUE(af_events().empty());
}

// ---- Method A list builder ------------------------------------------------

TEST(AfMethodA, CountPairWithAnotherNRestartsAnd224Empties) {
  zel_rds_af_list l = fresh_list(1);
  apply(zel_rds_decode_af_a, &l, {{count_code(3), fm(F1)}, {fm(F2), fm(F3)}});
  EXPECT_EQ(entries(l), (std::vector<uint16_t>{F1, F2, F3}));
  apply(zel_rds_decode_af_a, &l, {{count_code(2), fm(F4)}});
  EXPECT_EQ(entries(l), std::vector<uint16_t>{F4});
  EXPECT_EQ(l.expected, 2);
  EXPECT_EQ(l.num_af, 2);
  apply(zel_rds_decode_af_a, &l, {{224, 205}});
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.expected, 0);
  EXPECT_EQ(l.num_af, 0);
  EXPECT_EQ(l.freq[0], 0);
  EXPECT_EQ(zel_rds_af_report_due(&l), 0);
}

// The pair (F4, F5) is lost once: the list is reported as it stands when its
// count pair returns, then rebuilt unannounced and reported complete.
TEST(AfMethodA, IncompleteListReportedWhenItsCountPairComesRound) {
  zel_rds_af_list l = fresh_list(1);
  std::vector<zel_rds_af_list> reports;
  const Pairs pairs = {kListA5[0], kListA5[1], kListA5[0], kListA5[1], kListA5[2],
                       kListA5[0], kListA5[1], kListA5[2], kListA5[0]};
  std::vector<uint16_t> expected_after;
  for (const Pair &p : pairs) {
    const uint8_t codes[2] = {p.first, p.second};
    zel_rds_decode_af_a(&l, codes);
    if (zel_rds_af_report_due(&l)) {
      reports.push_back(l);
      zel_rds_af_mark_reported(&l);
    }
    expected_after.push_back(l.expected);
  }
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(entries(reports[0]), (std::vector<uint16_t>{F1, F2, F3}));
  EXPECT_EQ(reports[0].num_af, 3);
  EXPECT_EQ(entries(reports[1]), (std::vector<uint16_t>{F4, F5, F1, F2, F3}));
  EXPECT_EQ(reports[1].num_af, 5);
  // The new first code F4 restarted the list unannounced until the count pair.
  EXPECT_EQ(expected_after, (std::vector<uint16_t>{5, 5, 5, 5, 255, 5, 5, 5, 5}));
}

struct CodesCase {
  const char *name;
  uint8_t method;  // 1 method A, 2 method B
  Pairs pairs;
  std::vector<uint16_t> freq;
  std::vector<uint8_t> band;
};

constexpr uint8_t kTuned = 10;  // 88.5 MHz
constexpr uint16_t kTunedFreq = 8850;

const CodesCase kCodesCases[] = {
    {"A: (250, 1) lists 153 kHz LF", 1, {{250, 1}}, {153}, {2}},
    {"A: (250, 16) lists 531 kHz MF", 1, {{250, 16}}, {531}, {3}},
    {"A: LF/MF marker clears after its frequency",
     1,
     {{250, 16}, {fm(F1), fm(F2)}},
     {531, F1, F2},
     {3, 1, 1}},
    {"A: invalid second code keeps the LF/MF marker",
     1,
     {{250, 205}, {count_code(3), 20}},
     {567},
     {3}},
    {"A: second code 224..249 is no frequency",
     1,
     {{fm(F1), 224}, {fm(F2), 230}, {fm(F3), 249}},
     {F1, F2, F3},
     {1, 1, 1}},
    {"A: second code 250 marks the next code LF/MF",
     1,
     {{fm(F1), 250}, {count_code(3), 16}},
     {F1, 531},
     {1, 3}},
    {"B: tuned first, then ascending alternatives either way round",
     2,
     {{count_code(5), kTuned}, {kTuned, fm(F2)}, {5, kTuned}, {fm(F1), fm(F3)}},
     {kTunedFreq, F2, 8800},
     {1, 1, 1}},
    {"B: descending pair adds nothing",
     2,
     {{count_code(3), kTuned}, {fm(F2), kTuned}},
     {kTunedFreq},
     {1}},
    {"B: invalid code drops the whole pair",
     2,
     {{count_code(3), kTuned}, {kTuned, 205}, {0, kTuned}},
     {kTunedFreq},
     {1}},
    {"B: alternative 224..249 is no frequency",
     2,
     {{count_code(5), kTuned}, {kTuned, 240}},
     {kTunedFreq},
     {1}},
    {"B: alternative 250 marks the next code LF/MF",
     2,
     {{count_code(5), kTuned}, {kTuned, 250}, {kTuned, 16}},
     {kTunedFreq, 531},
     {1, 3}},
    {"B: 250 in a pair without the tuned code marks LF/MF",
     2,
     {{count_code(5), kTuned}, {3, 250}, {kTuned, 17}},
     {kTunedFreq, 540},
     {1, 3}},
    {"B: tuned code 224..250 is not listed", 2, {{count_code(5), 240}}, {}, {}},
    {"B: pairs before any count pair are ignored, an LF/MF marker too",
     2,
     {{kTuned, fm(F2)}, {3, 250}, {count_code(5), kTuned}, {kTuned, 16}},
     {kTunedFreq, 8910},
     {1, 1}},
};

TEST(AfCodes, ListedEntriesByMethod) {
  for (const CodesCase &c : kCodesCases) {
    // Method B after Init: no list announced (expected 0).
    zel_rds_af_list l = fresh_list(c.method, c.method == 2 ? 0 : 255);
    apply(zel_rds_decode_af_act[c.method], &l, c.pairs);
    EXPECT_EQ(entries(l), c.freq) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(l.band, l.band + l.count), c.band) << c.name;
  }
}

TEST(AfAddFreq, TunedCodeMovesToTheFront) {
  zel_rds_af_list l = fresh_list();
  l.tuned_code = kTuned;
  zel_rds_af_add_freq(&l, fm(F1), 0);
  zel_rds_af_add_freq(&l, fm(F2), 0);
  zel_rds_af_add_freq(&l, kTuned, 0);
  zel_rds_af_add_freq(&l, kTuned, 0);
  EXPECT_EQ(entries(l), (std::vector<uint16_t>{kTunedFreq, F1, F2}));
  EXPECT_EQ(std::vector<uint8_t>(l.band, l.band + 4), (std::vector<uint8_t>{1, 1, 1, 0}));
}

TEST(AfMethodA, TwentySixthFrequencyDroppedRepeatsNeverTwice) {
  zel_rds_af_list l = fresh_list(1);
  Pairs pairs = {{count_code(25), 1}};
  for (uint8_t c = 2; c <= 26; c += 2) pairs.push_back({c, static_cast<uint8_t>(c + 1)});
  pairs.push_back({1, 1});
  pairs.push_back({30, 3});  // first code dropped at the limit, second a repeat
  apply(zel_rds_decode_af_a, &l, pairs);
  ASSERT_EQ(l.count, 25);
  for (unsigned i = 0; i < 25; ++i) EXPECT_EQ(l.freq[i], (i + 1 + 875) * 10) << i;
  EXPECT_EQ(zel_rds_af_report_due(&l), 1);
  // A full list keeps its entries whatever comes.
  zel_rds_af_add_freq(&l, 100, 0);
  EXPECT_EQ(l.count, 25);
}

// ---- Method B through the decoder -----------------------------------------

constexpr uint8_t kT = fm(9080), kA1 = fm(9620), kA2 = fm(8840), kA3 = fm(9480), kR1 = fm(10100);

TEST_F(AfTest, MethodBWithoutRegionalPairsReportedOnce) {
  // N 7: the tuned frequency and three alternatives; one pair without it.
  zel::test::feed(
      af_stream({{count_code(7), kT}, {kT, kA1}, {kA2, kT}, {fm(F1), fm(F3)}, {kT, kA3}}, 4));
  const auto events = af_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(entries(events[0]), (std::vector<uint16_t>{9080, 9620, 8840, 9480}));
  EXPECT_EQ(events[0].num_af, 4);
  EXPECT_EQ(events[0].method, 2);
  EXPECT_EQ(events[0].tuned_code, kT);
}

TEST_F(AfTest, MethodBRegionalPairsLowerTheCountAndReportEveryRound) {
  // N 9: four alternatives, one of them regional (descending pair).
  zel::test::feed(af_stream({{count_code(9), kT}, {kT, kA1}, {kR1, kT}, {kT, kA3}, {kA2, kT}}, 4));
  const auto events = af_events();
  ASSERT_EQ(events.size(), 3u);  // the first round passes while the method is deduced
  for (const zel_rds_af_list &l : events) {
    EXPECT_EQ(entries(l), (std::vector<uint16_t>{9080, 9620, 9480, 8840}));
    EXPECT_EQ(l.num_af, 4);
  }
  EXPECT_EQ(zel_rds_cb.af.expected, 4);
}

// ---- Invariants -------------------------------------------------------------

// Whatever codes arrive, through either builder and with the method
// switching, a list never exceeds 25 entries, never holds a frequency twice,
// never lists a code of 224..250 as FM, and keeps its empty slots zero.
TEST(AfInvariants, RandomCodePairs) {
  std::mt19937 rng(20261222);
  const uint8_t pool[] = {1, 2, 3, 10, 16, 50, 100, 204, 224, 225, 226, 230, 249, 250, 205, 0};
  auto draw = [&]() -> uint8_t {
    const unsigned kind = rng() % 4;
    if (kind == 0) return static_cast<uint8_t>(rng() % 256);
    if (kind == 1) return static_cast<uint8_t>(225 + rng() % 25);
    return pool[rng() % std::size(pool)];
  };
  for (int run = 0; run < 300; ++run) {
    zel_rds_af_list l = fresh_list(0, run % 2 == 0 ? 255 : 0);
    for (int i = 0; i < 400; ++i) {
      const uint8_t codes[2] = {draw(), draw()};
      if (run % 3 == 2) {
        zel_rds_deduce_method(&l, codes[0], codes[1]);
        if (zel_rds_decode_af_act[l.method] != nullptr) zel_rds_decode_af_act[l.method](&l, codes);
      } else {
        (rng() % 2 == 0 ? zel_rds_decode_af_a : zel_rds_decode_af_b)(&l, codes);
      }
      if (zel_rds_af_report_due(&l)) zel_rds_af_mark_reported(&l);
      ASSERT_LE(l.count, 25) << run << " " << i;
      std::set<uint16_t> seen;
      for (unsigned k = 0; k < l.count; ++k) {
        ASSERT_TRUE(seen.insert(l.freq[k]).second) << "duplicate " << l.freq[k];
        ASSERT_GE(l.band[k], 1);
        ASSERT_LE(l.band[k], 3);
        if (l.band[k] == 1) { ASSERT_LE(l.freq[k], 10790); }
      }
      for (unsigned k = l.count; k < 25; ++k) ASSERT_EQ(l.freq[k] | l.band[k], 0) << k;
    }
  }
}

// Fields a host may have overwritten must not lead any step out of the record.
TEST(AfInvariants, HostWrittenFieldsStayInsideTheRecord) {
  struct Guarded {
    uint8_t before[16];
    zel_rds_af_list list;
    uint8_t after[16];
  } g;
  std::memset(&g, 0xA5, sizeof g);
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    if (i % 50 == 0) {
      g.list.count = static_cast<uint8_t>(rng());
      g.list.sample_len = static_cast<uint16_t>(rng() % 4);
      g.list.mismatch = static_cast<uint8_t>(rng());
    }
    const uint8_t codes[2] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    zel_rds_deduce_method(&g.list, codes[0], codes[1]);
    (i % 2 == 0 ? zel_rds_decode_af_a : zel_rds_decode_af_b)(&g.list, codes);
  }
  for (uint8_t b : g.before) ASSERT_EQ(b, 0xA5);
  for (uint8_t b : g.after) ASSERT_EQ(b, 0xA5);
}

TEST_F(AfTest, UnknownMethodDecodesNothing) {
  zel_rds_cb.af.method = 7;
  zel_rds_cb.af.mismatch = 0;
  zel::test::feed(af_stream({{X, Y}}));  // sample still filling: no verdict
  EXPECT_EQ(zel_rds_cb.af.method, 7);
  EXPECT_EQ(zel_rds_cb.af.count, 0);
}

}  // namespace
