#include "common/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hex_log/hex_log.h"

namespace zel::tool {
namespace {

// Large reads keep a multi-megabyte log at memory speed.
constexpr std::size_t kReadBytes = 1u << 20;
constexpr uint8_t kBom[3] = {0xEF, 0xBB, 0xBF};

bool is_line_end(uint8_t c) { return c == '\n' || c == '\r'; }

void bad_line(const InputNote &note, uint64_t line, const char *reason) {
  std::fprintf(stderr, "%s:%llu: %s\n", note.name.c_str(), static_cast<unsigned long long>(line),
               reason);
}

class HexLogInput : public InputForm {
 public:
  explicit HexLogInput(const uint8_t level[4]) { std::memcpy(level_, level, sizeof level_); }

  ReadEnd read(ByteReader &in, const InputNote &note, RecordFeed &feed, Stats &st) override {
    in.skip_bom();
    const char *line;
    std::size_t n;
    bool truncated;
    uint64_t number = 0;
    HexGroup g;
    uint8_t rec[ZEL_RDS_GROUP_BYTES];
    while (in.next_line(&line, &n, &truncated)) {
      ++number;
      const char *reason = nullptr;
      const LineKind kind = parse_hex_line(line, n, g, &reason);
      if (kind == LineKind::kSkip) continue;
      if (kind == LineKind::kBad) {
        ++st.bad_lines;
        bad_line(note, number,
                 truncated ? "line too long, and no group in its first 4096 bytes" : reason);
        if (note.strict) return ReadEnd::kStopped;
        continue;
      }
      ++st.lines;
      unsigned present = 0;
      for (bool p : g.present) present += p ? 1u : 0u;
      st.missing += 4 - present;
      if (present == 0) ++st.lost_groups;
      const std::size_t bytes = group_records(g.blk, g.present, level_, rec);
      if (!feed.group(rec, bytes, g.rx_time, g.rx_time_len)) return ReadEnd::kStopped;
    }
    return ReadEnd::kDone;
  }

 private:
  uint8_t level_[4];
};

class RecordStreamInput : public InputForm {
 public:
  RecordStreamInput(RecordConverter convert, const char *form, const char *hint)
      : convert_(convert), form_(form), hint_(hint) {}

  ReadEnd read(ByteReader &in, const InputNote &note, RecordFeed &feed, Stats &st) override {
    const uint8_t *p;
    std::size_t n;
    uint64_t total = 0;
    // Records are handed on whole; a piece may end inside one.
    uint8_t carry[ZEL_RDS_RECORD_BYTES];
    std::size_t carried = 0;
    while (in.next_bytes(&p, &n)) {
      total += n;
      std::size_t i = 0;
      while (carried > 0 && carried < ZEL_RDS_RECORD_BYTES && i < n) carry[carried++] = p[i++];
      if (carried == ZEL_RDS_RECORD_BYTES) {
        if (!hand_on(feed, carry, carried)) return ReadEnd::kStopped;
        carried = 0;
      }
      const std::size_t whole = (n - i) / ZEL_RDS_RECORD_BYTES * ZEL_RDS_RECORD_BYTES;
      if (whole > 0 && !hand_on(feed, p + i, whole)) return ReadEnd::kStopped;
      for (i += whole; i < n; ++i) carry[carried++] = p[i];
    }
    if (total % ZEL_RDS_RECORD_BYTES != 0) {
      ++st.bad_lines;
      std::fprintf(stderr, "%s: %u trailing bytes form no %s\n", note.name.c_str(),
                   static_cast<unsigned>(total % ZEL_RDS_RECORD_BYTES), form_singular());
    }
    if (total >= ZEL_RDS_RECORD_BYTES && st.groups_framed == 0) {
      ++st.bad_lines;
      std::fprintf(stderr, "%s: %llu bytes of %s frame no group%s\n", note.name.c_str(),
                   static_cast<unsigned long long>(total), form_, hint_);
    }
    return ReadEnd::kDone;
  }

 private:
  bool hand_on(RecordFeed &feed, const uint8_t *p, std::size_t n) {
    if (convert_ == nullptr) return feed.records(p, n);
    converted_.resize(n);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; i += ZEL_RDS_RECORD_BYTES) {
      if (convert_(p + i, converted_.data() + k)) k += ZEL_RDS_RECORD_BYTES;
    }
    return k == 0 || feed.records(converted_.data(), k);
  }
  // "block records" -> "block record".
  const char *form_singular() {
    singular_ = form_;
    if (!singular_.empty() && singular_.back() == 's') singular_.pop_back();
    return singular_.c_str();
  }

  RecordConverter convert_;
  const char *form_;
  const char *hint_;
  std::vector<uint8_t> converted_;
  std::string singular_;
};

}  // namespace

std::unique_ptr<InputForm> make_hex_log_input(const uint8_t level[4]) {
  return std::make_unique<HexLogInput>(level);
}
std::unique_ptr<InputForm> make_block_record_input() {
  return make_record_stream_input(nullptr, "block records",
                                  " (a text log? --input hex reads it as one)");
}
std::unique_ptr<InputForm> make_record_stream_input(RecordConverter convert, const char *form,
                                                    const char *hint) {
  return std::make_unique<RecordStreamInput>(convert, form, hint);
}

bool looks_like_text(const uint8_t *p, std::size_t n) {
  if (n > ByteReader::kPeekBytes) n = ByteReader::kPeekBytes;
  std::size_t i = n >= 3 && std::memcmp(p, kBom, 3) == 0 ? 3 : 0;
  // The first line with at least this many characters decides: shorter
  // ones may be two or three bytes of a record that happen to be printable.
  constexpr std::size_t kDecidingLine = 4;
  std::size_t line_len = 0;
  for (; i < n; ++i) {
    const uint8_t c = p[i];
    if (is_line_end(c)) {
      if (line_len >= kDecidingLine) return true;
      line_len = 0;
      continue;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    if (c != ' ' && c != '\t') ++line_len;
  }
  return true;
}

ByteReader::ByteReader(std::FILE *f) : f_(f), buf_(kReadBytes + kMaxLine) {}

bool ByteReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) return true;
  // read() rather than fread(): it returns what a pipe or a device (a
  // radio's /dev/radioN) has now, where fread() waits for the whole piece.
  // A stream without a descriptor (fmemopen) is read by fread().
  const int fd = fileno(f_);
  if (fd >= 0 && on_wait_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 0) on_wait_();
  }
  ssize_t got;
  do {
    got = fd >= 0 ? ::read(fd, buf_.data() + end_, buf_.size() - end_)
                  : static_cast<ssize_t>(std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    eof_ = true;
    if (got < 0 || (fd < 0 && std::ferror(f_))) {
      failed_ = true;
      errno_ = errno;
    }
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

std::size_t ByteReader::peek(const uint8_t **p) {
  while (end_ - begin_ < kPeekBytes && fill()) {}
  *p = buf_.data() + begin_;
  return end_ - begin_;
}

void ByteReader::skip_bom() {
  const uint8_t *p;
  if (peek(&p) >= 3 && std::memcmp(p, kBom, 3) == 0) begin_ += 3;
}

void ByteReader::skip_line_rest() {
  // Past the end of a line handed out cut: to its line end, and past that.
  for (;;) {
    while (begin_ < end_ && !is_line_end(buf_[begin_])) ++begin_;
    if (begin_ < end_) break;
    if (!fill()) return;
  }
  while (begin_ < end_ || fill()) {
    if (buf_[begin_] == '\r') {
      ++begin_;
      continue;
    }
    if (buf_[begin_] == '\n') ++begin_;
    return;
  }
}

bool ByteReader::next_line(const char **s, std::size_t *n, bool *truncated) {
  *truncated = false;
  if (skip_pending_) {
    skip_pending_ = false;
    skip_line_rest();
  }
  for (;;) {
    const uint8_t *start = buf_.data() + begin_;
    const std::size_t avail = end_ - begin_;
    const auto *nl = static_cast<const uint8_t *>(std::memchr(start, '\n', avail));
    const std::size_t upto = nl != nullptr ? static_cast<std::size_t>(nl - start) : avail;
    const auto *cr = static_cast<const uint8_t *>(std::memchr(start, '\r', upto));
    if (cr != nullptr) {
      // A run of CRs, and a LF after it, end the line together.
      std::size_t q = static_cast<std::size_t>(cr - start);
      while (q < avail && start[q] == '\r') ++q;
      // Whether a LF follows is in the next piece.
      if (q == avail && !eof_ && fill() && end_ - begin_ > avail) continue;
      const std::size_t len = static_cast<std::size_t>(cr - start);
      const uint8_t *base = buf_.data() + begin_;
      if (q < end_ - begin_ && base[q] == '\n') ++q;
      *s = reinterpret_cast<const char *>(base);
      *n = len;
      if (len > kMaxLine) {
        *n = kMaxLine;
        *truncated = true;
      }
      begin_ += q;
      return true;
    }
    if (nl != nullptr) {
      *s = reinterpret_cast<const char *>(start);
      *n = upto;
      if (upto > kMaxLine) {
        *n = kMaxLine;
        *truncated = true;
      }
      begin_ += upto + 1;
      return true;
    }
    if (avail > kMaxLine) {
      // A line without end in sight: its start now, the rest skipped at the
      // next call (the bytes handed out stay in place until then).
      *s = reinterpret_cast<const char *>(start);
      *n = kMaxLine;
      *truncated = true;
      begin_ += kMaxLine;
      skip_pending_ = true;
      return true;
    }
    if (!fill()) {
      if (end_ == begin_) return false;
      // The last line has no line end.
      *s = reinterpret_cast<const char *>(buf_.data() + begin_);
      *n = end_ - begin_;
      begin_ = end_;
      return true;
    }
  }
}

bool ByteReader::next_bytes(const uint8_t **p, std::size_t *n) {
  if (begin_ == end_ && !fill()) return false;
  *p = buf_.data() + begin_;
  *n = end_ - begin_;
  begin_ = end_;
  return true;
}

}  // namespace zel::tool
