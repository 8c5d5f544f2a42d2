// The live encoder's UECP input: any bytes, cut where the input says, through
// the frame parser into a running station. Every frame is answered with an
// acknowledgement that parses back to the same code; a refused frame leaves
// the library's encoder exactly as it was.
//
// Input: a cut size (1..64 bytes per read), then the byte stream.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "harness.h"
#include "encode/settings.h"
#include "live/live_station.h"
#include "uecp.h"

namespace {

using zel::tool::uecp::Frame;
using zel::tool::uecp::FrameParser;
using zel::tool::uecp::Response;

struct Run {
  zel::tool::LiveStation live;
  unsigned frames = 0;
};

void check_ack(void *ctx, const Frame &f) {
  auto *code = static_cast<int *>(ctx);
  ZF_CHECK(f.status == Response::kOk);
  ZF_CHECK(f.message_len == 2 || f.message_len == 3);
  ZF_CHECK(f.message[0] == zel::tool::uecp::kMecAck);
  *code = f.message[1];
}

void on_frame(void *ctx, const Frame &f) {
  Run *run = static_cast<Run *>(ctx);
  ++run->frames;
  ZF_CHECK(f.message_len <= zel::tool::uecp::kMaxMessage);
  ZF_CHECK((f.status == Response::kOk) == (f.message != nullptr));
  zel_rdse_ctrl before;
  std::memcpy(&before, &zel_rdse_cb, sizeof before);
  Response r = f.status;
  if (r == Response::kOk) {
    // The message alone in a buffer of its size.
    const std::vector<uint8_t> msg(f.message, f.message + f.message_len);
    r = run->live.uecp_message(msg.data(), msg.size());
  }
  if (r != Response::kOk) ZF_CHECK(std::memcmp(&before, &zel_rdse_cb, sizeof before) == 0);
  const std::vector<uint8_t> ack = zel::tool::uecp::ack_message(r, f.sequence);
  const std::vector<uint8_t> frame =
      zel::tool::uecp::build_frame(f.address, f.sequence, ack.data(), ack.size());
  FrameParser back;
  int code = -1;
  back.feed(frame.data(), frame.size(), check_ack, &code);
  ZF_CHECK(code == static_cast<int>(r));
  uint8_t group[ZEL_RDSE_GROUP_BYTES];
  run->live.encode_group(group);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  const std::size_t cut = 1 + in.u8() % 64;
  Run run;
  zel::tool::Station st;
  ZF_CHECK(zel::tool::apply_setting(st, "pi", "0xD311").empty());
  ZF_CHECK(zel::tool::apply_setting(st, "ps", "BAYERN 1").empty());
  ZF_CHECK(zel::tool::finish_station(st).empty());
  std::string error;
  ZF_CHECK(run.live.start(st, &error));
  FrameParser parser;
  while (!in.empty()) {
    std::size_t got = 0;
    const uint8_t *p = in.take(cut, &got);
    // Each piece alone in a buffer of its size, as a socket read gives it.
    const std::vector<uint8_t> piece(p, p + got);
    parser.feed(piece.data(), piece.size(), on_frame, &run);
  }
  return 0;
}
