// One decoder run over a stream of block records: the library fed in
// buffers of a chip-like size, its events through the confirmation layer
// into the JSON printer or the station report.
#ifndef ZELRDS_TOOLS_DECODE_SESSION_H
#define ZELRDS_TOOLS_DECODE_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "confirm.h"
#include "events_json.h"
#include "summary.h"

namespace zelcli {

class DecodeSession {
 public:
  // out receives the JSON Lines; the caller flushes it.
  DecodeSession(const DecodeOptions &o, std::string &out);
  ~DecodeSession();
  DecodeSession(const DecodeSession &) = delete;
  DecodeSession &operator=(const DecodeSession &) = delete;

  // Starts a new stream: the decoder and the layer forget everything.
  void begin_stream();
  // Block records in stream order, any number of bytes.
  void feed(const uint8_t *records, std::size_t n);
  // One group of a hex log: its records, and when whole the group itself as
  // evidence for the confirmation layer.
  void feed_group(const uint16_t *blk, const bool *present, std::size_t n_records_bytes,
                  const uint8_t *records, uint8_t error_level);
  // Decodes what is left of the last buffer.
  void end_stream();

  Stats &stats() { return stats_; }
  // The station report of the stream so far.
  std::string report() const;

 private:
  void decode_chunk();
  static void cback(uint8_t event, void *payload, uint8_t app_id);

  const DecodeOptions &o_;
  EventContext ctx_;
  std::unique_ptr<EventSink> sink_;
  Station *station_ = nullptr;
  std::unique_ptr<Confirmer> confirm_;
  std::vector<uint8_t> chunk_;
  std::size_t fill_ = 0;
  Stats stats_;
};

}  // namespace zelcli

#endif  // ZELRDS_TOOLS_DECODE_SESSION_H
