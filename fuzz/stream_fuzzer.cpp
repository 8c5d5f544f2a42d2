// Decoder, raw stream: arbitrary bytes as block records, cut into buffers at
// points the input chooses (lengths that are no multiple of 3, empty and
// null buffers included), mixed with the host's other calls: Reset, a new
// registration, a refused registration, a wrong handle, the hold flag,
// callbacks that call back into the decoder, and the host writing into the
// control block.
//
// Input: flags, mask (4 bytes, when flag bit 1 is set), k, k control bytes,
// then the stream. Control bytes are used in turn, one per call:
//   00nnnnnn  decode n+1 whole records
//   01nnnnnn  decode n bytes (any length, 0 included)
//   10xxxsss  a host call other than a plain decode (s below); 10111111
//             writes into the control block at the offset of the next two
//             control bytes the value of the third
//   11nnnnnn  decode (n+1) * 64 bytes
#include <cstring>
#include <vector>

#include "decoder_checks.h"
#include "ext_checks.h"
#include "fuzz_input.h"
#include "harness.h"

namespace {

constexpr uint8_t kApp = 7;
constexpr uint8_t kOtherApp = 9;
constexpr std::size_t kDefaultChunk = 48;  // 4 groups when no control byte is given
// A bound on calls that consume no stream, so every input ends quickly.
constexpr unsigned kMaxCalls = 4096;

enum HostCall : uint8_t {
  kEmptyCall,  // length 0 with a valid pointer
  kNullCall,   // null data with a length
  kWrongApp,   // another handle
  kSuspended,  // the host holds the decoder for one call
  kReset,
  kRegisterAgain,  // the same application, possibly another name set
  kRegisterOther,  // refused: another application holds the decoder
  kReenter,        // the next callback calls back into the decoder
  kHostCalls
};

// Decodes n bytes from a buffer of exactly that size, so that a read past
// the end is caught.
void decode_exact(const uint8_t *p, std::size_t n, uint8_t app_id) {
  std::vector<uint8_t> buf(p, p + n);
  zel::fuzz::checked_decode(app_id, buf.empty() ? nullptr : buf.data(), static_cast<uint16_t>(n));
}

// Selector 63 writes into the control block (rare, since the checks stop
// trusting the decoded state after it).
constexpr uint8_t kScribble = 0x3F;

void host_call(uint8_t sel, uint8_t *pty_names, uint32_t mask, uint16_t offset, uint8_t value) {
  uint8_t one_group[ZEL_RDS_GROUP_BYTES] = {0x00, 0x12, 0x34, 0x10, 0x00, 0x00,
                                            0x20, 0x41, 0x42, 0x30, 0x43, 0x44};
  if (sel == kScribble) {
    zel::fuzz::scribble(offset, value);
    return;
  }
  switch (sel % kHostCalls) {
    case kEmptyCall: zel::fuzz::checked_decode(kApp, one_group, 0); break;
    case kNullCall:
      zel::fuzz::checked_decode(kApp, nullptr, static_cast<uint16_t>(3u * (sel >> 3)));
      break;
    case kWrongApp: zel::fuzz::checked_decode(kOtherApp, one_group, sizeof one_group); break;
    case kSuspended:
      zel::fuzz::set_suspended(1);
      zel::fuzz::checked_decode(kApp, one_group, sizeof one_group);
      zel::fuzz::checked_reset(kApp);
      zel::fuzz::set_suspended(0);
      break;
    case kReset: zel::fuzz::checked_reset(kApp); break;
    case kRegisterAgain:
      *pty_names = static_cast<uint8_t>(sel >> 3);
      zel::fuzz::checked_register(*pty_names, mask, kApp);
      break;
    case kRegisterOther: zel::fuzz::checked_register(0, mask, kOtherApp); break;
    case kReenter: {
      static const zel::fuzz::Reentry kKinds[] = {zel::fuzz::Reentry::kDecodeAndReset,
                                                  zel::fuzz::Reentry::kRegisterAgain,
                                                  zel::fuzz::Reentry::kInitAndRegister};
      zel::fuzz::reenter_at_next_event(kKinds[(sel >> 3) % 3]);
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  const uint8_t flags = in.u8();
  uint8_t pty_names = flags & 1u;
  const uint32_t mask = (flags & 2u) != 0 ? in.u32() : static_cast<uint32_t>(ZEL_RDS_MASK_ALL);
  std::size_t k = 0;
  const uint8_t *control = in.take(in.u8(), &k);
  std::size_t stream_len = 0;
  const uint8_t *stream = in.take(in.left(), &stream_len);

  zel::fuzz::start_decoder(pty_names, mask, kApp, nullptr);
  std::size_t off = 0;
  for (unsigned call = 0; off < stream_len && call < kMaxCalls; ++call) {
    std::size_t n = kDefaultChunk;
    if (k != 0) {
      const uint8_t c = control[call % k];
      const unsigned arg = c & 0x3Fu;
      switch (c >> 6) {
        case 0: n = (arg + 1u) * ZEL_RDS_RECORD_BYTES; break;
        case 1: n = arg; break;
        case 2:
          host_call(static_cast<uint8_t>(arg), &pty_names, mask,
                    static_cast<uint16_t>(control[(call + 1) % k] << 8 | control[(call + 2) % k]),
                    control[(call + 3) % k]);
          continue;
        default: n = (arg + 1u) * 64u; break;
      }
    }
    if (n > stream_len - off) n = stream_len - off;
    decode_exact(stream + off, n, kApp);
    off += n;
  }
  // The extension beside the decoder, fed the groups of the same records.
  zel::fuzz::check_ext_stream(stream, stream_len);
  return 0;
}
