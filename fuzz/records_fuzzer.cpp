// The binary record streams of the decode command: V4L2 RDS records
// (common/v4l2_input.h) and the auto-detection that tells them from block
// records (common/detect.h), on any bytes. Properties: the conversion keeps
// within its bounds and gives only identities a block has (or the marker of
// an undefined number); a guess is taken only when its records frame groups
// consistently; block records written in V4L2's byte order are never taken
// for block records; the V4L2 reader decodes any bytes through the tool's
// session without counting more blocks than the input holds.
//
// Input: flags (bit 0 station report), then the bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "common/detect.h"
#include "common/input.h"
#include "common/v4l2_input.h"
#include "decode/decode_session.h"
#include "fuzz_input.h"
#include "harness.h"

namespace {

// Block records as a V4L2 driver would deliver them: LSB, MSB, number with
// the flags (level 3: error, 1 or 2: corrected). Records of an identity no
// block has are left out.
std::vector<uint8_t> as_v4l2(const uint8_t *r, std::size_t n) {
  std::vector<uint8_t> v;
  for (std::size_t i = 0; i + 3 <= n; i += 3) {
    const unsigned id = r[i] >> 4;
    if (id > (ZEL_RDS_BLK_CP >> 4)) continue;
    const unsigned level = (r[i] & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT;
    v.push_back(r[i + 2]);
    v.push_back(r[i + 1]);
    v.push_back(static_cast<uint8_t>(id | (level == 3 ? 0x80u : level > 0 ? 0x40u : 0u)));
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  const uint8_t flags = in.u8();
  std::size_t n = 0;
  const uint8_t *p = in.take(in.left(), &n);

  std::vector<uint8_t> records(n);
  const std::size_t k = zel::tool::v4l2_to_records(p, n, records.data());
  ZF_CHECK(k <= n / 3 * 3 && k % 3 == 0);
  for (std::size_t i = 0; i < k; i += 3) {
    const uint8_t id = records[i] & ZEL_RDS_BLK_ID_MASK;
    ZF_CHECK(id <= ZEL_RDS_BLK_CP || id == 0xF0);
  }
  const zel::tool::RecordGuess guess = zel::tool::guess_record_form(p, n);
  if (guess == zel::tool::RecordGuess::kBlocks)
    ZF_CHECK(zel::tool::frames_consistently(zel::tool::check_framing(p, n)));
  if (guess == zel::tool::RecordGuess::kV4l2)
    ZF_CHECK(zel::tool::frames_consistently(zel::tool::check_framing(records.data(), k)));
  // The input as block records, written in V4L2's order: never block records.
  const std::vector<uint8_t> v = as_v4l2(p, n);
  if (zel::tool::frames_consistently(zel::tool::check_framing(p, n)))
    ZF_CHECK(zel::tool::guess_record_form(v.data(), v.size()) != zel::tool::RecordGuess::kBlocks);

  zel::tool::DecodeOptions o;
  o.output =
      (flags & 1u) != 0 ? zel::tool::OutputFormat::kSummary : zel::tool::OutputFormat::kJsonl;
  std::string error;
  ZF_CHECK(zel::tool::parse_event_list("all", &o.mask, &o.selected, &error));
  std::string out;
  zel::tool::DecodeSession s(o, out, false);
  s.begin_stream();
  std::FILE *f = fmemopen(const_cast<uint8_t *>(p), n > 0 ? n : 1, "rb");
  ZF_CHECK(f != nullptr);
  zel::tool::ByteReader reader(f);
  const std::string name = "fuzz";
  const zel::tool::InputNote note = {name, false};
  if (n > 0)
    ZF_CHECK(zel::tool::make_v4l2_input()->read(reader, note, s, s.stats()) ==
             zel::tool::ReadEnd::kDone);
  std::fclose(f);
  s.end_stream();
  ZF_CHECK(s.stats().blocks <= n / 3);
  if (o.output == zel::tool::OutputFormat::kSummary) (void)s.report();
  return 0;
}
