// `zelrds scan`: a wideband IQ stream through the signal library's band
// channeliser; the channels that hold a station (tools/scan/carriers.h)
// each through their own chain (FM front end, demodulator, synchroniser,
// on as many threads as there are cores) into their own decode session.
//
// The core decoder keeps all of its state in one control block, zel_rds_cb,
// and is called by one host at a time: each station keeps a copy of it,
// put in place before its records are decoded and taken back after, so
// that one decoder serves every station in turn.
#include "scan/scan_cmd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "common/iq_input.h"
#include "common/mpx_input.h"
#include "common/charset.h"
#include "decode/decode_session.h"
#include "scan/carriers.h"
#include "zel_rds_iq.h"

namespace zel::tool {
#ifdef ZELRDS_TOOL_MPX
namespace {

// One measuring block: the carriers are judged and the stations fed once
// a block.
constexpr double kBlockSeconds = 0.1;

// PI and PS of a station, for the table.
class StationNames : public EventSink {
 public:
  void on_event(uint8_t event, const void *payload) override {
    if (event == ZEL_RDS_EVT_PI) {
      pi = *static_cast<const uint16_t *>(payload);
      has_pi = true;
    } else if (event == ZEL_RDS_EVT_PS) {
      ps = rds_text(static_cast<const zel_rds_name_evt *>(payload)->p_text, ZEL_RDS_PS_LEN, 0);
    }
  }
  bool has_pi = false;
  uint16_t pi = 0;
  std::string ps;
};

struct Station {
  double frequency_hz = 0;  // or the offset from the centre, when that is not known
  StationNames names;
  std::unique_ptr<DecodeSession> session;
  std::unique_ptr<StationChain> chain;
  zel_rds_ctrl decoder{};          // the decoder's state of this station
  double first_s = 0, last_s = 0;  // when it was first and last on
  const float *samples = nullptr;  // this block's channel samples, when on
  std::size_t n = 0;

  // The station's decoder in place, its session the one events go to.
  void enter() {
    std::memcpy(&zel_rds_cb, &decoder, sizeof decoder);
    session->activate();
  }
  void leave() { std::memcpy(&decoder, &zel_rds_cb, sizeof decoder); }
};

std::string mhz(double hz, bool absolute) {
  char buf[40];
  std::snprintf(buf, sizeof buf, absolute ? "%.3f MHz" : "%+.3f MHz", hz / 1e6);
  return buf;
}

// The stations' signal work of one block, spread over the threads.
void process_all(const std::vector<Station *> &on, unsigned threads) {
  auto work = [&](std::size_t from) {
    for (std::size_t i = from; i < on.size(); i += threads)
      on[i]->chain->process(ZEL_RDS_IQ_CF32, on[i]->samples, on[i]->n);
  };
  if (threads <= 1 || on.size() <= 1) {
    threads = 1;
    work(0);
    return;
  }
  if (threads > on.size()) threads = static_cast<unsigned>(on.size());
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread &t : pool) t.join();
}

std::string table(const std::map<int, Station> &stations, bool absolute) {
  std::string t = "Stations     " + std::to_string(stations.size()) + "\n";
  char buf[200];
  std::snprintf(buf, sizeof buf, "  %-12s %-7s %-10s %-10s %-7s %s\n",
                absolute ? "MHz" : "offset MHz", "PI", "PS", "level dB", "BLER", "on s");
  t += buf;
  for (const auto &kv : stations) {
    const Station &s = kv.second;
    char pi[8] = "-";
    if (s.names.has_pi) std::snprintf(pi, sizeof pi, "0x%04X", s.names.pi);
    const std::string ps = s.names.ps.empty() ? "-" : "\"" + s.names.ps + "\"";
    std::snprintf(buf, sizeof buf, "  %-12.3f %-7s %-10s %-10.1f %-7.4f %.1f-%.1f\n",
                  s.frequency_hz / 1e6, pi, ps.c_str(),
                  static_cast<double>(s.session->stats().iq.level_db), s.chain->block_error_rate(),
                  s.first_s, s.last_s);
    t += buf;
  }
  return t;
}

}  // namespace
#endif

void add_scan_command(CLI::App &app, ScanOptions &o) {
  CLI::App *cmd = app.add_subcommand(
      "scan",
      "Find every FM station of a wideband IQ stream or recording and decode them all at once");
  cmd->add_option("FILE", o.file,
                  "The IQ samples: raw (--format, --rate), a two-channel IQ WAV file or a SigMF\n"
                  "recording (.sigmf-meta beside .sigmf-data); none or - reads standard input");
  const CLI::AsNumberWithUnit hz = hz_option();
  cmd->add_option("--rate", o.rate_hz,
                  "Sample rate of raw samples, Hz, a multiple of 100 kHz (2.4M, 1M)")
      ->transform(hz);
  cmd->add_option("--format", o.format,
                  "Raw samples: cu8 (rtl_sdr, the default), cs8, cs16 or cf32")
      ->check(CLI::IsMember({"cu8", "cs8", "cs16", "cf32"}));
  cmd->add_option(
         "--frequency", o.frequency_hz,
         "The frequency of the centre, Hz (a SigMF recording's own by default): stations are\n"
         "then named by their frequency_hz, else by their offset_hz from the centre")
      ->transform(hz)
      ->check(CLI::PositiveNumber);
  cmd->add_option("--output", o.output,
                  "jsonl (default: every event with its station's frequency) or summary (a report\n"
                  "per station, by frequency, and a table of them all)")
      ->check(CLI::IsMember({"jsonl", "summary"}));
  cmd->add_option("--events", o.events, "Events to print, as for decode (default all)");
  cmd->add_option("--threads", o.threads,
                  "Threads for the stations' signal work (default: one per core)")
      ->check(CLI::Range(1, 256));
  cmd->add_option("--on-db", o.on_db,
                  "A channel this far above the noise floor (the weakest channel) is taken as "
                  "a\nstation (default 6)");
  cmd->add_option("--off-db", o.off_db, "...and let go when it falls below this (default 3)");
  cmd->add_flag("--rbds", o.rbds, "RBDS programme type names and call signs (North America)");
  cmd->footer(
      "The band is split into the channels of the 100 kHz raster by a polyphase filter bank; a "
      "channel is a\n"
      "station once its power (the 200 kHz around it) has stood --on-db above the noise floor with "
      "its mean\n"
      "frequency within 25 kHz of its centre for 0.2 s, and stays one until it has been below "
      "--off-db or off\n"
      "centre for 1 s; a station that comes back goes on with its decoder.\n\n"
      "Examples:\n"
      "  rtl_sdr -f 98.5M -s 2.4M - | zelrds scan --rate 2.4M --frequency 98.5M\n"
      "  zelrds scan --output summary band.sigmf-meta\n\n" +
      exit_status_help());
}

#ifndef ZELRDS_TOOL_MPX
int run_scan(const ScanOptions &) {
  error_message("this zelrds was built without the signal library (liquid-dsp, libsndfile)");
  return kExitData;
}
#else
int run_scan(const ScanOptions &o) {
  DecodeOptions dec;
  dec.output = o.output == "summary" ? OutputFormat::kSummary : OutputFormat::kJsonl;
  dec.rbds = o.rbds;
  std::string error;
  if (!parse_event_list(o.events, &dec.mask, &dec.selected, &error)) {
    error_message("--events: " + error);
    return kExitUsage;
  }
  // The table needs PI and PS, whatever is printed.
  dec.mask |= ZEL_RDS_MASK_PI | ZEL_RDS_MASK_PS;

  const bool from_stdin = o.file.empty() || o.file == "-";
  std::FILE *f = from_stdin ? stdin : std::fopen(o.file.c_str(), "rb");
  if (f == nullptr) {
    error_message("cannot open '" + o.file + "': " + std::strerror(errno));
    return kExitInput;
  }
  const std::string name = from_stdin ? "<stdin>" : o.file;
  std::string text;
  text.reserve(1u << 17);
  ByteReader reader(f);
  reader.on_wait([&text] {
    write_stdout(text);
    std::fflush(stdout);
  });
  IqInputSettings is;
  is.format = o.format;
  is.rate_hz = o.rate_hz;
  is.frequency_hz = o.frequency_hz;
  const std::unique_ptr<IqSource> src =
      open_iq_source(reader, from_stdin ? "" : o.file, is, &error);
  if (!src) {
    error_message(name + ": " + error);
    return kExitData;
  }
  const bool absolute = src->frequency_hz > 0;
  // The raster's offset from the centre (a centre between raster lines).
  const double raster_hz =
      absolute ? std::round(src->frequency_hz / ZEL_RDS_BAND_RASTER_HZ) * ZEL_RDS_BAND_RASTER_HZ -
                     src->frequency_hz
               : 0;
  struct BandCloser {
    void operator()(zel_rds_band *b) const { ZEL_RdsBandDestroy(b); }
  };
  const std::unique_ptr<zel_rds_band, BandCloser> band(ZEL_RdsBandCreate(src->rate_hz, raster_hz));
  if (!band) {
    error_message(name +
                  ": the band channeliser needs a sample rate that is a multiple of 100 kHz, from "
                  "1 MHz (got " +
                  std::to_string(src->rate_hz) + " Hz)");
    return kExitData;
  }
  const unsigned channels = ZEL_RdsBandChannels(band.get());
  const double channel_rate = ZEL_RdsBandChannelRate(band.get());
  // Channels whose stop band lies inside the input.
  auto offset_of = [&](std::size_t c) {
    return raster_hz + (static_cast<double>(c) - channels / 2.0) * ZEL_RDS_BAND_RASTER_HZ;
  };
  std::size_t first = 0, last = channels - 1;
  while (std::fabs(offset_of(first)) + ZEL_RDS_FM_STOP_HZ > src->rate_hz / 2) ++first;
  while (std::fabs(offset_of(last)) + ZEL_RDS_FM_STOP_HZ > src->rate_hz / 2) --last;
  CarrierSettings cs;
  cs.on_db = o.on_db;
  cs.off_db = o.off_db;
  CarrierFinder finder(channels, first, last, cs);

  const auto block = static_cast<std::size_t>(src->rate_hz * kBlockSeconds);
  const std::size_t stride = ZEL_RdsBandMaxOut(band.get(), block);
  std::vector<uint8_t> in(block * ZEL_RdsIqSampleBytes(src->format));
  std::vector<float> out(2 * channels * stride), power(channels), mean(channels);
  const unsigned threads =
      o.threads > 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency());

  std::map<int, Station> stations;  // by channel, from the lowest frequency
  std::vector<Station *> on;
  double seconds = 0;
  bool output_ok = true;
  std::size_t n;
  while (output_ok && (n = src->read(in.data(), block)) > 0) {
    const std::size_t m = ZEL_RdsBandExecute(band.get(), src->format, in.data(), n, out.data(),
                                             stride, power.data(), mean.data());
    seconds += static_cast<double>(n) / src->rate_hz;
    finder.update(power.data(), mean.data());
    on.clear();
    for (std::size_t c = first; c <= last; ++c) {
      if (!finder.on(c)) continue;
      auto it = stations.find(static_cast<int>(c));
      if (it == stations.end()) {
        Station &s = stations[static_cast<int>(c)];
        s.frequency_hz = (absolute ? src->frequency_hz : 0) + offset_of(c);
        s.first_s = seconds - static_cast<double>(n) / src->rate_hz;
        s.session = std::make_unique<DecodeSession>(dec, text, true, &s.names);
        s.session->begin_stream();
        IqInputSettings chain_settings;
        chain_settings.correction = dec.correction;
        s.chain = StationChain::create(channel_rate, 0, chain_settings, *s.session,
                                       s.session->stats(), &error);
        if (!s.chain) {
          error_message(name + ": " + error);
          return kExitData;
        }
        s.session->station_frequency(s.frequency_hz, absolute);
        IqFigures &fig = s.session->stats().iq;
        fig.frequency_hz = absolute ? src->frequency_hz : 0;
        fig.offset_hz = offset_of(c);
        fig.rate_hz = src->rate_hz;
        s.leave();
        it = stations.find(static_cast<int>(c));
      }
      Station &s = it->second;
      s.samples = out.data() + 2 * c * stride;
      s.n = m;
      s.last_s = seconds;
      on.push_back(&s);
    }
    process_all(on, threads);
    for (Station *s : on) {
      s->enter();
      output_ok = s->chain->deliver() && s->session->output_ok();
      s->leave();
      if (!output_ok) break;
    }
  }
  const bool read_failed = reader.failed();
  const InputNote note = {name, false};
  for (auto &kv : stations) {
    Station &s = kv.second;
    s.enter();
    const std::string label = name + " " + mhz(s.frequency_hz, absolute);
    const InputNote station_note = {label, false};
    s.chain->end(station_note);
    s.session->end_stream();
    s.leave();
  }
  (void)note;
  if (dec.output == OutputFormat::kSummary && output_ok) {
    for (auto &kv : stations) {
      text +=
          "== " + mhz(kv.second.frequency_hz, absolute) + "\n" + kv.second.session->report() + "\n";
    }
    text += table(stations, absolute);
  }
  if (!from_stdin) std::fclose(f);
  if (!output_ok || !write_stdout(text) || std::fflush(stdout) != 0) {
    error_message(std::string("cannot write the output: ") + std::strerror(errno));
    return kExitIo;
  }
  if (read_failed) {
    error_message("cannot read '" + name + "': " + std::strerror(reader.error()));
    return kExitInput;
  }
  if (stations.empty()) {
    std::fprintf(stderr, "%s: no station found in %.1f s of %u channels\n", name.c_str(), seconds,
                 last - first + 1 > 0 ? static_cast<unsigned>(last - first + 1) : 0u);
    return kExitData;
  }
  return kExitOk;
}
#endif

}  // namespace zel::tool
