#include "common/iq_input.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "common/bits_input.h"

#ifdef ZELRDS_TOOL_MPX
#include <sndfile.h>

#include "chain.h"
#include "zel_rds_iq.h"
#endif

namespace zel::tool {
namespace {

constexpr const char *kMetaSuffix = ".sigmf-meta";
constexpr const char *kDataSuffix = ".sigmf-data";

bool ends_with(const std::string &s, const char *suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

ReadEnd refuse(const InputNote &note, Stats &st, const std::string &why) {
  ++st.bad_lines;
  std::fprintf(stderr, "%s: %s\n", note.name.c_str(), why.c_str());
  return ReadEnd::kStopped;
}

}  // namespace

int iq_format_by_name(const std::string &name) {
  // Our names, then SigMF's (core:datatype) for the same layouts.
  static const std::pair<const char *, int> kNames[] = {
      {"cu8", 0}, {"cs8", 1}, {"cs16", 2}, {"cf32", 3}, {"ci8", 1}, {"ci16_le", 2}, {"cf32_le", 3}};
  for (const auto &n : kNames) {
    if (name == n.first) return n.second;
  }
  return -1;
}

bool is_sigmf_path(const std::string &path) { return ends_with(path, kMetaSuffix) || ends_with(path, kDataSuffix); }

std::vector<std::pair<std::string, std::string>> iq_report(const IqFigures &f) {
  std::vector<std::pair<std::string, std::string>> r;
  if (!f.present) return r;
  char buf[160];
  if (f.frequency_hz > 0) {
    std::snprintf(buf, sizeof buf, "%.3f MHz (offset %+.0f Hz in %.3f MS/s), level %.1f dBFS",
                  (f.frequency_hz + f.offset_hz) / 1e6, f.offset_hz, f.rate_hz / 1e6, static_cast<double>(f.level_db));
  } else {
    std::snprintf(buf, sizeof buf, "offset %+.0f Hz in %.3f MS/s, level %.1f dBFS", f.offset_hz, f.rate_hz / 1e6,
                  static_cast<double>(f.level_db));
  }
  r.emplace_back("Station", buf);
  return r;
}

#ifndef ZELRDS_TOOL_MPX

namespace {
class NoIq : public InputForm {
 public:
  ReadEnd read(ByteReader &, const InputNote &note, RecordFeed &, Stats &st) override {
    return refuse(note, st, "this zelrds was built without the signal library (liquid-dsp, libsndfile)");
  }
};
}  // namespace

std::unique_ptr<InputForm> make_iq_input(const IqInputSettings &) { return std::make_unique<NoIq>(); }

#else

namespace {

constexpr std::size_t kSamples = 1u << 16;

struct SndCloser {
  void operator()(SNDFILE *f) const { sf_close(f); }
};
using SndPtr = std::unique_ptr<SNDFILE, SndCloser>;
struct FmCloser {
  void operator()(zel_rds_fm *f) const { ZEL_RdsFmDestroy(f); }
};
using FmPtr = std::unique_ptr<zel_rds_fm, FmCloser>;

// What a SigMF recording's metadata says.
struct SigmfMeta {
  std::string datatype;
  double rate_hz = 0, frequency_hz = 0;
};

bool read_sigmf_meta(const std::string &path, SigmfMeta &m, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open the metadata '" + path + "'";
    return false;
  }
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("global") || !j["global"].is_object()) {
    *error = "'" + path + "' is no SigMF metadata (a JSON object with \"global\")";
    return false;
  }
  const nlohmann::json &g = j["global"];
  if (g.contains("core:datatype") && g["core:datatype"].is_string()) m.datatype = g["core:datatype"];
  if (g.contains("core:sample_rate") && g["core:sample_rate"].is_number()) m.rate_hz = g["core:sample_rate"];
  if (j.contains("captures") && j["captures"].is_array() && !j["captures"].empty()) {
    const nlohmann::json &c = j["captures"][0];
    if (c.is_object() && c.contains("core:frequency") && c["core:frequency"].is_number())
      m.frequency_hz = c["core:frequency"];
  }
  if (m.datatype.empty() || m.rate_hz <= 0) {
    *error = "'" + path + "' lacks core:datatype or core:sample_rate";
    return false;
  }
  return true;
}

class IqInput : public InputForm {
 public:
  explicit IqInput(const IqInputSettings &s) : s_(s) {}

  ReadEnd read(ByteReader &in, const InputNote &note, RecordFeed &feed, Stats &st) override {
    const std::string path = note.path != nullptr ? note.path : "";
    if (is_sigmf_path(path)) return read_sigmf(path, note, feed, st);
    const uint8_t *head;
    const std::size_t head_n = in.peek(&head);
    if (head_n >= 12 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
        std::memcmp(head + 8, "WAVE", 4) == 0)
      return read_wav(note, feed, st);
    if (s_.rate_hz <= 0) return refuse(note, st, "raw IQ samples need --rate");
    const int format = iq_format_by_name(s_.format.empty() ? "cu8" : s_.format);
    if (format < 0) return refuse(note, st, "unknown IQ format '" + s_.format + "' (cu8, cs8, cs16, cf32)");
    return read_raw(in, nullptr, static_cast<uint8_t>(format), s_.rate_hz, s_.frequency_hz, note, feed, st);
  }

 private:
  // Feeds the front end, the demodulator and the synchroniser; records on
  // to the feed, figures into the stats.
  class Chain {
   public:
    Chain(zel_rds_fm *fm, double rate_hz, const IqInputSettings &s, double frequency_hz, RecordFeed &feed,
          Stats &st)
        : fm_(fm), rx_(ZEL_RdsFmMpxRate(fm), s.correction), feed_(feed), st_(st), last_(rx_.sync()) {
      mpx_.resize(ZEL_RdsFmMaxOut(fm, kSamples));
      IqFigures &f = st.iq;
      f.present = true;
      f.frequency_hz = frequency_hz;
      f.offset_hz = s.offset_hz;
      f.rate_hz = rate_hz;
      if (frequency_hz > 0) feed.station_frequency(frequency_hz + s.offset_hz);
    }
    bool ok() const { return rx_.ok(); }

    // n samples (at most kSamples).
    bool feed(uint8_t format, const void *iq, std::size_t n) {
      const std::size_t m = ZEL_RdsFmExecute(fm_, format, iq, n, mpx_.data());
      rx_.feed(mpx_.data(), m);
      return step();
    }

    ReadEnd end(const InputNote &note) {
      rx_.flush();
      if (!step()) return ReadEnd::kStopped;
      if (rx_.sync().acquired == 0) {
        ++st_.bad_lines;
        std::fprintf(stderr, "%s: no RDS found in %.1f s of signal\n", note.name.c_str(), rx_.seconds());
      }
      return ReadEnd::kDone;
    }

   private:
    bool step() {
      const bool ok = rx_.records.empty() || feed_.records(rx_.records.data(), rx_.records.size());
      rx_.records.clear();
      add_sync_counters(st_.sync, rx_.sync(), last_);
      const zel_rds_demod_stats d = rx_.stats();
      SignalFigures &f = st_.signal;
      f.present = true;
      f.seconds = rx_.seconds();
      f.blocks_sent = rx_.blocks_sent();
      f.rds_level = d.rds_level;
      f.pilot_level = d.pilot_level;
      f.carrier_offset_hz = d.carrier_offset_hz;
      f.clock_offset_ppm = d.clock_offset_ppm;
      f.pilot_locked = d.pilot_locked != 0;
      zel_rds_fm_stats fs;
      ZEL_RdsFmStats(fm_, &fs);
      st_.iq.level_db = fs.level_db;
      return ok;
    }

    zel_rds_fm *fm_;
    zel::mpx::Receiver rx_;
    RecordFeed &feed_;
    Stats &st_;
    zel_rds_sync last_;
    std::vector<float> mpx_;
  };

  FmPtr front_end(double rate_hz, const InputNote &note, Stats &st, ReadEnd *refused) {
    FmPtr fm(ZEL_RdsFmCreate(rate_hz, s_.offset_hz));
    if (!fm) {
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "the FM front end refuses %.0f Hz at an offset of %+.0f Hz (rates %.0f to %.0f Hz, the "
                    "station's channel of +-%.0f Hz within the band)",
                    rate_hz, s_.offset_hz, ZEL_RDS_FM_MIN_RATE_HZ, ZEL_RDS_FM_MAX_RATE_HZ, ZEL_RDS_FM_STOP_HZ);
      *refused = refuse(note, st, buf);
    }
    return fm;
  }

  // Raw samples from the reader, or from file when given.
  ReadEnd read_raw(ByteReader &in, std::FILE *file, uint8_t format, double rate_hz, double frequency_hz,
                   const InputNote &note, RecordFeed &feed, Stats &st) {
    ReadEnd refused = ReadEnd::kStopped;
    FmPtr fm = front_end(rate_hz, note, st, &refused);
    if (!fm) return refused;
    Chain chain(fm.get(), rate_hz, s_, frequency_hz, feed, st);
    if (!chain.ok()) return refuse(note, st, "the demodulator refuses the MPX rate");
    const std::size_t size = ZEL_RdsIqSampleBytes(format);
    // Samples are handed on whole; a piece may end inside one.
    std::vector<uint8_t> carry;
    carry.reserve(size);
    std::vector<uint8_t> buf(file != nullptr ? kSamples * size : 0);
    const uint8_t *p;
    std::size_t n;
    for (;;) {
      if (file != nullptr) {
        n = std::fread(buf.data(), 1, buf.size(), file);
        if (n == 0) break;
        p = buf.data();
      } else if (!in.next_bytes(&p, &n)) {
        break;
      }
      while (!carry.empty() && carry.size() < size && n > 0) carry.push_back(*p++), --n;
      if (carry.size() == size) {
        if (!chain.feed(format, carry.data(), 1)) return ReadEnd::kStopped;
        carry.clear();
      }
      while (n >= size) {
        const std::size_t k = n / size < kSamples ? n / size : kSamples;
        if (!chain.feed(format, p, k)) return ReadEnd::kStopped;
        p += k * size;
        n -= k * size;
      }
      carry.assign(p, p + n);
    }
    return chain.end(note);
  }

  ReadEnd read_sigmf(const std::string &path, const InputNote &note, RecordFeed &feed, Stats &st) {
    const std::string base = path.substr(0, path.size() - std::strlen(kMetaSuffix));
    SigmfMeta meta;
    std::string error;
    if (!read_sigmf_meta(base + kMetaSuffix, meta, &error)) return refuse(note, st, error);
    const int format = iq_format_by_name(meta.datatype);
    if (format < 0)
      return refuse(note, st, "SigMF datatype '" + meta.datatype + "' is not read (cu8, ci8, ci16_le, cf32_le)");
    std::FILE *data = std::fopen((base + kDataSuffix).c_str(), "rb");
    if (data == nullptr) return refuse(note, st, "cannot open the samples '" + base + kDataSuffix + "'");
    ByteReader unused(data);
    const ReadEnd end = read_raw(unused, data, static_cast<uint8_t>(format), meta.rate_hz,
                                 s_.frequency_hz > 0 ? s_.frequency_hz : meta.frequency_hz, note, feed, st);
    std::fclose(data);
    return end;
  }

  ReadEnd read_wav(const InputNote &note, RecordFeed &feed, Stats &st) {
    if (note.path == nullptr)
      return refuse(note, st, "an IQ WAV file is read from its name, not from standard input");
    SF_INFO info{};
    SndPtr f(sf_open(note.path, SFM_READ, &info));
    if (!f) return refuse(note, st, std::string("not a sound file libsndfile reads: ") + sf_strerror(nullptr));
    if (info.channels != 2) return refuse(note, st, "an IQ WAV file has two channels, I and Q; this one has " +
                                                          std::to_string(info.channels));
    ReadEnd refused = ReadEnd::kStopped;
    FmPtr fm = front_end(info.samplerate, note, st, &refused);
    if (!fm) return refused;
    Chain chain(fm.get(), info.samplerate, s_, s_.frequency_hz, feed, st);
    if (!chain.ok()) return refuse(note, st, "the demodulator refuses the MPX rate");
    frames_.resize(2 * kSamples);
    sf_count_t got;
    while ((got = sf_readf_float(f.get(), frames_.data(), static_cast<sf_count_t>(kSamples))) > 0) {
      if (!chain.feed(ZEL_RDS_IQ_CF32, frames_.data(), static_cast<std::size_t>(got))) return ReadEnd::kStopped;
    }
    return chain.end(note);
  }

  IqInputSettings s_;
  std::vector<float> frames_;
};

}  // namespace

std::unique_ptr<InputForm> make_iq_input(const IqInputSettings &s) { return std::make_unique<IqInput>(s); }

#endif

}  // namespace zel::tool
