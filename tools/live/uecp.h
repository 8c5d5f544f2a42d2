// UECP, the Universal Encoder Communication Protocol (EBU/RDS Forum SPB 490):
// the frame layer. A frame on the wire is
//
//   STA | ADD (2) | SQC | MFL | MSG (MFL bytes) | CRC (2) | STP
//   0xFE  site<<6|encoder  seq  length  message elements  CRC-16  0xFF
//
// with every byte between STA and STP that equals 0xFD, 0xFE or 0xFF sent as
// 0xFD followed by 0x00, 0x01 or 0x02. The CRC is CCITT (x^16 + x^12 + x^5 + 1),
// initial value 0xFFFF, result inverted, over ADD to the end of MSG, sent most
// significant byte first; MFL and the CRC count bytes before stuffing.
#ifndef ZELRDS_TOOLS_LIVE_UECP_H
#define ZELRDS_TOOLS_LIVE_UECP_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel::tool {
namespace uecp {

constexpr uint8_t kStart = 0xFE;
constexpr uint8_t kStop = 0xFF;
constexpr uint8_t kStuff = 0xFD;
// The byte after kStuff: 0xFD + n stands for itself.
constexpr uint8_t kStuffedMax = 0x02;

constexpr std::size_t kAddressBytes = 2;
constexpr std::size_t kHeaderBytes = kAddressBytes + 2;  // ADD, SQC, MFL
constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kMaxMessage = 255;  // MFL is one byte
// The longest frame between STA and STP, before stuffing.
constexpr std::size_t kMaxFrame = kHeaderBytes + kMaxMessage + kCrcBytes;

// Message element codes this encoder knows (SPB 490, section 3).
enum Mec : uint8_t {
  kMecPi = 0x01,       // DSN PSN PI(2)
  kMecPs = 0x02,       // DSN PSN 8 characters
  kMecTaTp = 0x03,     // DSN PSN flags: bit 1 TP, bit 0 TA
  kMecDi = 0x04,       // DSN PSN flags: decoder identification bits 3..0
  kMecMs = 0x05,       // DSN PSN 1 music, 0 speech
  kMecPty = 0x07,      // DSN PSN programme type 0..31
  kMecRt = 0x0A,       // DSN PSN MEL [config, text]
  kMecRtc = 0x0D,      // year month day hour minute second centisecond offset
  kMecAf = 0x13,       // DSN PSN MEL AF codes (pairs, IEC 62106 method A)
  kMecAck = 0x18,      // response code [, SQC of the refused frame]
  kMecCtOnOff = 0x19,  // 1 on, 0 off
  kMecPtyn = 0x3E,     // DSN PSN 8 characters
};

// Response codes of the message acknowledgement (MEC 0x18).
enum class Response : uint8_t {
  kOk = 0,
  kCrc = 1,             // CRC error
  kIncomplete = 2,      // message not received completely
  kUnknown = 3,         // message unknown
  kDsn = 4,             // data set number not served
  kPsn = 5,             // programme service number not served
  kRange = 6,           // parameter out of range
  kElementLength = 7,   // message element length error
  kFieldLength = 8,     // message field length error
  kNotAcceptable = 9,   // message not acceptable
  kEndMissing = 10,     // end of frame missing
  kOverflow = 11,       // buffer overflow: frame longer than the protocol allows
  kStuffing = 12,       // bad stuffing
  kUnexpectedEnd = 13,  // frame ended before its fields
};

// CRC-16 of the protocol over n bytes.
uint16_t crc16(const uint8_t *p, std::size_t n);

// A whole frame on the wire, start and stop bytes included, stuffed.
// REQUIRES: len <= kMaxMessage.
std::vector<uint8_t> build_frame(uint16_t address, uint8_t sequence, const uint8_t *msg,
                                 std::size_t len);

// The acknowledgement a receiver sends back: [0x18, code] for success,
// [0x18, code, sequence] for a refusal.
std::vector<uint8_t> ack_message(Response code, uint8_t sequence);

struct Frame {
  Response status = Response::kOk;  // kOk: the frame is whole and its CRC right
  uint16_t address = 0;
  uint8_t sequence = 0;
  const uint8_t *message = nullptr;  // valid during the callback only
  std::size_t message_len = 0;
};

// Splits a byte stream into frames: bytes may come in any cut, several
// frames in one piece or one frame over many. Bytes outside a frame are
// skipped. A frame longer than kMaxFrame, badly stuffed, too short, with a
// wrong MFL or CRC is reported with the matching response code and no
// message.
class FrameParser {
 public:
  using Callback = void (*)(void *ctx, const Frame &frame);
  void feed(const uint8_t *p, std::size_t n, Callback on_frame, void *ctx);

 private:
  void finish(Callback on_frame, void *ctx);
  enum class State : uint8_t { kIdle, kIn, kEscape };
  State state_ = State::kIdle;
  bool overflow_ = false;
  bool bad_stuffing_ = false;
  std::size_t len_ = 0;
  uint8_t buf_[kMaxFrame] = {};
};

}  // namespace uecp
}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_LIVE_UECP_H
