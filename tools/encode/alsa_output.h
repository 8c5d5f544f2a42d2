// The live signal to a sound card (`encode --live --output mpx --device
// NAME`): mono S16_LE samples at the MPX rate through ALSA, paced by the
// device's clock; underruns recovered and counted.
#ifndef ZELRDS_TOOLS_ENCODE_ALSA_OUTPUT_H
#define ZELRDS_TOOLS_ENCODE_ALSA_OUTPUT_H

#include <cstdint>
#include <memory>
#include <string>

namespace zel::tool {

class AlsaSink {
 public:
  virtual ~AlsaSink() = default;
  // Writes the whole frames of buf (s16le bytes) and erases them, waiting
  // while the device's buffer is full; false on an error it cannot recover.
  virtual bool write(std::string *buf) = 0;
  // Plays what is buffered, then closes.
  virtual void drain() = 0;
  virtual uint64_t underruns() const = 0;
};

// Opens the playback device for mono 16-bit samples at rate_hz (exactly:
// no resampling by ALSA), with about 0.2 s of buffer; null with the message
// when the device refuses (or the tool was built without ALSA).
std::unique_ptr<AlsaSink> open_alsa_sink(const std::string &device, unsigned rate_hz,
                                         std::string *error);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_ENCODE_ALSA_OUTPUT_H
