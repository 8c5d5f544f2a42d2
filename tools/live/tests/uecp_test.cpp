// UECP frames: the CRC, stuffing, and the parser on every cut of the stream.
#include "uecp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zel::tool::uecp;

namespace {

struct Seen {
  Response status;
  uint16_t address;
  uint8_t sequence;
  std::vector<uint8_t> message;
};

void collect(void *ctx, const Frame &f) {
  auto *seen = static_cast<std::vector<Seen> *>(ctx);
  seen->push_back({f.status, f.address, f.sequence,
                   std::vector<uint8_t>(f.message, f.message + f.message_len)});
}

std::vector<Seen> parse(const std::vector<uint8_t> &bytes, std::size_t cut = 0) {
  std::vector<Seen> seen;
  FrameParser p;
  if (cut == 0) cut = bytes.size();
  for (std::size_t at = 0; at < bytes.size(); at += cut) {
    p.feed(bytes.data() + at, std::min(cut, bytes.size() - at), collect, &seen);
  }
  return seen;
}

// A PS message element: MEC 02, DSN 0, PSN 0, eight characters.
const std::vector<uint8_t> kPsMessage = {0x02, 0x00, 0x00, 'B', 'A', 'Y', 'E', 'R', 'N', ' ', '1'};

// The frame with its bytes unstuffed and the stop byte removed, for damaging.
std::vector<uint8_t> plain_frame(uint16_t address, uint8_t seq, const std::vector<uint8_t> &msg) {
  // Sized first and filled in place: GCC 12 at -O3 reports array bounds for
  // an insert after a short initializer list.
  std::vector<uint8_t> p(4 + msg.size());
  p[0] = static_cast<uint8_t>(address >> 8);
  p[1] = static_cast<uint8_t>(address);
  p[2] = seq;
  p[3] = static_cast<uint8_t>(msg.size());
  std::copy(msg.begin(), msg.end(), p.begin() + 4);
  const uint16_t crc = crc16(p.data(), p.size());
  p.push_back(static_cast<uint8_t>(crc >> 8));
  p.push_back(static_cast<uint8_t>(crc));
  return p;
}

// Wraps plain bytes that hold no special byte.
std::vector<uint8_t> wrap(std::vector<uint8_t> plain) {
  plain.insert(plain.begin(), kStart);
  plain.push_back(kStop);
  return plain;
}

// CRC-16 as the protocol defines it, bit by bit and apart from the codec:
// x^16 + x^12 + x^5 + 1, register preset to 0xFFFF, most significant bit
// first, result inverted (the catalogue's CRC-16/GENIBUS).
uint16_t reference_crc(const std::vector<uint8_t> &bytes) {
  uint16_t reg = 0xFFFF;
  for (const uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool feedback = (((reg >> 15) ^ (byte >> bit)) & 1u) != 0;
      reg = static_cast<uint16_t>(reg << 1);
      if (feedback) reg ^= 0x1021;
    }
  }
  return static_cast<uint16_t>(~reg);
}

// A frame written out by hand: its fields before stuffing, and the bytes on
// the wire. The message is three special bytes, `spaces` spaces and two
// bytes chosen to give the CRC; the wire holds the same spaces between its
// head and tail.
struct KnownFrame {
  uint8_t add[2], sqc, mfl;
  uint8_t msg_head[3];
  std::size_t spaces;
  uint8_t msg_tail[2];
  uint8_t crc[2];
  std::vector<uint8_t> wire_head, wire_tail;

  std::vector<uint8_t> message() const {
    std::vector<uint8_t> m(msg_head, msg_head + 3);
    m.insert(m.end(), spaces, ' ');
    m.insert(m.end(), msg_tail, msg_tail + 2);
    return m;
  }
  std::vector<uint8_t> wire() const {
    std::vector<uint8_t> w = wire_head;
    w.insert(w.end(), spaces, ' ');
    w.insert(w.end(), wire_tail.begin(), wire_tail.end());
    return w;
  }
};

// 0xFD, 0xFE and 0xFF in every field: the address, the sequence number, the
// length (253 to 255 message bytes), the message and both CRC bytes.
// clang-format off
const KnownFrame kKnownFrames[] = {
    {{0xFD, 0xFE}, 0xFF, 0xFD, {0xFD, 0xFE, 0xFF}, 248, {0x0E, 0x64}, {0xFE, 0xFF},
     {0xFE, 0xFD, 0x00, 0xFD, 0x01, 0xFD, 0x02, 0xFD, 0x00, 0xFD, 0x00, 0xFD, 0x01, 0xFD, 0x02},
     {0x0E, 0x64, 0xFD, 0x01, 0xFD, 0x02, 0xFF}},
    {{0xFE, 0xFF}, 0xFD, 0xFE, {0xFE, 0xFF, 0xFD}, 249, {0xD2, 0x15}, {0xFF, 0xFD},
     {0xFE, 0xFD, 0x01, 0xFD, 0x02, 0xFD, 0x00, 0xFD, 0x01, 0xFD, 0x01, 0xFD, 0x02, 0xFD, 0x00},
     {0xD2, 0x15, 0xFD, 0x02, 0xFD, 0x00, 0xFF}},
    {{0xFF, 0xFD}, 0xFE, 0xFF, {0xFF, 0xFD, 0xFE}, 250, {0xB8, 0x99}, {0xFD, 0xFE},
     {0xFE, 0xFD, 0x02, 0xFD, 0x00, 0xFD, 0x01, 0xFD, 0x02, 0xFD, 0x02, 0xFD, 0x00, 0xFD, 0x01},
     {0xB8, 0x99, 0xFD, 0x00, 0xFD, 0x01, 0xFF}},
};
// clang-format on

}  // namespace

// CRC-16 with polynomial 0x1021, initial value 0xFFFF, result inverted, no
// reflection: the catalogue's CRC-16/GENIBUS, check value 0xD64E over "123456789".
TEST(UecpCrc, KnownAnswer) {
  const std::string check = "123456789";
  EXPECT_EQ(crc16(reinterpret_cast<const uint8_t *>(check.data()), check.size()), 0xD64E);
  EXPECT_EQ(crc16(nullptr, 0), 0x0000);
}

// The frames above as our encoder builds them and as the parser takes them:
// stuffing, field order, length and CRC pinned apart from the codec itself.
TEST(UecpFrame, KnownFramesWithSpecialBytesInEveryField) {
  const std::string check = "123456789";
  ASSERT_EQ(reference_crc(std::vector<uint8_t>(check.begin(), check.end())), 0xD64E);
  for (const KnownFrame &k : kKnownFrames) {
    const std::vector<uint8_t> message = k.message();
    ASSERT_EQ(message.size(), k.mfl);
    std::vector<uint8_t> plain = {k.add[0], k.add[1], k.sqc, k.mfl};
    plain.insert(plain.end(), message.begin(), message.end());
    ASSERT_EQ(reference_crc(plain), k.crc[0] << 8 | k.crc[1]) << "the written-out frame itself";
    const uint16_t address = static_cast<uint16_t>(k.add[0] << 8 | k.add[1]);
    const std::vector<uint8_t> built = build_frame(address, k.sqc, message.data(), message.size());
    const std::vector<uint8_t> wire = k.wire();
    EXPECT_TRUE(built == wire)
        << "frame " << int{k.sqc} << " built differs from byte "
        << std::mismatch(built.begin(), built.end(), wire.begin(), wire.end()).first -
               built.begin();
    const auto seen = parse(wire);
    ASSERT_EQ(seen.size(), 1u) << int{k.sqc};
    EXPECT_EQ(seen[0].status, Response::kOk) << int{k.sqc};
    EXPECT_EQ(seen[0].address, address) << int{k.sqc};
    EXPECT_EQ(seen[0].sequence, k.sqc);
    EXPECT_EQ(seen[0].message, message) << int{k.sqc};
  }
}

TEST(UecpFrame, RoundTripWithAddressAndSequence) {
  const std::vector<uint8_t> frame = build_frame(0x1234, 7, kPsMessage.data(), kPsMessage.size());
  EXPECT_EQ(frame.front(), kStart);
  EXPECT_EQ(frame.back(), kStop);
  const auto seen = parse(frame);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].status, Response::kOk);
  EXPECT_EQ(seen[0].address, 0x1234);
  EXPECT_EQ(seen[0].sequence, 7);
  EXPECT_EQ(seen[0].message, kPsMessage);
}

// Every byte value in every field: the special bytes never show between
// start and stop, and each comes back as itself.
TEST(UecpFrame, StuffingOfEverySpecialByte) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  for (uint8_t special : {kStuff, kStart, kStop}) {
    const uint16_t address = static_cast<uint16_t>(special << 8 | special);
    std::vector<uint8_t> msg(all.begin(), all.begin() + 255);
    const std::vector<uint8_t> frame = build_frame(address, special, msg.data(), msg.size());
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) {
      ASSERT_NE(frame[i], kStart) << i;
      ASSERT_NE(frame[i], kStop) << i;
      if (frame[i] == kStuff) {
        ASSERT_LE(frame[i + 1], kStuffedMax);
        ++i;
      }
    }
    const auto seen = parse(frame);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, Response::kOk);
    EXPECT_EQ(seen[0].address, address);
    EXPECT_EQ(seen[0].sequence, special);
    EXPECT_EQ(seen[0].message, msg);
  }
}

// Byte by byte, in odd pieces, or several frames (with noise between) in one read.
TEST(UecpFrame, AnyCutOfTheStream) {
  std::vector<uint8_t> stream = {0x00, 0x41};  // bytes before a start are skipped
  for (uint8_t seq = 1; seq <= 3; ++seq) {
    std::vector<uint8_t> msg = kPsMessage;
    msg.push_back(static_cast<uint8_t>(0xFC + seq));  // 0xFD..0xFF: stuffed
    const auto f = build_frame(0, seq, msg.data(), msg.size());
    stream.insert(stream.end(), f.begin(), f.end());
  }
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{7}, stream.size()}) {
    const auto seen = parse(stream, cut);
    ASSERT_EQ(seen.size(), 3u) << "cut " << cut;
    for (uint8_t i = 0; i < 3; ++i) {
      EXPECT_EQ(seen[i].status, Response::kOk);
      EXPECT_EQ(seen[i].sequence, i + 1);
      EXPECT_EQ(seen[i].message.back(), 0xFD + i);
    }
  }
}

TEST(UecpFrame, RefusalsNameTheFault) {
  const std::vector<uint8_t> good = plain_frame(0, 9, kPsMessage);
  auto bad_crc = good;
  bad_crc.back() ^= 0x01;
  auto long_mfl = plain_frame(0, 9, kPsMessage);
  long_mfl[3] = 12;  // MFL one more than sent, CRC made right again
  long_mfl.resize(long_mfl.size() - 2);
  {
    const uint16_t crc = crc16(long_mfl.data(), long_mfl.size());
    long_mfl.push_back(static_cast<uint8_t>(crc >> 8));
    long_mfl.push_back(static_cast<uint8_t>(crc));
  }
  std::vector<uint8_t> bad_stuff = good;
  bad_stuff.insert(bad_stuff.begin() + 5, {kStuff, 0x03});
  std::vector<uint8_t> stuff_at_end = good;
  stuff_at_end.push_back(kStuff);
  std::vector<uint8_t> too_long(kMaxFrame + 1, 0x20);
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    Response want;
  };
  const Case cases[] = {
      {"bad CRC", wrap(bad_crc), Response::kCrc},
      {"MFL longer than the message", wrap(long_mfl), Response::kFieldLength},
      {"stuffing byte followed by 03", wrap(bad_stuff), Response::kStuffing},
      {"stuffing byte before the stop", wrap(stuff_at_end), Response::kStuffing},
      {"longer than any frame", wrap(too_long), Response::kOverflow},
      {"shorter than its fields", wrap({0x00, 0x00, 0x05}), Response::kUnexpectedEnd},
      {"a start inside a frame", {kStart, 0x00, 0x00, 0x05, 0x00}, Response::kEndMissing},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    // Each refusal is followed by a good frame, which must still be taken.
    const auto next = build_frame(0, 10, kPsMessage.data(), kPsMessage.size());
    bytes.insert(bytes.end(), next.begin(), next.end());
    const auto seen = parse(bytes);
    ASSERT_EQ(seen.size(), 2u) << c.name;
    EXPECT_EQ(seen[0].status, c.want) << c.name;
    EXPECT_TRUE(seen[0].message.empty()) << c.name;
    EXPECT_EQ(seen[1].status, Response::kOk) << c.name;
    EXPECT_EQ(seen[1].sequence, 10) << c.name;
  }
}

TEST(UecpFrame, Acknowledgements) {
  EXPECT_EQ(ack_message(Response::kOk, 5), (std::vector<uint8_t>{0x18, 0x00}));
  EXPECT_EQ(ack_message(Response::kCrc, 5), (std::vector<uint8_t>{0x18, 0x01, 0x05}));
}
