// `zelrds decode`: hex group logs, block records or ASCII bits in, events out.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

#include "common/bits_input.h"
#include "common/cli.h"
#include "common/detect.h"
#include "common/events.h"
#include "common/input.h"
#include "common/iq_input.h"
#include "common/mpx_input.h"
#include "common/text.h"
#include "common/v4l2_input.h"
#include "decode/decode_session.h"

namespace zel::tool {
namespace {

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
  in->name = printable(file);
  in->owned = true;
  return true;
}

// The binary record stream that the start of an input frames groups as;
// kAuto when it cannot be told.
InputFormat binary_form(const uint8_t *head, std::size_t n) {
  if (n > ByteReader::kPeekBytes) n = ByteReader::kPeekBytes;
  switch (guess_record_form(head, n)) {
    case RecordGuess::kBlocks: return InputFormat::kBlocks;
    case RecordGuess::kV4l2: return InputFormat::kV4l2;
    case RecordGuess::kNone: break;
  }
  return InputFormat::kAuto;
}

int worse(int a, int b) {
  // The worst status wins: output errors over unreadable files over bad data.
  auto rank = [](int s) { return s == kExitIo ? 3 : s == kExitInput ? 2 : s == kExitData ? 1 : 0; };
  return rank(b) > rank(a) ? b : a;
}

}  // namespace

std::string exit_status_help() {
  std::string s = "Exit status:";
#define ZELCLI_EXIT_TEXT(name, code, text) \
  s += std::string(code == 0 ? " " : ", ") + #code + " " + text;
  ZELCLI_EXIT_TABLE(ZELCLI_EXIT_TEXT)
#undef ZELCLI_EXIT_TEXT
  s += ". A closed output pipe ends the tool by SIGPIPE, as other filters (status 141 in the "
       "shell).";
  // Wrapped for the terminal, as CLI11 prints its own texts.
  constexpr std::size_t kWidth = 80;
  std::string out;
  std::size_t col = 0;
  std::istringstream words(s);
  std::string w;
  while (words >> w) {
    if (col > 0 && col + 1 + w.size() > kWidth) {
      out += '\n';
      col = 0;
    } else if (col > 0) {
      out += ' ';
      ++col;
    }
    out += w;
    col += w.size();
  }
  return out;
}

void error_message(const std::string &msg) {
  const std::string line = "zelrds: error: " + printable(msg) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void note_message(const std::string &msg) {
  const std::string line = "zelrds: note: " + printable(msg) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool write_stdout(std::string &buf) {
  if (buf.empty()) return true;
  const std::size_t wrote = std::fwrite(buf.data(), 1, buf.size(), stdout);
  const bool ok = wrote == buf.size();
  buf.clear();
  return ok;
}

bool parse_event_list(const std::string &list, uint32_t *mask, uint32_t *selected,
                      std::string *error) {
  *mask = 0;
  *selected = 0;
  std::stringstream ss(list);
  std::string name;
  while (std::getline(ss, name, ',')) {
    if (name.empty()) continue;
    if (name == "all") {
      *mask |= ZEL_RDS_MASK_ALL;
      for (uint8_t e = 1; e < kEventCount; ++e) *selected |= 1u << e;
      continue;
    }
    const int e = event_by_name(name);
    if (e < 0) {
      std::string known;
      for (uint8_t k = 1; k < kEventCount; ++k)
        known += std::string(k > 1 ? ", " : "") + event_name(k);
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
  // RT+ tags are positions in the RadioText, and every line names its
  // station: those events are needed (and printed only when chosen).
  if ((*selected >> ZEL_RDS_EVT_RTPLUS & 1u) != 0) *mask |= ZEL_RDS_MASK_RT;
  *mask |= ZEL_RDS_MASK_PI;
  return true;
}

int run_decode(const DecodeOptions &o) {
  std::string out;
  out.reserve(1u << 17);
  DecodeSession session(o, out, true);
  if (!session.setup_error().empty()) {
    error_message(session.setup_error());
    return kExitInput;
  }
  std::vector<std::string> files = o.files;
  if (files.empty()) files.push_back("-");
  const std::unique_ptr<InputForm> hex = make_hex_log_input(o.error_level);
  const std::unique_ptr<InputForm> blocks = make_block_record_input();
  const std::unique_ptr<InputForm> bits = make_bits_input(o.correction);
  const std::unique_ptr<InputForm> v4l2 = make_v4l2_input();
  IqInputSettings iq_settings;
  iq_settings.format = o.iq_format;
  iq_settings.rate_hz = o.rate_given ? o.rate_hz : 0;
  iq_settings.offset_hz = o.offset_hz;
  iq_settings.frequency_hz = o.frequency_hz;
  iq_settings.correction = o.correction;
  const std::unique_ptr<InputForm> iq = make_iq_input(iq_settings);
  MpxInputSettings mpx_settings;
  mpx_settings.rate_hz = o.rate_hz;
  mpx_settings.channel = o.channel;
  mpx_settings.correction = o.correction;
  mpx_settings.rds2 = o.rds2;
  // The live panel owns the terminal: no progress line beside it.
  mpx_settings.progress = o.output != OutputFormat::kLive;
  const std::unique_ptr<InputForm> mpx = make_mpx_input(mpx_settings);
  int status = kExitOk;
  uint64_t bad = 0, bad_signals = 0;
  bool stopped = false;
  for (const std::string &file : files) {
    Input in;
    std::string error;
    if (!open_input(file, &in, &error)) {
      // Like cat and grep: report it, go on with the next file.
      if (!write_stdout(out)) break;
      std::fflush(stdout);
      error_message(error);
      status = worse(status, kExitInput);
      continue;
    }
    session.begin_stream();
    ByteReader reader(in.f);
    reader.on_wait([&out] {
      write_stdout(out);
      std::fflush(stdout);
    });
    const uint8_t *head;
    const std::size_t head_n = reader.peek(&head);
    InputFormat kind = o.input;
    if (kind == InputFormat::kAuto && is_sigmf_path(file)) kind = InputFormat::kIq;
    if (head_n == 0) {
      // Named, so that an empty capture is not taken for a quiet one; the
      // exit status stays 0, as for a log of blank lines.
      std::fprintf(stderr, "%s: empty: no group\n", in.name.c_str());
    } else if (kind == InputFormat::kAuto) {
      kind = looks_like_sound_file(head, head_n) && mpx_available() ? InputFormat::kMpx
             : looks_like_bits(head, head_n)                        ? InputFormat::kBits
             : looks_like_text(head, head_n)                        ? InputFormat::kHex
                                                                    : binary_form(head, head_n);
      if (kind == InputFormat::kAuto) {
        // A guess that frames no consistent stream would print garbage.
        std::fprintf(stderr,
                     "%s: neither a hex log, block records, bits nor a WAV or FLAC file (nor V4L2 "
                     "records: no "
                     "record form frames groups consistently in its first %zu bytes; --input names "
                     "the form)\n",
                     in.name.c_str(),
                     head_n < ByteReader::kPeekBytes ? head_n : ByteReader::kPeekBytes);
        ++session.stats().bad_lines;
      }
    }
    if (head_n == 0 || kind == InputFormat::kAuto) {
      if (in.owned) std::fclose(in.f);
      bad += session.stats().bad_lines;
      if (o.output == OutputFormat::kSummary) {
        if (files.size() > 1) out += "== " + in.name + "\n";
        out += session.report();
        if (files.size() > 1) out += '\n';
      }
      if (o.strict) break;
      continue;
    }
    InputForm &form = kind == InputFormat::kHex    ? *hex
                      : kind == InputFormat::kBits ? *bits
                      : kind == InputFormat::kMpx  ? *mpx
                      : kind == InputFormat::kV4l2 ? *v4l2
                      : kind == InputFormat::kIq   ? *iq
                                                   : *blocks;
    const InputNote note = {in.name, o.strict, in.owned ? file.c_str() : nullptr};
    std::fflush(stdout);
    stopped = form.read(reader, note, session, session.stats()) == ReadEnd::kStopped;
    session.end_stream();
    const bool read_failed = reader.failed();
    const int read_errno = reader.error();
    if (in.owned) std::fclose(in.f);
    if (read_failed) {
      write_stdout(out);
      std::fflush(stdout);
      error_message("cannot read '" + in.name + "': " + std::strerror(read_errno));
      status = worse(status, kExitInput);
    }
    (kind == InputFormat::kMpx ? bad_signals : bad) += session.stats().bad_lines;
    if (o.output == OutputFormat::kSummary && session.output_ok()) {
      if (files.size() > 1) out += "== " + in.name + "\n";
      out += session.report();
      if (files.size() > 1) out += '\n';
    }
    if (!session.output_ok() || (stopped && o.strict)) break;
  }
  bool write_failed = !session.output_ok();
  if (!write_failed && !write_stdout(out)) write_failed = true;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed = true;
  if (write_failed) {
    error_message(std::string("cannot write the output: ") + std::strerror(errno));
    return kExitIo;
  }
  if (bad > 0 && !o.strict) {
    std::fprintf(stderr, "zelrds: %llu bad input line%s skipped\n",
                 static_cast<unsigned long long>(bad), bad == 1 ? "" : "s");
  }
  if (bad_signals > 0) {
    std::fprintf(stderr, "zelrds: %llu signal%s without RDS or refused\n",
                 static_cast<unsigned long long>(bad_signals), bad_signals == 1 ? "" : "s");
  }
  if (bad + bad_signals > 0) status = worse(status, kExitData);
  return status;
}

}  // namespace zel::tool
