// UECP frames: CRC, stuffing, and a parser that survives any cut of the stream.
#include "uecp.h"

namespace zel::tool {
namespace uecp {
namespace {

constexpr uint16_t kCrcPoly = 0x1021;  // x^16 + x^12 + x^5 + 1
constexpr uint16_t kCrcInit = 0xFFFF;

bool special(uint8_t b) { return b >= kStuff; }

void put_stuffed(std::vector<uint8_t> &out, uint8_t b) {
  if (special(b)) {
    out.push_back(kStuff);
    out.push_back(static_cast<uint8_t>(b - kStuff));
  } else {
    out.push_back(b);
  }
}

}  // namespace

uint16_t crc16(const uint8_t *p, std::size_t n) {
  uint16_t crc = kCrcInit;
  for (std::size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ kCrcPoly : crc << 1);
    }
  }
  return static_cast<uint16_t>(~crc);
}

std::vector<uint8_t> build_frame(uint16_t address, uint8_t sequence, const uint8_t *msg,
                                 std::size_t len) {
  std::vector<uint8_t> plain;
  plain.reserve(kHeaderBytes + len + kCrcBytes);
  plain.push_back(static_cast<uint8_t>(address >> 8));
  plain.push_back(static_cast<uint8_t>(address));
  plain.push_back(sequence);
  plain.push_back(static_cast<uint8_t>(len));
  plain.insert(plain.end(), msg, msg + len);
  const uint16_t crc = crc16(plain.data(), plain.size());
  plain.push_back(static_cast<uint8_t>(crc >> 8));
  plain.push_back(static_cast<uint8_t>(crc));
  std::vector<uint8_t> out;
  out.reserve(2 * plain.size() + 2);
  out.push_back(kStart);
  for (uint8_t b : plain) put_stuffed(out, b);
  out.push_back(kStop);
  return out;
}

std::vector<uint8_t> ack_message(Response code, uint8_t sequence) {
  if (code == Response::kOk) return {kMecAck, static_cast<uint8_t>(code)};
  return {kMecAck, static_cast<uint8_t>(code), sequence};
}

void FrameParser::finish(Callback on_frame, void *ctx) {
  Frame f;
  if (len_ >= kHeaderBytes - 1) {
    f.address = static_cast<uint16_t>(buf_[0] << 8 | buf_[1]);
    f.sequence = buf_[2];
  }
  if (overflow_) {
    f.status = Response::kOverflow;
  } else if (bad_stuffing_) {
    f.status = Response::kStuffing;
  } else if (len_ < kHeaderBytes + kCrcBytes) {
    f.status = Response::kUnexpectedEnd;
  } else {
    const std::size_t body = len_ - kCrcBytes;
    const uint16_t sent = static_cast<uint16_t>(buf_[body] << 8 | buf_[body + 1]);
    if (crc16(buf_, body) != sent) {
      f.status = Response::kCrc;
    } else if (buf_[kHeaderBytes - 1] != body - kHeaderBytes) {
      f.status = Response::kFieldLength;
    } else {
      f.message = buf_ + kHeaderBytes;
      f.message_len = body - kHeaderBytes;
    }
  }
  state_ = State::kIdle;
  len_ = 0;
  overflow_ = bad_stuffing_ = false;
  on_frame(ctx, f);
}

void FrameParser::feed(const uint8_t *p, std::size_t n, Callback on_frame, void *ctx) {
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (b == kStart) {
      // A start inside a frame: the frame before it never ended.
      if (state_ != State::kIdle) {
        overflow_ = bad_stuffing_ = false;
        Frame f;
        f.status = Response::kEndMissing;
        if (len_ >= kHeaderBytes - 1) f.sequence = buf_[2];
        on_frame(ctx, f);
      }
      state_ = State::kIn;
      len_ = 0;
      overflow_ = bad_stuffing_ = false;
      continue;
    }
    if (state_ == State::kIdle) continue;
    if (b == kStop) {
      if (state_ == State::kEscape) bad_stuffing_ = true;
      finish(on_frame, ctx);
      continue;
    }
    uint8_t value = b;
    if (state_ == State::kEscape) {
      state_ = State::kIn;
      if (b > kStuffedMax) {
        bad_stuffing_ = true;
        continue;
      }
      value = static_cast<uint8_t>(kStuff + b);
    } else if (b == kStuff) {
      state_ = State::kEscape;
      continue;
    }
    if (len_ == kMaxFrame) {
      overflow_ = true;
    } else {
      buf_[len_++] = value;
    }
  }
}

}  // namespace uecp
}  // namespace zel::tool
