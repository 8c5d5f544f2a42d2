#include "hex_input.h"

#include <cerrno>
#include <cstring>

#include "zel_rds.h"

namespace zelcli {
namespace {

// Large reads keep a multi-megabyte log at memory speed.
constexpr std::size_t kReadBytes = 1u << 20;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

LineKind parse_hex_line(const char *s, std::size_t n, HexGroup &g, const char **reason) {
  if (n > 0 && s[n - 1] == '\r') --n;
  std::size_t i = 0;
  while (i < n && is_space(s[i])) ++i;
  if (i == n || s[i] == '#' || s[i] == '%' || s[i] == '<') return LineKind::kSkip;
  for (int b = 0; b < 4; ++b) {
    if (b > 0) {
      if (i < n && !is_space(s[i])) {
        *reason = "a block is not 4 hex digits or ----";
        return LineKind::kBad;
      }
      while (i < n && is_space(s[i])) ++i;
    }
    if (n - i < 4) {
      *reason = i == n ? "fewer than 4 blocks" : "a block is not 4 hex digits or ----";
      return LineKind::kBad;
    }
    if (std::memcmp(s + i, "----", 4) == 0) {
      g.present[b] = false;
      g.blk[b] = 0;
    } else {
      unsigned v = 0;
      for (int k = 0; k < 4; ++k) {
        const int d = hex_digit(s[i + static_cast<std::size_t>(k)]);
        if (d < 0) {
          *reason = "a block is not 4 hex digits or ----";
          return LineKind::kBad;
        }
        v = v << 4 | static_cast<unsigned>(d);
      }
      g.present[b] = true;
      g.blk[b] = static_cast<uint16_t>(v);
    }
    i += 4;
  }
  // Anything after the fourth block (a time stamp, say) is ignored, but it
  // must be apart from the block.
  if (i < n && !is_space(s[i])) {
    *reason = "a block is not 4 hex digits or ----";
    return LineKind::kBad;
  }
  return LineKind::kGroup;
}

std::size_t group_records(const HexGroup &g, uint8_t error_level, uint8_t *out) {
  // Block B: GGGG V T PPPPP ..... : bit 11 is the version (1 = B).
  constexpr uint16_t kVersionB = 0x0800;
  const bool version_b = g.present[1] && (g.blk[1] & kVersionB) != 0;
  const uint8_t ids[4] = {ZEL_RDS_BLK_A, ZEL_RDS_BLK_B,
                          static_cast<uint8_t>(version_b ? ZEL_RDS_BLK_CP : ZEL_RDS_BLK_C), ZEL_RDS_BLK_D};
  const uint8_t level = static_cast<uint8_t>((error_level << ZEL_RDS_ERR_SHIFT) & ZEL_RDS_ERR_MASK);
  std::size_t k = 0;
  for (int b = 0; b < 4; ++b) {
    if (!g.present[b]) continue;
    out[k++] = static_cast<uint8_t>(ids[b] | level);
    out[k++] = static_cast<uint8_t>(g.blk[b] >> 8);
    out[k++] = static_cast<uint8_t>(g.blk[b] & 0xFF);
  }
  return k;
}

bool looks_like_text(const uint8_t *p, std::size_t n) {
  // Bytes from 0x80 on may be UTF-8 in a comment; control bytes are not text.
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == '\n' || c == '\r' || c == '\t') continue;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

InputReader::InputReader(std::FILE *f) : f_(f), buf_(kReadBytes + kMaxLine) {}

bool InputReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) return true;
  const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
  end_ += got;
  if (got == 0) {
    eof_ = true;
    if (std::ferror(f_)) {
      failed_ = true;
      errno_ = errno;
    }
    return false;
  }
  return true;
}

std::size_t InputReader::peek(const uint8_t **p) {
  while (end_ - begin_ < 512 && fill()) {
  }
  *p = buf_.data() + begin_;
  return end_ - begin_;
}

bool InputReader::next_line(const char **s, std::size_t *n, bool *too_long) {
  *too_long = false;
  for (;;) {
    const uint8_t *start = buf_.data() + begin_;
    const std::size_t avail = end_ - begin_;
    const void *nl = std::memchr(start, '\n', avail);
    if (nl != nullptr) {
      const std::size_t len = static_cast<std::size_t>(static_cast<const uint8_t *>(nl) - start);
      *s = reinterpret_cast<const char *>(start);
      *n = len;
      begin_ += len + 1;
      if (len > kMaxLine) {
        *n = kMaxLine;
        *too_long = true;
      }
      return true;
    }
    if (avail > kMaxLine) {
      // A line without end in sight: hand out its start, skip to its end.
      // Its bytes are overwritten by the skip, so none are handed out.
      *s = reinterpret_cast<const char *>(start);
      *n = 0;
      *too_long = true;
      begin_ = end_;
      for (;;) {
        if (!fill()) return true;
        const void *e = std::memchr(buf_.data(), '\n', end_);
        if (e != nullptr) {
          begin_ = static_cast<std::size_t>(static_cast<const uint8_t *>(e) - buf_.data()) + 1;
          return true;
        }
        begin_ = end_;
      }
    }
    if (!fill()) {
      if (avail == 0) return false;
      // The last line has no line end.
      *s = reinterpret_cast<const char *>(buf_.data() + begin_);
      *n = end_ - begin_;
      begin_ = end_;
      return true;
    }
  }
}

bool InputReader::next_bytes(const uint8_t **p, std::size_t *n) {
  if (begin_ == end_ && !fill()) return false;
  *p = buf_.data() + begin_;
  *n = end_ - begin_;
  begin_ = end_;
  return true;
}

}  // namespace zelcli
