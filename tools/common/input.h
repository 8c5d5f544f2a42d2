// Input of the decode command. A ByteReader reads a file in large pieces;
// an input form (one implementation per form: hex group logs, block
// records, ASCII bits in bits_input.h) turns its bytes into block records
// for the decoder. A new form (MPX samples) is one more InputForm.
#ifndef ZELRDS_TOOLS_INPUT_H
#define ZELRDS_TOOLS_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/block_records.h"

namespace zel::tool {

// Reads a stream in large pieces and hands out lines or raw bytes without
// allocating per line.
class ByteReader {
 public:
  explicit ByteReader(std::FILE *f);

  // Called before a read that would wait (a pipe or device with nothing
  // ready yet), so that a live input's output goes out as it is made.
  void on_wait(std::function<void()> fn) { on_wait_ = std::move(fn); }

  // Fills the buffer for format detection; returns the bytes available (at
  // least kPeekBytes unless the input is shorter).
  std::size_t peek(const uint8_t **p);
  // Skips a UTF-8 byte-order mark at the start of the stream.
  void skip_bom();

  // The next line, without its line end: "\n", "\r\n" or a lone "\r" (any
  // run of "\r" before a "\n" too). A line longer than kMaxLine is handed
  // out as its first kMaxLine bytes with *truncated set; the rest is
  // skipped. False at the end.
  bool next_line(const char **s, std::size_t *n, bool *truncated);

  // The next piece of raw bytes; false at the end.
  bool next_bytes(const uint8_t **p, std::size_t *n);

  // True when a read failed (as opposed to the end of the input).
  bool failed() const { return failed_; }
  int error() const { return errno_; }

  static constexpr std::size_t kMaxLine = 4096;
  static constexpr std::size_t kPeekBytes = 512;

 private:
  bool fill();
  void skip_line_rest();

  std::FILE *f_;
  std::function<void()> on_wait_;
  std::vector<uint8_t> buf_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false, skip_pending_ = false;
  int errno_ = 0;
};

// Where an input form delivers its records: the decode session.
class RecordFeed {
 public:
  virtual ~RecordFeed() = default;
  // One group slot of a log (a line): its records (none when every block
  // was lost) and the line's receive time, if it has one. False: stop (the
  // output cannot be written).
  virtual bool group(const uint8_t *records, std::size_t n, const char *rx_time,
                     std::size_t rx_time_len) = 0;
  // Records of a stream that does not show group slots (a receiver's
  // record stream), any number of whole records.
  virtual bool records(const uint8_t *records, std::size_t n) = 0;
  // Records of an RDS2 stream (1-3) of a receiver; ignored unless a feed
  // shows them.
  virtual bool stream_records(uint8_t stream, const uint8_t *records, std::size_t n) {
    (void)stream;
    (void)records;
    (void)n;
    return true;
  }
  // The frequency of the station the records come from (an IQ input), or
  // its offset from the centre when that is not known: every event is
  // labelled with it.
  virtual void station_frequency(double hz, bool absolute) { (void)hz, (void)absolute; }
};

// What the forms report on standard error, and where.
struct InputNote {
  const std::string &name;  // the file as shown in messages
  bool strict;              // stop at the first bad line
  const char *path =
      nullptr;  // the file by its name, for readers that open it themselves; null: stdin
};

enum class ReadEnd { kDone, kStopped };

class InputForm {
 public:
  virtual ~InputForm() = default;
  // Reads the whole input into feed, counting lines and bad lines into st.
  virtual ReadEnd read(ByteReader &in, const InputNote &note, RecordFeed &feed, Stats &st) = 0;
};

// Hex group logs; level[b]: the error level given to every received block b.
std::unique_ptr<InputForm> make_hex_log_input(const uint8_t level[4]);
// A receiver's stream of 3-byte block records.
std::unique_ptr<InputForm> make_block_record_input();
// A stream of another receiver's 3-byte records, each turned into a block
// record by convert (false: the record carries no block, and is left
// out); form names them in messages, hint follows the message of a stream
// that frames no group.
using RecordConverter = bool (*)(const uint8_t *in, uint8_t *record);
std::unique_ptr<InputForm> make_record_stream_input(RecordConverter convert, const char *form,
                                                    const char *hint);

// True when the start of the input is a text log rather than block
// records: the first line that is not blank (within kPeekBytes, after a
// byte-order mark) holds no control byte, which the status bytes of blocks A
// and B always are.
bool looks_like_text(const uint8_t *p, std::size_t n);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_INPUT_H
