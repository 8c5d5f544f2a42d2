// The zelrds tool's decode path, in process: any file, taken as ASCII bits
// when it looks like bits (through the tool's bits reader and the library's
// synchroniser), as a hex log when it looks like text and as block records
// otherwise (as `zelrds decode` does), parsed line by line and decoded
// through the tool's session, its confirmation layer and its JSON printer. Every line the printer
// writes must be one valid JSON object, whatever the station sent; the station report must come out
// too.
//
// Input: flags (bit 0 RBDS, bit 1 raw events, bit 2 station report, bits
// 3..4 error level, for bits the correction setting, bits 5..7 chunk size,
// 0 one line per call), then the file.
#include <nlohmann/json.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "common/bits_input.h"
#include "common/block_records.h"
#include "hex_log/hex_log.h"
#include "common/input.h"
#include "decode/decode_session.h"
#include "fuzz_input.h"
#include "harness.h"

namespace {

void check_json_lines(const std::string &out) {
  std::size_t begin = 0;
  while (begin < out.size()) {
    std::size_t end = out.find('\n', begin);
    ZF_CHECK(end != std::string::npos);  // every object ends its line
    const std::string line = out.substr(begin, end - begin);
    ZF_CHECK(nlohmann::json::accept(line));
    ZF_CHECK(nlohmann::json::parse(line).is_object());
    begin = end + 1;
  }
}

void decode_text(zel::tool::DecodeSession &s, const uint8_t *p, std::size_t n,
                 const uint8_t *level) {
  std::size_t begin = 0;
  while (begin < n) {
    std::size_t end = begin;
    while (end < n && p[end] != '\n') ++end;
    // The line alone in a buffer of its size, as the reader hands it out.
    const std::vector<char> line(p + begin, p + end);
    zel::tool::HexGroup g;
    const char *reason = nullptr;
    const zel::tool::LineKind kind =
        zel::tool::parse_hex_line(line.data(), line.size(), g, &reason);
    if (kind == zel::tool::LineKind::kBad) ZF_CHECK(reason != nullptr);
    if (kind == zel::tool::LineKind::kGroup) {
      uint8_t rec[ZEL_RDS_GROUP_BYTES + 1];
      rec[ZEL_RDS_GROUP_BYTES] = 0xA5;  // guard
      const std::size_t m = zel::tool::group_records(g.blk, g.present, level, rec);
      ZF_CHECK(m <= ZEL_RDS_GROUP_BYTES && m % ZEL_RDS_RECORD_BYTES == 0);
      ZF_CHECK(rec[ZEL_RDS_GROUP_BYTES] == 0xA5);
      s.group(rec, m, g.rx_time, g.rx_time_len);
    }
    begin = end + 1;
  }
}

// Through the reader the tool uses, from a stream over the bytes; the
// synchroniser's figures must agree with the records it delivered.
void decode_bits(zel::tool::DecodeSession &s, const uint8_t *p, std::size_t n, uint8_t correction) {
  std::FILE *f = fmemopen(const_cast<uint8_t *>(p), n, "rb");
  ZF_CHECK(f != nullptr);
  zel::tool::ByteReader reader(f);
  const std::string name = "fuzz";
  const zel::tool::InputNote note = {name, false};
  ZF_CHECK(zel::tool::make_bits_input(correction)->read(reader, note, s, s.stats()) ==
           zel::tool::ReadEnd::kDone);
  std::fclose(f);
  const zel::tool::Stats &st = s.stats();
  ZF_CHECK(st.sync.present && st.sync.blocks == st.blocks);
  for (int l = 0; l < 4; ++l) ZF_CHECK(st.sync.by_level[l] == st.levels[l]);
  ZF_CHECK(st.sync.bits <= n && st.sync.lost <= st.sync.acquired);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::fuzz::Input in(data, size);
  const uint8_t flags = in.u8();
  std::size_t n = 0;
  const uint8_t *file = in.take(in.left(), &n);

  // 0: one log line per call (the default).
  static const std::size_t kChunks[] = {0, 3, 12, 96, 765, 4095, 48, 0};
  zel::tool::DecodeOptions o;
  o.rbds = (flags & 1u) != 0;
  o.raw = (flags & 2u) != 0;
  o.output =
      (flags & 4u) != 0 ? zel::tool::OutputFormat::kSummary : zel::tool::OutputFormat::kJsonl;
  const auto level = static_cast<uint8_t>((flags >> 3) & 3u);
  for (uint8_t &l : o.error_level) l = level;
  o.chunk = kChunks[flags >> 5];
  std::string error;
  ZF_CHECK(zel::tool::parse_event_list("all", &o.mask, &o.selected, &error));

  std::string out;
  zel::tool::DecodeSession s(o, out, false);
  s.begin_stream();
  if (zel::tool::looks_like_bits(file, n)) {
    decode_bits(s, file, n, level);
  } else if (zel::tool::looks_like_text(file, n)) {
    decode_text(s, file, n, o.error_level);
  } else {
    s.records(file, n / ZEL_RDS_RECORD_BYTES * ZEL_RDS_RECORD_BYTES);
  }
  s.end_stream();
  if (o.output == zel::tool::OutputFormat::kJsonl) {
    check_json_lines(out);
  } else {
    (void)s.report();
  }
  return 0;
}
