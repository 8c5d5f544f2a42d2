// `zelrds decode`: hex group logs or block records in, events out.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

#include "cli.h"
#include "decode_session.h"
#include "hex_input.h"
#include "rds_info.h"

namespace zelcli {
namespace {

// Output is written in pieces of this size, so a long log streams.
constexpr std::size_t kFlushBytes = 1u << 16;

struct Input {
  std::FILE *f = nullptr;
  std::string name;  // as shown in messages
  bool owned = false;
};

bool open_input(const std::string &file, Input *in, std::string *error) {
  if (file.empty() || file == "-") {
    in->f = stdin;
    in->name = "<stdin>";
    return true;
  }
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = "cannot read '" + file + "': Is a directory";
    return false;
  }
  in->f = std::fopen(file.c_str(), "rb");
  if (in->f == nullptr) {
    *error = "cannot open '" + file + "': " + std::strerror(errno);
    return false;
  }
  in->name = file;
  in->owned = true;
  return true;
}

void bad_line(const std::string &file, uint64_t line, const char *reason) {
  std::fprintf(stderr, "%s:%llu: %s\n", file.c_str(), static_cast<unsigned long long>(line), reason);
}

// Counts what a block record stream holds (the hex reader counts its own).
void count_records(Stats &st, const uint8_t *p, std::size_t n) {
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES) {
    const uint8_t id = p[i] & ZEL_RDS_BLK_ID_MASK;
    const unsigned level = (p[i] & ZEL_RDS_ERR_MASK) >> ZEL_RDS_ERR_SHIFT;
    ++st.blocks;
    ++st.levels[level];
    if (id == ZEL_RDS_BLK_A) ++st.lines;
    if (id == ZEL_RDS_BLK_B && level == 0) ++st.group_types[p[i + 1] >> 3];
  }
}

enum class Outcome { kDone, kStop };

// Decodes one hex log. Returns kStop when --strict met a bad line.
Outcome decode_hex(InputReader &reader, const Input &in, const DecodeOptions &o, DecodeSession &s,
                   std::string &out, bool *write_failed) {
  Stats &st = s.stats();
  const char *line;
  std::size_t n;
  bool too_long;
  uint64_t number = 0;
  HexGroup g;
  uint8_t rec[ZEL_RDS_GROUP_BYTES];
  while (reader.next_line(&line, &n, &too_long)) {
    ++number;
    const char *reason = nullptr;
    LineKind kind = LineKind::kBad;
    if (too_long) {
      reason = "line too long";
    } else {
      kind = parse_hex_line(line, n, g, &reason);
    }
    if (kind == LineKind::kSkip) continue;
    if (kind == LineKind::kBad) {
      ++st.bad_lines;
      bad_line(in.name, number, reason);
      if (o.strict) return Outcome::kStop;
      continue;
    }
    ++st.lines;
    unsigned present = 0;
    for (bool p : g.present) present += p ? 1u : 0u;
    st.blocks += present;
    st.levels[o.error_level] += present;
    st.missing += 4 - present;
    if (present == 0) ++st.lost_groups;
    if (g.present[1]) ++st.group_types[g.blk[1] >> 11];
    s.feed_group(g.blk, g.present, group_records(g, o.error_level, rec), rec, o.error_level);
    if (out.size() >= kFlushBytes && !write_stdout(out)) {
      *write_failed = true;
      return Outcome::kStop;
    }
  }
  return Outcome::kDone;
}

void decode_blocks(InputReader &reader, const Input &in, DecodeSession &s, std::string &out,
                   bool *write_failed) {
  Stats &st = s.stats();
  const uint8_t *p;
  std::size_t n;
  std::size_t total = 0;
  // Records are counted whole; a piece may end inside one.
  uint8_t carry[ZEL_RDS_RECORD_BYTES];
  std::size_t carried = 0;
  while (reader.next_bytes(&p, &n)) {
    total += n;
    s.feed(p, n);
    std::size_t i = 0;
    while (carried > 0 && carried < ZEL_RDS_RECORD_BYTES && i < n) carry[carried++] = p[i++];
    if (carried == ZEL_RDS_RECORD_BYTES) {
      count_records(st, carry, carried);
      carried = 0;
    }
    const std::size_t whole = (n - i) / ZEL_RDS_RECORD_BYTES * ZEL_RDS_RECORD_BYTES;
    count_records(st, p + i, whole);
    for (i += whole; i < n; ++i) carry[carried++] = p[i];
    if (out.size() >= kFlushBytes && !write_stdout(out)) {
      *write_failed = true;
      return;
    }
  }
  if (total % ZEL_RDS_RECORD_BYTES != 0) {
    ++st.bad_lines;
    std::fprintf(stderr, "%s: %zu trailing bytes form no block record\n", in.name.c_str(),
                 static_cast<std::size_t>(total % ZEL_RDS_RECORD_BYTES));
  }
}

}  // namespace

void error_message(const std::string &msg) { std::fprintf(stderr, "zelrds: error: %s\n", msg.c_str()); }

bool write_stdout(std::string &buf) {
  if (buf.empty()) return true;
  const std::size_t wrote = std::fwrite(buf.data(), 1, buf.size(), stdout);
  const bool ok = wrote == buf.size();
  buf.clear();
  return ok;
}

bool parse_event_list(const std::string &list, uint32_t *mask, uint32_t *selected, std::string *error) {
  *mask = 0;
  *selected = 0;
  std::stringstream ss(list);
  std::string name;
  while (std::getline(ss, name, ',')) {
    if (name.empty()) continue;
    if (name == "all") {
      *mask |= ZEL_RDS_MASK_ALL;
      for (uint8_t e = 1; e < ZEL_RDS_EVT_COUNT; ++e) *selected |= 1u << e;
      continue;
    }
    const int e = event_by_name(name);
    if (e < 0) {
      std::string known;
      for (uint8_t k = 1; k < ZEL_RDS_EVT_COUNT; ++k) known += std::string(k > 1 ? ", " : "") + event_name(k);
      *error = "unknown event '" + name + "' (known: all, " + known + ")";
      return false;
    }
    *mask |= event_mask_bit(static_cast<uint8_t>(e));
    *selected |= 1u << e;
  }
  if (*selected == 0) {
    *error = "empty event list";
    return false;
  }
  // RT+ tags are positions in the RadioText: its events are needed to show
  // the tagged text (and printed only when chosen).
  if ((*selected >> ZEL_RDS_EVT_RTPLUS & 1u) != 0) *mask |= ZEL_RDS_MASK_RT;
  return true;
}

int run_decode(const DecodeOptions &o) {
  std::string out;
  out.reserve(2 * kFlushBytes);
  DecodeSession session(o, out);
  std::vector<std::string> files = o.files;
  if (files.empty()) files.push_back("-");
  uint64_t bad = 0;
  bool write_failed = false;
  bool stopped = false;
  for (const std::string &file : files) {
    Input in;
    std::string error;
    if (!open_input(file, &in, &error)) {
      write_stdout(out);
      error_message(error);
      return kExitInput;
    }
    session.begin_stream();
    InputReader reader(in.f);
    const uint8_t *head;
    const std::size_t head_n = reader.peek(&head);
    const bool hex = o.input == InputFormat::kHex ||
                     (o.input == InputFormat::kAuto && looks_like_text(head, head_n));
    if (hex) {
      stopped = decode_hex(reader, in, o, session, out, &write_failed) == Outcome::kStop;
    } else {
      decode_blocks(reader, in, session, out, &write_failed);
    }
    session.end_stream();
    const bool read_failed = reader.failed();
    const int read_errno = reader.error();
    if (in.owned) std::fclose(in.f);
    if (read_failed) {
      write_stdout(out);
      error_message("cannot read '" + in.name + "': " + std::strerror(read_errno));
      return kExitInput;
    }
    bad += session.stats().bad_lines;
    if (o.output == OutputFormat::kSummary && !write_failed) {
      if (files.size() > 1) out += "== " + in.name + "\n";
      out += session.report();
      if (files.size() > 1) out += '\n';
    }
    if (write_failed || stopped) break;
  }
  if (!write_failed && !write_stdout(out)) write_failed = true;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed = true;
  if (write_failed) {
    error_message(std::string("cannot write the output: ") + std::strerror(errno));
    return kExitIo;
  }
  if (bad > 0) {
    if (!o.strict) {
      std::fprintf(stderr, "zelrds: %llu bad input line%s skipped\n", static_cast<unsigned long long>(bad),
                   bad == 1 ? "" : "s");
    }
    return kExitData;
  }
  return kExitOk;
}

}  // namespace zelcli
