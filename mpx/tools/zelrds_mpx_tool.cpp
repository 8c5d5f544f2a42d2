// zelrds_mpx_tool: the signal library's test and bench program.
//   encode: a station -> core encoder -> modulator -> WAV or raw s16
//   decode: a WAV/FLAC file or raw s16 -> demodulator -> synchroniser ->
//           decoder -> PI, PS, RadioText, clock time and a summary
//   channel: a WAV through the channel simulator (noise, offsets, echo, FM)
#include <sndfile.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chain.h"
#include "channel.h"

namespace {

constexpr std::size_t kChunk = 4096;

struct SndCloser {
  void operator()(SNDFILE *f) const { sf_close(f); }
};
using SndPtr = std::unique_ptr<SNDFILE, SndCloser>;

// ---- encode ----------------------------------------------------------------

struct EncodeArgs {
  zel::mpx::Station st;
  std::string pi = "D311";
  double rate = 228000;
  double seconds = 10;
  bool pilot = false;
  std::string audio, file;
  float rds_level = ZEL_RDS_MPX_RDS_LEVEL, pilot_level = ZEL_RDS_MPX_PILOT_LEVEL;
  int preemphasis = 50;
  bool write_only = false;  // zeros written, no modulator run (speed baseline)
};

size_t read_audio(float *lr, size_t frames, void *ctx) {
  auto *f = static_cast<SNDFILE *>(ctx);
  SF_INFO info{};
  (void)info;
  return static_cast<size_t>(sf_readf_float(f, lr, static_cast<sf_count_t>(frames)));
}

int encode(const EncodeArgs &a) {
  zel::mpx::Station st = a.st;
  st.pi = static_cast<uint16_t>(std::stoul(a.pi, nullptr, 16));
  zel::mpx::start_encoder(st);
  zel_rds_mod_config cfg;
  ZEL_RdsModDefaults(&cfg);
  cfg.sample_rate_hz = a.rate;
  cfg.rds_level = a.rds_level;
  cfg.pilot_level = a.pilot || !a.audio.empty() ? a.pilot_level : 0;
  cfg.preemphasis_us = static_cast<uint8_t>(a.preemphasis);
  cfg.groups = zel::mpx::next_group;
  SndPtr audio;
  if (!a.audio.empty()) {
    SF_INFO info{};
    audio.reset(sf_open(a.audio.c_str(), SFM_READ, &info));
    if (!audio || info.channels != 2) {
      std::fprintf(stderr, "zelrds_mpx_tool: %s: not a stereo sound file\n", a.audio.c_str());
      return 1;
    }
    cfg.audio = read_audio;
    cfg.audio_rate_hz = info.samplerate;
    cfg.ctx = audio.get();
  }
  zel_rds_mod *m = ZEL_RdsModCreate(&cfg);
  if (!m) {
    std::fprintf(stderr, "zelrds_mpx_tool: modulator settings refused\n");
    return 1;
  }
  SndPtr out;
  if (!a.file.empty()) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(a.rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (a.file.size() > 5 && a.file.compare(a.file.size() - 5, 5, ".flac") == 0)
      info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    out.reset(sf_open(a.file.c_str(), SFM_WRITE, &info));
    if (!out) {
      std::fprintf(stderr, "zelrds_mpx_tool: %s: %s\n", a.file.c_str(), sf_strerror(nullptr));
      ZEL_RdsModDestroy(m);
      return 1;
    }
    // Peaks beyond full scale (pre-emphasised audio) clip rather than wrap.
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  auto total = static_cast<uint64_t>(a.seconds * a.rate);
  std::vector<float> buf(kChunk);
  std::vector<int16_t> pcm(kChunk);
  while (total > 0) {
    const std::size_t n = total < kChunk ? static_cast<std::size_t>(total) : kChunk;
    if (!a.write_only) ZEL_RdsModGenerate(m, buf.data(), n);
    if (out) {
      sf_write_float(out.get(), buf.data(), static_cast<sf_count_t>(n));
    } else {
      zel::mpx::to_s16(buf.data(), pcm.data(), n);
      if (std::fwrite(pcm.data(), sizeof(int16_t), n, stdout) != n) break;
    }
    total -= n;
  }
  ZEL_RdsModDestroy(m);
  return 0;
}

// ---- decode ----------------------------------------------------------------

struct DecodeArgs {
  std::string input = "-";
  double rate = 171000;
  int channel = 1;
  bool hex = false;
  bool hex_levels = false;
  bool quiet = false;
  bool read_only = false;  // read the samples and nothing else (speed baseline)
  int correction = ZEL_RDS_CORRECT_DEFAULT;
};

bool g_hex = false;

void print_event(uint8_t event, void *payload, uint8_t) {
  if (g_hex) return;
  switch (event) {
    case ZEL_RDS_EVT_PI:
      std::printf("PI %04X\n", *static_cast<const uint16_t *>(payload));
      break;
    case ZEL_RDS_EVT_PS:
      std::printf("PS %.8s\n", static_cast<const zel_rds_name_evt *>(payload)->p_text);
      break;
    case ZEL_RDS_EVT_RT: {
      const auto *rt = static_cast<const zel_rds_rt_evt *>(payload);
      // The text ends at a carriage return when the station sends one.
      if (rt->complete) {
        const char *t = reinterpret_cast<const char *>(rt->p_text);
        std::printf("RT %.*s\n", static_cast<int>(std::strcspn(t, "\r")), t);
      }
      break;
    }
    case ZEL_RDS_EVT_CT: {
      const auto *ct = static_cast<const zel_rds_ct *>(payload);
      std::printf("CT mjd %u %02u:%02u UTC offset %c%u\n", ct->mjd, ct->hour, ct->minute,
                  ct->offset_sign ? '-' : '+', ct->offset);
      break;
    }
    default:
      break;
  }
}

// Groups in the hex form of RDS Spy and redsea: four blocks, ---- for a block
// not received intact; with levels, each block received with ":" and its
// error level (for the benchmarks, which count the groups the decoder uses).
struct HexPrinter {
  char blk[4][8];
  int next = 0;
  bool levels = false;
  void block(const uint8_t *rec) {
    const unsigned id = rec[0] >> 4, level = (rec[0] >> 2) & 3;
    const int slot = id == 4 ? 2 : static_cast<int>(id);
    if (slot == 0 && next != 0) emit();
    if (level == 3) std::snprintf(blk[slot], sizeof blk[slot], "----");
    else if (levels) std::snprintf(blk[slot], sizeof blk[slot], "%02X%02X:%u", rec[1], rec[2], level);
    else std::snprintf(blk[slot], sizeof blk[slot], "%02X%02X", rec[1], rec[2]);
    next = slot + 1;
    if (next == 4) emit();
  }
  void emit() {
    for (int i = next; i < 4; ++i) std::snprintf(blk[i], sizeof blk[i], "----");
    std::printf("%s %s %s %s\n", blk[0], blk[1], blk[2], blk[3]);
    next = 0;
  }
};

int decode(const DecodeArgs &a) {
  g_hex = a.hex;
  SndPtr in;
  SF_INFO info{};
  FILE *raw = nullptr;
  double rate = a.rate;
  if (a.input != "-") {
    in.reset(sf_open(a.input.c_str(), SFM_READ, &info));
    if (in) {
      rate = info.samplerate;
      if (a.channel < 1 || a.channel > info.channels) {
        std::fprintf(stderr, "zelrds_mpx_tool: %s has %d channels\n", a.input.c_str(), info.channels);
        return 1;
      }
    } else if (!(raw = std::fopen(a.input.c_str(), "rb"))) {
      std::fprintf(stderr, "zelrds_mpx_tool: cannot open %s\n", a.input.c_str());
      return 1;
    }
  } else {
    raw = stdin;
  }
  zel::mpx::Receiver rx(rate, static_cast<uint8_t>(a.correction));
  if (!rx.ok()) {
    std::fprintf(stderr, "zelrds_mpx_tool: sample rate %.0f Hz refused\n", rate);
    return 1;
  }
  ZEL_FmRDSInitDecoder();
  ZEL_FmRDSRegister(0, ZEL_RDS_MASK_ALL, print_event, 1);
  HexPrinter hex{};
  hex.levels = a.hex_levels;
  rx.keep = false;
  rx.on_block = [&](const uint8_t *rec) {
    uint8_t copy[3] = {rec[0], rec[1], rec[2]};
    ZEL_FmRDSDecode(1, copy, 3);
    if (a.hex) hex.block(rec);
  };
  if (in) {
    const auto ch = static_cast<std::size_t>(info.channels);
    std::vector<float> frames(kChunk * ch), mono(kChunk);
    sf_count_t got;
    while ((got = sf_readf_float(in.get(), frames.data(), kChunk)) > 0) {
      for (sf_count_t i = 0; i < got; ++i) mono[static_cast<std::size_t>(i)] = frames[static_cast<std::size_t>(i) * ch + static_cast<std::size_t>(a.channel - 1)];
      if (!a.read_only) rx.feed(mono.data(), static_cast<std::size_t>(got));
    }
  } else {
    std::vector<int16_t> buf(kChunk);
    std::size_t got;
    while ((got = std::fread(buf.data(), sizeof(int16_t), kChunk, raw)) > 0)
      if (!a.read_only) rx.feed(buf.data(), got);
    if (raw != stdin) std::fclose(raw);
  }
  rx.flush();
  if (a.hex && hex.next != 0) hex.emit();
  const zel_rds_sync &s = rx.sync();
  const zel_rds_demod_stats st = rx.stats();
  if (!a.quiet)
    std::fprintf(stderr,
                 "summary: %.1f s, blocks sent %.0f, received %u (clean %u, corrected %u+%u, "
                 "uncorrectable %u), block error rate %.4f, syncs %u, losses %u, rds level %.4f, "
                 "pilot %s (level %.4f), carrier offset %+.1f Hz, clock offset %+.0f ppm\n",
                 static_cast<double>(st.samples) / rate, rx.blocks_sent(), s.blocks, s.by_level[0],
                 s.by_level[1], s.by_level[2], s.by_level[3], rx.block_error_rate(), s.acquired,
                 s.lost, static_cast<double>(st.rds_level), st.pilot_locked ? "locked" : "none",
                 static_cast<double>(st.pilot_level), static_cast<double>(st.carrier_offset_hz),
                 static_cast<double>(st.clock_offset_ppm));
  std::printf("BLER %.6f\n", rx.block_error_rate());
  return 0;
}

// ---- channel ---------------------------------------------------------------

int channel(const std::string &in_path, const std::string &out_path, const zel::mpx::ChannelSettings &cs) {
  SF_INFO info{};
  SndPtr in(sf_open(in_path.c_str(), SFM_READ, &info));
  if (!in) {
    std::fprintf(stderr, "zelrds_mpx_tool: cannot open %s\n", in_path.c_str());
    return 1;
  }
  SF_INFO oinfo{};
  oinfo.samplerate = info.samplerate;
  oinfo.channels = 1;
  oinfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SndPtr out(sf_open(out_path.c_str(), SFM_WRITE, &oinfo));
  if (!out) {
    std::fprintf(stderr, "zelrds_mpx_tool: cannot write %s\n", out_path.c_str());
    return 1;
  }
  // Noise peaks and an FM discriminator's clicks clip rather than wrap.
  sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The whole signal: the clock offset resamples it and the noise is set
  // against its RDS power.
  std::vector<float> x(static_cast<std::size_t>(info.frames));
  std::vector<float> frames(kChunk * static_cast<std::size_t>(info.channels));
  std::size_t pos = 0;
  sf_count_t got;
  while ((got = sf_readf_float(in.get(), frames.data(), kChunk)) > 0 && pos < x.size())
    for (sf_count_t i = 0; i < got && pos < x.size(); ++i) x[pos++] = frames[static_cast<std::size_t>(i * info.channels)];
  const std::vector<float> y = zel::mpx::apply_channel(x, info.samplerate, cs);
  sf_write_float(out.get(), y.data(), static_cast<sf_count_t>(y.size()));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{"zelrds_mpx_tool: RDS in the FM multiplex signal (test and bench program)"};
  app.require_subcommand(1);

  EncodeArgs ea;
  auto *enc = app.add_subcommand("encode", "a station to MPX (raw s16 on stdout, or --file)");
  enc->add_option("--pi", ea.pi, "PI code, hex");
  enc->add_option("--ps", ea.st.ps, "programme service name");
  enc->add_option("--rt", ea.st.rt, "RadioText");
  enc->add_option("--rate", ea.rate, "sample rate, Hz");
  enc->add_option("--seconds", ea.seconds, "length");
  enc->add_flag("--pilot", ea.pilot, "send the 19 kHz pilot");
  enc->add_option("--audio", ea.audio, "stereo audio file mixed in (pilot implied)");
  enc->add_option("--rds-level", ea.rds_level, "RDS peak, share of full deviation");
  enc->add_option("--pilot-level", ea.pilot_level, "pilot, share of full deviation");
  enc->add_option("--preemphasis", ea.preemphasis, "0, 50 or 75 us")->check(CLI::IsMember({0, 50, 75}));
  enc->add_option("--file", ea.file, "WAV or FLAC file to write");
  enc->add_flag("--write-only", ea.write_only, "write silence without modulating (a speed baseline)");

  DecodeArgs da;
  auto *dec = app.add_subcommand("decode", "MPX (WAV/FLAC, or raw s16) to PI, PS, RadioText");
  dec->add_option("input", da.input, "file, or - for raw s16 on stdin");
  dec->add_option("--rate", da.rate, "rate of raw input, Hz");
  dec->add_option("--channel", da.channel, "channel of a sound file, from 1");
  dec->add_flag("--hex", da.hex, "print groups as hex instead of events");
  dec->add_flag("--levels", da.hex_levels, "with --hex: each block's error level after a colon");
  dec->add_flag("--quiet", da.quiet, "no summary on stderr");
  dec->add_flag("--read-only", da.read_only, "only read the samples (a speed baseline)");
  dec->add_option("--correction", da.correction, "0 none, 1 bursts of 2, 2 bursts of 5")->check(CLI::Range(0, 2));

  zel::mpx::ChannelSettings cs;
  std::string cin, cout;
  auto *chn = app.add_subcommand("channel", "a WAV through the channel simulator");
  chn->add_option("input", cin)->required();
  chn->add_option("output", cout)->required();
  chn->add_option("--snr", cs.snr_db, "RDS signal to noise in its 4.75 kHz band, dB (none if absent)");
  chn->add_option("--cnr", cs.cnr_db, "with --fm: carrier to noise in 200 kHz at RF, dB");
  chn->add_option("--carrier-hz", cs.carrier_hz, "shift of the spectrum, Hz");
  chn->add_option("--clock-ppm", cs.clock_ppm, "sample clock offset, ppm");
  chn->add_option("--echo-us", cs.echo_us, "delay of a second path, us");
  chn->add_option("--echo-gain", cs.echo_gain, "its gain");
  chn->add_option("--fade", cs.fade_s, "a fade: seconds from..to of silence")->expected(2);
  chn->add_flag("--fm", cs.fm, "a whole FM link: modulate at 75 kHz deviation, noise at RF, demodulate");
  chn->add_option("--seed", cs.seed, "noise seed");

  CLI11_PARSE(app, argc, argv);
  if (*enc) return encode(ea);
  if (*dec) return decode(da);
  return channel(cin, cout, cs);
}
