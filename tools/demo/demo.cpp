// `zelrds demo`: a built-in station encoded by the library, sent through a
// seeded noisy channel and decoded again, ending in the station report. The
// channel is the whole FM chain where the tool has the signal library: the
// groups modulated into the multiplex signal, frequency-modulated onto a
// carrier with noise at RF and demodulated (the signal library's channel
// simulator), then the demodulator, the bit synchroniser and the decoder.
// Without it, or with --link blocks, a channel of block records: lost
// blocks, raised error levels, a few undetected bit errors.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <set>

#include "common/block_records.h"
#include "common/cli.h"
#include "zel_rds_fields.h"
#include "decode/decode_session.h"
#include "encode/encode_cmd.h"

#ifdef ZELRDS_TOOL_MPX
#include "channel/channel_sim.h"
#include "common/bits_input.h"
#include "common/mpx_receiver.h"
#include "zel_rds_mpx.h"
#endif

namespace zel::tool {
namespace {

// A small generator of its own, so that a seed gives the same channel on
// every platform (xorshift64*).
class Noise {
 public:
  explicit Noise(unsigned seed) : s_(0x9E3779B97F4A7C15ULL ^ seed) { next(); }
  uint64_t next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1DULL;
  }
  // True with the given probability in percent.
  bool chance(double percent) {
    return static_cast<double>(next() >> 11) * 0x1.0p-53 * 100.0 < percent;
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() >> 33) % n; }

 private:
  uint64_t s_;
};

}  // namespace

void add_demo_command(CLI::App &app, DemoOptions &o) {
  CLI::App *cmd =
      app.add_subcommand("demo",
                         "Encode a built-in station, modulate it, pass it through a noisy FM link, "
                         "demodulate and decode it, and print the report");
  cmd->add_option("--seed", o.seed, "Seed of the channel's noise (default 1)");
  cmd->add_option("--link", o.link,
                  "The channel: mpx (default: the whole FM chain, modulator, FM link with noise,\n"
                  "demodulator) or blocks (block records lost or damaged at the rates below)")
      ->check(CLI::IsMember({"mpx", "blocks"}));
  cmd->add_option("--cnr", o.cnr_db,
                  "MPX: carrier to noise of the FM link in 200 kHz, dB (default 14)")
      ->check(CLI::Range(-10.0, 100.0));
  cmd->add_option("--loss", o.loss, "Blocks: percent of blocks lost (default 3)")
      ->check(CLI::Range(0.0, 100.0));
  cmd->add_option("--errors", o.errors,
                  "Blocks: percent of blocks received with error level 1..3 (default 5)")
      ->check(CLI::Range(0.0, 100.0));
  cmd->add_option("--flips", o.flips,
                  "Blocks: percent of blocks with a bit error the receiver missed (default 0.5)")
      ->check(CLI::Range(0.0, 100.0));
  cmd->add_option("--groups", o.groups,
                  "Groups sent (default 171, 15 s, through the FM link; 2280, 200 s, as blocks)")
      ->check(CLI::Range(1L, 10000000L));
  cmd->add_flag("--raw", o.raw, "Report from every library event, without the confirmation layer");
  cmd->footer(
      "Examples:\n"
      "  zelrds demo\n"
      "  zelrds demo --cnr 12\n"
      "  zelrds demo --link blocks --seed 7 --loss 20 --flips 2\n\n" +
      exit_status_help());
}

namespace {

// Counts the distinct names and complete texts the library reports.
class TextCounter : public EventSink {
 public:
  void on_event(uint8_t event, const void *payload) override {
    if (event == ZEL_RDS_EVT_PS) {
      const uint8_t *t = static_cast<const zel_rds_name_evt *>(payload)->p_text;
      ps.insert(std::string(reinterpret_cast<const char *>(t), 8));
    } else if (event == ZEL_RDS_EVT_RT) {
      const auto &e = *static_cast<const zel_rds_rt_evt *>(payload);
      if (e.complete != 0)
        rt.insert(std::string(reinterpret_cast<const char *>(e.p_text), ZEL_RDS_RT_LEN));
    }
  }
  std::set<std::string> ps, rt;
};

// What went through the channel: its block records and figures.
struct Channel {
  std::vector<uint8_t> records;
  // The block channel's damage.
  uint64_t lost = 0, raised = 0, flipped = 0, lost_groups = 0;
  Stats link;  // the FM link's figures
};

// The demo's station, encoded: group_count groups of 8 bytes, or a message.
std::string encode_demo_station(long group_count, std::vector<uint8_t> *groups) {
  Station st;
  const char *const kStation[][2] = {
      {"pi", "0xC0DE"},
      {"pty", "10"},
      {"tp", "1"},
      {"ps", "ZEL FM"},
      {"af", "87.6,94.2,101.3,104.8"},
      {"rt", "Morning Drive=programme.now"},
      {"rt", "Rain Song=item.title"},
      {"rt", "The Encoders=item.artist"},
      {"ptyn", "DEMO"},
      {"ct", "2024-06-01T08:30:00+02:00"},
  };
  std::string error;
  for (const auto &kv : kStation) {
    if (error.empty()) error = apply_setting(st, kv[0], kv[1]);
  }
  if (error.empty()) error = finish_station(st);
  if (!error.empty()) return error;
  return encode_station(st, group_count, false, [groups](const uint8_t *g) {
    groups->insert(groups->end(), g, g + ZEL_RDSE_GROUP_BYTES);
    return true;
  });
}

// One group through the block channel: blocks lost, error levels raised
// (beyond level 1 with the bit errors the receiver could not correct), a
// few bit errors the receiver missed.
void damage_group(const uint8_t *p, const DemoOptions &o, Noise &noise, Channel &ch) {
  uint16_t blk[4] = {0, 0, 0, 0};
  bool present[4] = {false, false, false, false};
  uint8_t levels[4] = {0, 0, 0, 0};
  for (int b = 0; b < 4; ++b) {
    present[b] = !noise.chance(o.loss);
    if (!present[b]) {
      ++ch.lost;
      continue;
    }
    uint16_t v = static_cast<uint16_t>(p[2 * b] << 8 | p[2 * b + 1]);
    unsigned level = 0;
    if (noise.chance(o.errors)) {
      level = 1 + noise.below(3);
      ++ch.raised;
      if (level >= 2)
        v = static_cast<uint16_t>(v ^ (1u << noise.below(16)) ^ (1u << noise.below(16)));
    } else if (noise.chance(o.flips)) {
      v = static_cast<uint16_t>(v ^ (1u << noise.below(16)));
      ++ch.flipped;
    }
    blk[b] = v;
    levels[b] = static_cast<uint8_t>(level);
  }
  if (!present[0] && !present[1] && !present[2] && !present[3]) ++ch.lost_groups;
  const bool version_b = zel_rds_out_group_type(p).version_b != 0;
  uint8_t rec[ZEL_RDS_GROUP_BYTES];
  ch.records.insert(ch.records.end(), rec,
                    rec + group_records(blk, present, levels, version_b, rec));
}

Channel block_channel(const std::vector<uint8_t> &groups, const DemoOptions &o) {
  Channel ch;
  Noise noise(o.seed);
  ch.records.reserve(groups.size() / ZEL_RDSE_GROUP_BYTES * ZEL_RDS_GROUP_BYTES);
  for (std::size_t g = 0; g + ZEL_RDSE_GROUP_BYTES <= groups.size(); g += ZEL_RDSE_GROUP_BYTES)
    damage_group(groups.data() + g, o, noise, ch);
  return ch;
}

#ifdef ZELRDS_TOOL_MPX
// The FM link's sample rate: the modulator's lower rate keeps the demo short.
constexpr double kLinkRateHz = 192000;

// The groups modulated into the multiplex signal at kLinkRateHz, a quarter
// group more so that the last group clears the filters.
std::vector<float> modulate(const std::vector<uint8_t> &groups) {
  struct Source {
    const std::vector<uint8_t> &groups;
    std::size_t next = 0;
  } src{groups};
  zel_rds_mod_config cfg;
  ZEL_RdsModDefaults(&cfg);
  cfg.sample_rate_hz = kLinkRateHz;
  cfg.groups = [](uint8_t *g, void *ctx) {
    auto &s = *static_cast<Source *>(ctx);
    // After the last group, the last again while the filters empty.
    std::memcpy(g, s.groups.data() + s.next, ZEL_RDSE_GROUP_BYTES);
    if (s.next + 2 * ZEL_RDSE_GROUP_BYTES <= s.groups.size()) s.next += ZEL_RDSE_GROUP_BYTES;
  };
  cfg.ctx = &src;
  zel_rds_mod *mod = ZEL_RdsModCreate(&cfg);
  const double per_group = kLinkRateHz * ZEL_RDS_GROUP_BITS / ZEL_RDS_BIT_RATE;
  const std::size_t whole_groups = groups.size() / ZEL_RDSE_GROUP_BYTES;
  const auto n = static_cast<std::size_t>((static_cast<double>(whole_groups) + 0.25) * per_group);
  std::vector<float> x(n);
  ZEL_RdsModGenerate(mod, x.data(), n);
  ZEL_RdsModDestroy(mod);
  return x;
}

// The groups through the whole FM chain (modulator, FM link with noise,
// the signal library's receiver) into block records and the link's figures.
Channel fm_channel(const std::vector<uint8_t> &groups, const DemoOptions &o) {
  ChannelSettings cs;
  cs.fm = true;
  cs.cnr_db = o.cnr_db;
  cs.seed = o.seed;
  const std::vector<float> y = apply_channel(modulate(groups), kLinkRateHz, cs);
  MpxReceiver rx(kLinkRateHz, ZEL_RDS_CORRECT_DEFAULT);
  rx.feed(y.data(), y.size());
  rx.flush();
  Channel ch;
  zel_rds_sync none;
  ZEL_RdsSyncInit(&none, ZEL_RDS_CORRECT_DEFAULT);
  add_sync_counters(ch.link.sync, rx.sync(), none);
  ch.link.signal = rx.figures(SignalFigures());
  ch.records.swap(rx.records);
  return ch;
}
#endif

// The distinct PS names and complete RadioTexts the library reports by its
// own rules, without the confirmation layer.
void count_texts(const std::vector<uint8_t> &records, std::size_t *ps, std::size_t *rt) {
  TextCounter counter;
  DecodeOptions raw;
  raw.raw = true;
  raw.mask = ZEL_RDS_MASK_PS | ZEL_RDS_MASK_RT;
  raw.output = OutputFormat::kSummary;
  std::string none;
  DecodeSession session(raw, none, false, &counter);
  session.begin_stream();
  session.records(records.data(), records.size());
  session.end_stream();
  *ps = counter.ps.size();
  *rt = counter.rt.size();
}

// The station report of the records, with the channel's figures.
std::string station_report(const Channel &ch, const DemoOptions &o, bool fm, std::size_t groups) {
  DecodeOptions dec;
  dec.output = OutputFormat::kSummary;
  dec.raw = o.raw;
  dec.mask = ZEL_RDS_MASK_ALL;
  std::string out;
  DecodeSession session(dec, out, false);
  session.begin_stream();
  session.records(ch.records.data(), ch.records.size());
  session.end_stream();
  // The block channel knows the group slots, which the records alone do not show.
  if (!fm) {
    session.stats().missing = ch.lost;
    session.stats().lines = groups;
    session.stats().lost_groups = ch.lost_groups;
  }
  session.stats().sync = ch.link.sync;
  session.stats().signal = ch.link.signal;
  return session.report();
}

// What the channel was, for the report's head.
std::string channel_text(const Channel &ch, const DemoOptions &o, bool fm) {
  char text[256];
  if (fm) {
    const SignalFigures &f = ch.link.signal;
    const SyncFigures &s = ch.link.sync;
    const double good = static_cast<double>(s.by_level[0] + s.by_level[1] + s.by_level[2]);
    const double bler = f.blocks_sent >= 1 && good < f.blocks_sent ? 1 - good / f.blocks_sent : 0;
    std::snprintf(
        text, sizeof text,
        "the FM chain with seed %u: modulated at 192 kHz, an FM link at 75 kHz deviation\n"
        "  with a carrier to noise of %.1f dB, demodulated: block error rate %.4f (BLER, %.2f %%).",
        o.seed, o.cnr_db, bler, 100 * bler);
  } else {
    std::snprintf(
        text, sizeof text,
        "a channel with seed %u:\n"
        "  %llu blocks lost, %llu with raised error levels, %llu with undetected bit errors.",
        o.seed, static_cast<unsigned long long>(ch.lost),
        static_cast<unsigned long long>(ch.raised), static_cast<unsigned long long>(ch.flipped));
  }
  return text;
}

}  // namespace

int run_demo(const DemoOptions &o) {
#ifdef ZELRDS_TOOL_MPX
  const bool fm = o.link != "blocks";
#else
  const bool fm = false;
  if (o.link == "mpx") {
    error_message(
        "this zelrds was built without the signal library (liquid-dsp, libsndfile): --link blocks "
        "only");
    return kExitUsage;
  }
#endif
  std::vector<uint8_t> groups;
  const std::string error = encode_demo_station(o.groups != 0 ? o.groups
                                                : fm          ? 171
                                                              : 2280,
                                                &groups);
  if (!error.empty()) {
    error_message(error);
    return kExitData;
  }
  const std::size_t group_count = groups.size() / ZEL_RDSE_GROUP_BYTES;
  // The channel once, as block records, so that both decoder runs below
  // see the same noise.
#ifdef ZELRDS_TOOL_MPX
  const Channel ch = fm ? fm_channel(groups, o) : block_channel(groups, o);
#else
  const Channel ch = block_channel(groups, o);
#endif
  std::size_t raw_ps = 0, raw_rt = 0;
  count_texts(ch.records, &raw_ps, &raw_rt);
  char head[768];
  std::snprintf(head, sizeof head,
                "zelrds demo: station 0xC0DE \"ZEL FM\" encoded, %zu groups sent through %s\n"
                "  By its own rules the library reported %zu PS names and %zu complete RadioTexts "
                "on the way;\n"
                "  %s\n\n",
                group_count, channel_text(ch, o, fm).c_str(), raw_ps, raw_rt,
                o.raw ? "the report below shows what they said last (--raw)."
                      : "the report below keeps what was received twice (--raw shows it all).");
  std::string out = head + station_report(ch, o, fm, group_count);
  if (!write_stdout(out) || std::fflush(stdout) != 0) {
    error_message("cannot write the output");
    return kExitIo;
  }
  return kExitOk;
}

}  // namespace zel::tool
