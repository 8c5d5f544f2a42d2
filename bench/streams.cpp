// Block streams for the benchmarks (see streams.h).
#include "streams.h"

#include "zel_rds_fields.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <random>

#include "hex_log/hex_log.h"

namespace zel::bench {
namespace {

constexpr uint16_t kPi = 0xD311;
constexpr unsigned kPty = 10;  // Pop music
constexpr unsigned kTp = 1;

// Block B of every group: type, TP, PTY and five group-specific bits.
uint16_t block_b(unsigned group, bool version_b, unsigned low5) {
  return zel_rds_b_make(zel_rds_group_type_make(group, version_b), kTp, kPty, low5);
}

uint16_t chars(const char *s) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[0]) << 8) | static_cast<uint8_t>(s[1]));
}

Group make(uint16_t b, uint16_t c, uint16_t d) {
  Group g;
  g.blk[0] = kPi;
  g.blk[1] = b;
  g.blk[2] = c;
  g.blk[3] = d;
  return g;
}

enum Slot { k0A, k1A, k2A, k3A, k4A, k8A, k10A, k11A, k12A, k14A, k14B, k15B };

// One turn of the schedule, about the mix of a large public station
// (de_D311, uk_C202): PS/AF in a third of the groups, RadioText in a
// quarter, TMC and EON in most of the rest.
// clang-format off
constexpr Slot kTurn[] = {
  k0A, k2A, k0A, k8A,  k2A, k0A, k14A, k2A, k0A, k3A,  k0A, k2A, k8A,
  k0A, k11A, k2A, k0A, k1A, k10A, k0A, k2A, k14A, k0A, k12A, k15B,
};
// clang-format on
constexpr std::size_t kTurnLen = sizeof kTurn / sizeof kTurn[0];

// A station sends about 11.4 groups per second: a clock-time group once a
// minute, a song (a new RadioText) every three and a half minutes or so.
constexpr std::size_t kGroupsPerMinute = 684;
constexpr std::size_t kGroupsPerSong = 2400;
// EON traffic announcements of another network switch now and then.
constexpr std::size_t kGroupsPerEonTa = 500;

const char *const kSongs[] = {
    "Now playing: The Interrupters - She's Kerosene",
    "ZELRDS FM - the best music all day long, traffic news every 30 minutes",
    "Sixpence None The Richer - There She Goes",
    "Austin French - Freedom Hymn",
};
constexpr std::size_t kSongCount = sizeof kSongs / sizeof kSongs[0];

class Station {
 public:
  Group next() {
    const std::size_t n = sent_++;
    if (n % kGroupsPerMinute == kGroupsPerMinute - 1) return clock_time();
    if (n % kGroupsPerEonTa == kGroupsPerEonTa - 1) return eon_ta();
    if (n % kGroupsPerSong == 0) new_song(n / kGroupsPerSong);
    switch (kTurn[n % kTurnLen]) {
      case k0A: return basic_tuning();
      case k1A: return make(block_b(1, false, 0), 0x00E0, pin());  // ECC 0xE0
      case k2A: return radiotext();
      case k3A: return oda_announcement();
      case k4A: return clock_time();
      case k8A:
        return make(block_b(8, false, tmc_++ & 0x1F), static_cast<uint16_t>(0x8000 | n),
                    static_cast<uint16_t>(0x1234 + n));
      case k10A: return ptyn();
      case k11A: return rt_plus();
      case k12A: return make(block_b(12, false, 3), static_cast<uint16_t>(n), 0xBEEF);
      case k14A: return eon();
      case k14B: return eon_ta();
      case k15B: return fast_tuning();
    }
    return basic_tuning();
  }

 private:
  // Block B of 0A/0B/15B: ... TA M/S DI C1C0; DI is sent one bit per segment.
  uint16_t tuning_bits(unsigned seg) const {
    constexpr unsigned kDi = 0x1;  // stereo
    constexpr unsigned kMusic = 1;
    const unsigned di = (kDi >> (3 - seg)) & 1u;
    return static_cast<uint16_t>((kMusic << 3) | (di << 2) | seg);
  }
  Group basic_tuning() {
    static const char kPs[] = "ZEL  RDS";
    // Method A: 5 frequencies, the count code first, filler 205 at the end.
    static const uint16_t kAfPairs[] = {0xE501, 0x3264, 0x96B4, 0xC8CD};
    const unsigned seg = ps_seg_++ % 4;
    const uint16_t af = kAfPairs[af_pos_++ % (sizeof kAfPairs / sizeof kAfPairs[0])];
    return make(block_b(0, false, tuning_bits(seg)), af, chars(kPs + 2 * seg));
  }
  Group fast_tuning() {
    const uint16_t b = block_b(15, true, tuning_bits(ps_seg_ % 4));
    return make(b, kPi, b);
  }
  void new_song(std::size_t song) {
    const char *text = kSongs[song % kSongCount];
    std::size_t len = 0;
    while (text[len] != 0 && len < 64) ++len;
    for (std::size_t i = 0; i < 64; ++i) rt_[i] = i < len ? text[i] : ' ';
    if (len < 64) rt_[len] = '\r';
    // Segments up to the one that holds the carriage return.
    rt_segs_ = static_cast<unsigned>(len < 64 ? len / 4 + 1 : 16);
    rt_ab_ ^= 1u;
    rt_seg_ = 0;
    artist_len_ = static_cast<unsigned>(std::min<std::size_t>(len, 20));
  }
  Group radiotext() {
    const unsigned seg = rt_seg_++ % rt_segs_;
    return make(block_b(2, false, (rt_ab_ << 4) | seg), chars(rt_ + 4 * seg),
                chars(rt_ + 4 * seg + 2));
  }
  Group oda_announcement() {
    // Application group code GGGGV in the low five bits of block B.
    struct Oda {
      unsigned code;
      uint16_t msg;
      uint16_t aid;
    };
    static const Oda kOdas[] = {
        {11u << 1, 0x0000, 0x4BD7},  // RadioText Plus in 11A
        {8u << 1, 0x6A40, 0xCD46},   // TMC in 8A
    };
    const Oda &o = kOdas[oda_++ % 2];
    return make(block_b(3, false, o.code), o.msg, o.aid);
  }
  // Block D of 1A: day(15..11) hour(10..6) minute(5..0).
  static uint16_t pin() { return static_cast<uint16_t>((22u << 11) | (15u << 6) | 30u); }
  Group clock_time() {
    constexpr uint32_t kMjd = 60000;
    constexpr unsigned kPlusOneHour = 2;  // local offset in half hours
    const std::size_t minute = sent_ / kGroupsPerMinute;
    const unsigned hour = static_cast<unsigned>(minute / 60 % 24);
    const unsigned min = static_cast<unsigned>(minute % 60);
    // B: .. MJD 16..15; C: MJD 14..0, hour bit 4; D: hour 3..0, minute, offset.
    return make(block_b(4, false, kMjd >> 15),
                static_cast<uint16_t>(((kMjd & 0x7FFF) << 1) | (hour >> 4)),
                static_cast<uint16_t>(((hour & 0xF) << 12) | (min << 6) | kPlusOneHour));
  }
  Group ptyn() {
    static const char kName[] = "POP MUSC";
    const unsigned seg = ptyn_seg_++ % 2;
    return make(block_b(10, false, seg), chars(kName + 4 * seg), chars(kName + 4 * seg + 2));
  }
  Group rt_plus() {
    // Two tags: ITEM.ARTIST (4) at 0, ITEM.TITLE (1) after it.
    constexpr unsigned kArtist = 4, kTitle = 1;
    const unsigned start2 = artist_len_ + 3;
    // B: .. T R ccc; C: ccc sssss s llllll c; D: ccccc ssssss lllll.
    const uint16_t b = block_b(11, false, (rt_ab_ << 4) | (1u << 3) | (kArtist >> 3));
    const uint16_t c = static_cast<uint16_t>(((kArtist & 7u) << 13) | (0u << 7) |
                                             ((artist_len_ - 1) << 1) | (kTitle >> 5));
    const uint16_t d =
        static_cast<uint16_t>(((kTitle & 0x1Fu) << 11) | ((start2 & 0x3F) << 5) | 10u);
    return make(b, c, d);
  }
  Group eon() {
    static const uint16_t kOn[] = {0xD312, 0xD313, 0xD314};
    static const char kOnPs[] = "BAYERN 2";
    // Variants 0..3 PS, 4 AF, 13 PTY and TA of the other network.
    static const unsigned kVariants[] = {0, 1, 2, 3, 4, 13};
    const unsigned v = kVariants[eon_variant_ % 6];
    const uint16_t on = kOn[(eon_variant_ / 6) % 3];
    ++eon_variant_;
    uint16_t info = 0;
    if (v < 4) info = chars(kOnPs + 2 * v);
    if (v == 4) info = 0xE33C;  // three AFs follow, 93.5 MHz
    if (v == 13) info = static_cast<uint16_t>(kPty << 11);
    return make(block_b(14, false, (1u << 4) | v), info, on);
  }
  Group eon_ta() {
    eon_ta_ ^= 1u;
    return make(block_b(14, true, (1u << 4) | (eon_ta_ << 3)), kPi, 0xD312);
  }

  std::size_t sent_ = 0;
  unsigned ps_seg_ = 0, af_pos_ = 0, oda_ = 0, ptyn_seg_ = 0, tmc_ = 0;
  unsigned eon_variant_ = 0, eon_ta_ = 0;
  char rt_[64] = {};
  unsigned rt_segs_ = 16, rt_seg_ = 0, rt_ab_ = 0, artist_len_ = 1;
};

constexpr uint8_t kIdA = 0x00, kIdB = 0x10, kIdC = 0x20, kIdD = 0x30, kIdCp = 0x40;
constexpr unsigned kErrShift = 2;

// The identity of each block; the third is C' when block B says version B
// (without block B a receiver labels it C).
void block_ids(const Group &g, uint8_t ids[4]) {
  ids[0] = kIdA;
  ids[1] = kIdB;
  ids[2] = g.present[1] && zel_rds_b_version_b(g.blk[1]) != 0 ? kIdCp : kIdC;
  ids[3] = kIdD;
}

void put_record(std::vector<uint8_t> &out, uint8_t id, uint16_t value, unsigned level) {
  out.push_back(static_cast<uint8_t>(id | (level << kErrShift)));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

}  // namespace

std::vector<Group> station_groups(std::size_t count) {
  Station station;
  std::vector<Group> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(station.next());
  return out;
}

BlockStream to_block_stream(const std::string &name, const std::vector<Group> &groups) {
  return to_noisy_stream(name, groups, 0.0, 0.0, 0);
}

BlockStream to_noisy_stream(const std::string &name, const std::vector<Group> &groups,
                            double raised, double lost, uint32_t seed) {
  BlockStream s;
  s.name = name;
  s.groups = groups.size();
  s.bytes.reserve(groups.size() * 12);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<unsigned> level(1, 3);
  for (const Group &g : groups) {
    uint8_t ids[4];
    block_ids(g, ids);
    for (int i = 0; i < 4; ++i) {
      if (!g.present[i]) continue;
      if (lost > 0 && chance(rng) < lost) continue;
      const unsigned err = raised > 0 && chance(rng) < raised ? level(rng) : 0;
      put_record(s.bytes, ids[i], g.blk[i], err);
    }
  }
  return s;
}

std::vector<BlockStream> split_by_type(const std::vector<Group> &groups, std::size_t min_groups) {
  constexpr unsigned kTypes = ZEL_RDS_GROUP_TYPES;
  std::vector<Group> of_type[kTypes];
  for (const Group &g : groups) of_type[zel_rds_b_type_index(g.blk[1])].push_back(g);
  std::vector<BlockStream> out;
  for (unsigned t = 0; t < kTypes; ++t) {
    std::vector<Group> &v = of_type[t];
    if (v.empty()) continue;
    const std::size_t once = v.size();
    while (v.size() < min_groups)
      v.insert(v.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(once));
    const zel_rds_group_type type = zel_rds_group_type_of_index(t);
    out.push_back(
        to_block_stream(std::to_string(type.number) + (type.version_b != 0 ? "B" : "A"), v));
  }
  return out;
}

std::vector<Group> load_hex_log(const std::string &path) {
  std::vector<Group> out;
  for (const zel::tool::HexGroup &h : zel::tool::read_hex_log(path)) {
    Group g;
    for (int i = 0; i < 4; ++i) {
      g.present[i] = h.present[i];
      g.blk[i] = h.blk[i];
    }
    out.push_back(g);
  }
  return out;
}

std::string to_hex_log(const std::vector<Group> &groups) {
  std::string out;
  out.reserve(groups.size() * 20);
  for (const Group &g : groups) zel::tool::append_hex_line(g.blk, g.present, &out);
  return out;
}

std::vector<BlockStream> real_captures(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (const dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".hex") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<BlockStream> out;
  for (const std::string &name : names) {
    BlockStream s =
        to_block_stream(name.substr(0, name.size() - 4), load_hex_log(dir + "/" + name));
    s.pty_names = name.rfind("us_", 0) == 0 || name.rfind("ca_", 0) == 0 ? 1 : 0;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace zel::bench
