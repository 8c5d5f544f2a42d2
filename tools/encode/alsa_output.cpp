#include "encode/alsa_output.h"

#ifdef ZELRDS_TOOL_ALSA
#include <alsa/asoundlib.h>
#endif

namespace zel::tool {

#ifndef ZELRDS_TOOL_ALSA

std::unique_ptr<AlsaSink> open_alsa_sink(const std::string &, unsigned, std::string *error) {
  *error = "this zelrds was built without ALSA (libasound2-dev): no --device";
  return nullptr;
}

#else

namespace {

constexpr unsigned kBufferUs = 200000;  // the device's buffer: commands on air within it

class Sink : public AlsaSink {
 public:
  ~Sink() override {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
  }

  bool open(const std::string &device, unsigned rate_hz, std::string *error) {
    int rc = snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) {
      pcm_ = nullptr;
      *error = "cannot open the sound device '" + device + "': " + snd_strerror(rc);
      return false;
    }
    rc = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate_hz,
                            0, kBufferUs);
    if (rc < 0) {
      *error = "the sound device '" + device + "' refuses mono 16-bit samples at " +
               std::to_string(rate_hz) + " Hz: " + snd_strerror(rc);
      return false;
    }
    return true;
  }

  bool write(std::string *buf) override {
    const std::size_t frames = buf->size() / 2;
    std::size_t done = 0;
    while (done < frames) {
      const snd_pcm_sframes_t w = snd_pcm_writei(pcm_, buf->data() + 2 * done, frames - done);
      if (w < 0) {
        if (w == -EPIPE) ++underruns_;
        if (snd_pcm_recover(pcm_, static_cast<int>(w), 1) < 0) return false;
        continue;
      }
      done += static_cast<std::size_t>(w);
    }
    buf->erase(0, 2 * done);
    return true;
  }

  void drain() override { snd_pcm_drain(pcm_); }
  uint64_t underruns() const override { return underruns_; }

 private:
  snd_pcm_t *pcm_ = nullptr;
  uint64_t underruns_ = 0;
};

}  // namespace

std::unique_ptr<AlsaSink> open_alsa_sink(const std::string &device, unsigned rate_hz,
                                         std::string *error) {
  auto s = std::make_unique<Sink>();
  if (!s->open(device, rate_hz, error)) return nullptr;
  return s;
}

#endif

}  // namespace zel::tool
