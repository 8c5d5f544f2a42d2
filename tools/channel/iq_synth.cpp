// zelrds_iq_synth: the IQ test signal of the front end's tests and
// benchmarks. Each station's MPX (a WAV or FLAC file of any rate, from our
// modulator or a peer's) is resampled to the IQ rate, frequency-modulated
// at 75 kHz deviation at its own offset and level, and the stations are
// summed with complex white noise; written as cu8, cs8, cs16, cf32 or a
// two-channel IQ WAV.
//   zelrds_iq_synth --rate 2.4e6 --format cu8 --seconds 10 --noise-db -60
//                   --station a.wav:-300000:-20 --station b.wav:200000:-30:5 > band.cu8
#include <sndfile.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <complex>
// liquid-dsp takes std::complex when <complex> comes first.
#include <liquid/liquid.h>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zel_rds_iq.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kChunk = 1u << 14;

struct SndCloser {
  void operator()(SNDFILE *f) const { sf_close(f); }
};
using SndPtr = std::unique_ptr<SNDFILE, SndCloser>;

// One station: FILE:OFFSET_HZ:LEVEL_DB[:FROM_S[:TO_S]].
struct Station {
  std::string file;
  double offset_hz = 0, level_db = 0, from_s = 0, to_s = 1e30;
  SndPtr snd;
  int channels = 1;
  resamp_rrrf resamp = nullptr;
  std::vector<float> frames, mono, up;
  std::size_t up_pos = 0, up_len = 0;
  double phase = 0;
  bool ended = false;

  // The next MPX sample at the IQ rate (0 once the file has ended).
  float next() {
    while (up_pos == up_len) {
      const sf_count_t got = ended ? 0 : sf_readf_float(snd.get(), frames.data(), 1024);
      if (got <= 0) {
        ended = true;
        return 0;
      }
      for (sf_count_t i = 0; i < got; ++i)
        mono[static_cast<std::size_t>(i)] = frames[static_cast<std::size_t>(i) * channels];
      unsigned n = 0;
      resamp_rrrf_execute_block(resamp, mono.data(), static_cast<unsigned>(got), up.data(), &n);
      up_pos = 0;
      up_len = n;
    }
    return up[up_pos++];
  }
};

bool parse_station(const std::string &arg, Station &st) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = arg.find(':', from);
    parts.push_back(
        arg.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (parts.size() < 3 || parts.size() > 5) return false;
  st.file = parts[0];
  st.offset_hz = std::stod(parts[1]);
  st.level_db = std::stod(parts[2]);
  if (parts.size() > 3) st.from_s = std::stod(parts[3]);
  if (parts.size() > 4) st.to_s = std::stod(parts[4]);
  return true;
}

void put(const std::string &format, const std::complex<float> &x, std::vector<uint8_t> &out) {
  auto clip = [](float v, float lim) { return v > lim ? lim : v < -lim ? -lim : v; };
  if (format == "cu8") {
    out.push_back(static_cast<uint8_t>(std::lround(127.5f + clip(x.real() * 127.5f, 127.5f))));
    out.push_back(static_cast<uint8_t>(std::lround(127.5f + clip(x.imag() * 127.5f, 127.5f))));
  } else if (format == "cs8") {
    out.push_back(
        static_cast<uint8_t>(static_cast<int8_t>(std::lround(clip(x.real() * 128, 127)))));
    out.push_back(
        static_cast<uint8_t>(static_cast<int8_t>(std::lround(clip(x.imag() * 128, 127)))));
  } else if (format == "cs16") {
    for (float v : {x.real(), x.imag()}) {
      const auto s =
          static_cast<uint16_t>(static_cast<int16_t>(std::lround(clip(v * 32768, 32767))));
      out.push_back(static_cast<uint8_t>(s & 0xFF));
      out.push_back(static_cast<uint8_t>(s >> 8));
    }
  } else {
    float v[2] = {x.real(), x.imag()};
    const auto *b = reinterpret_cast<const uint8_t *>(v);
    out.insert(out.end(), b, b + sizeof v);
  }
}

int run(int argc, char **argv) {
  CLI::App app{"zelrds_iq_synth: stations' MPX signals FM-modulated into one IQ stream"};
  double rate = 2.4e6, seconds = 10, noise_db = -60;
  std::string format = "cu8", wav;
  std::vector<std::string> specs;
  uint32_t seed = 1;
  app.add_option("--rate", rate, "IQ sample rate, Hz")->check(CLI::Range(2e5, 2e7));
  app.add_option("--format", format, "cu8, cs8, cs16, cf32")
      ->check(CLI::IsMember({"cu8", "cs8", "cs16", "cf32"}));
  app.add_option("--wav", wav,
                 "Write a two-channel IQ WAV file instead (16-bit, or float with --format cf32)");
  app.add_option("--seconds", seconds, "Length of the stream");
  app.add_option("--noise-db", noise_db, "Power of the complex noise against full scale, dB");
  app.add_option("--seed", seed, "Noise seed");
  app.add_option(
         "--station", specs,
         "FILE:OFFSET_HZ:LEVEL_DB[:FROM_S[:TO_S]], the level of the carrier against full scale")
      ->required();
  CLI11_PARSE(app, argc, argv);

  std::vector<Station> stations(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    Station &st = stations[i];
    if (!parse_station(specs[i], st)) {
      std::fprintf(stderr, "zelrds_iq_synth: bad --station %s\n", specs[i].c_str());
      return 2;
    }
    SF_INFO info{};
    st.snd.reset(sf_open(st.file.c_str(), SFM_READ, &info));
    if (!st.snd) {
      std::fprintf(stderr, "zelrds_iq_synth: cannot read %s\n", st.file.c_str());
      return 1;
    }
    st.channels = info.channels;
    st.frames.resize(1024 * static_cast<std::size_t>(info.channels));
    st.mono.resize(1024);
    const float r = static_cast<float>(rate / info.samplerate);
    // One polyphase stage (liquid-dsp's multi-stage resampler leaks a
    // design object in the version Debian has): 7 taps a side, the MPX
    // band kept to 0.45 of the file's rate.
    st.resamp = resamp_rrrf_create(r, 7, 0.45f, 60.0f, 64);
    st.up.resize(static_cast<std::size_t>(1024 * (r + 1)) + 64);
  }
  SndPtr out_wav;
  if (!wav.empty()) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (format == "cf32" ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    out_wav.reset(sf_open(wav.c_str(), SFM_WRITE, &info));
    if (!out_wav) {
      std::fprintf(stderr, "zelrds_iq_synth: cannot write %s\n", wav.c_str());
      return 1;
    }
  }
  std::mt19937 rng(seed);
  std::normal_distribution<float> gauss(
      0.0f, static_cast<float>(std::sqrt(std::pow(10.0, noise_db / 10) / 2)));
  const double dev = 2 * kPi * ZEL_RDS_FM_DEVIATION_HZ / rate;
  const auto total = static_cast<uint64_t>(seconds * rate);
  std::vector<std::complex<float>> block(kChunk);
  std::vector<uint8_t> bytes;
  std::vector<float> lr;
  for (uint64_t done = 0; done < total;) {
    const std::size_t n = total - done < kChunk ? static_cast<std::size_t>(total - done) : kChunk;
    for (std::size_t i = 0; i < n; ++i) block[i] = {gauss(rng), gauss(rng)};
    for (Station &st : stations) {
      const auto amp = static_cast<float>(std::pow(10.0, st.level_db / 20));
      const double step = 2 * kPi * st.offset_hz / rate;
      for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(done + i) / rate;
        if (t < st.from_s) continue;
        st.phase += step + dev * st.next();
        if (st.phase > kPi) st.phase -= 2 * kPi * std::floor((st.phase + kPi) / (2 * kPi));
        if (st.phase < -kPi) st.phase += 2 * kPi * std::floor((kPi - st.phase) / (2 * kPi));
        if (t < st.to_s) block[i] += std::polar(amp, static_cast<float>(st.phase));
      }
    }
    if (out_wav) {
      lr.resize(2 * n);
      for (std::size_t i = 0; i < n; ++i)
        lr[2 * i] = block[i].real(), lr[2 * i + 1] = block[i].imag();
      sf_writef_float(out_wav.get(), lr.data(), static_cast<sf_count_t>(n));
    } else {
      bytes.clear();
      for (std::size_t i = 0; i < n; ++i) put(format, block[i], bytes);
      if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) return 1;
    }
    done += n;
  }
  for (Station &st : stations) resamp_rrrf_destroy(st.resamp);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception &e) { std::fprintf(stderr, "zelrds_iq_synth: %s\n", e.what()); }
  return 70;
}
