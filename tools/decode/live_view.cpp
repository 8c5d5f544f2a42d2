#include "decode/live_view.h"

#include <cstring>

#include "common/charset.h"
#include "common/rds_info.h"
#include "common/rtplus_items.h"

namespace zel::tool {
namespace {

// A terminal redraws at most this often (a log file decodes thousands of
// groups a second).
constexpr std::chrono::milliseconds kRedraw(100);
// The block error rate bar: characters for 0..100 %.
constexpr int kBarWidth = 20;
// Panel lines are cut to this width, so that none wraps on an 80-column terminal.
constexpr std::size_t kWidth = 79;

// VT100 controls (every terminal emulator and tmux reads them): cursor up
// n lines, erase the line.
std::string cursor_up(std::size_t n) { return "\x1b[" + std::to_string(n) + "A"; }
constexpr const char *kEraseLine = "\x1b[2K";

std::string mhz(long khz) {
  char s[16];
  std::snprintf(s, sizeof s, "%.1f", static_cast<double>(khz) / 1000.0);
  return s;
}

std::string cut(const std::string &s) {
  if (s.size() <= kWidth) return s;
  // Not inside a UTF-8 sequence.
  std::size_t n = kWidth;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string bler_bar(int percent) {
  const int full = (percent * kBarWidth + 50) / 100;
  std::string bar = "[";
  for (int i = 0; i < kBarWidth; ++i) bar += i < full ? '#' : '.';
  return bar + "] " + std::to_string(percent) + " %";
}

}  // namespace

LiveView::LiveView(std::FILE *out, const EventContext &ctx, bool terminal)
    : out_(out), ctx_(ctx), terminal_(terminal) {}

void LiveView::set(Field &f, const std::string &v) {
  if (f.value == v) return;
  f.value = v;
  f.changed = true;
  dirty_ = true;
}

void LiveView::on_new_station() {
  for (Field *f : {&ps_, &pty_, &tp_ta_, &rt_, &rtplus_, &af_, &ct_, &ptyn_}) set(*f, "");
}

void LiveView::on_event(uint8_t event, const void *payload) {
  const uint8_t table = ctx_.code_table;
  switch (event) {
    case ZEL_RDS_EVT_PI: {
      char s[8];
      std::snprintf(s, sizeof s, "0x%04X", *static_cast<const uint16_t *>(payload));
      std::string v = s;
      if (ctx_.rbds) {
        const std::string call = rbds_call_sign(*static_cast<const uint16_t *>(payload));
        if (!call.empty()) v += " " + call;
      }
      set(pi_, v);
      break;
    }
    case ZEL_RDS_EVT_PS:
      set(ps_,
          rds_text(static_cast<const zel_rds_name_evt *>(payload)->p_text, ZEL_RDS_PS_LEN, table));
      break;
    case ZEL_RDS_EVT_PTYN:
      set(ptyn_,
          rds_text(static_cast<const zel_rds_name_evt *>(payload)->p_text, ZEL_RDS_PS_LEN, table));
      break;
    case ZEL_RDS_EVT_PTY: {
      const auto &e = *static_cast<const zel_rds_pty_evt *>(payload);
      set(pty_, std::to_string(e.pty) + " " + pty_long_name(e.pty, ctx_.rbds));
      break;
    }
    case ZEL_RDS_EVT_TP_TA: {
      const uint8_t v = *static_cast<const uint8_t *>(payload);
      set(tp_ta_, std::string("TP ") + ((v & ZEL_RDS_TP) != 0 ? "on" : "off") + "  TA " +
                      ((v & ZEL_RDS_TA) != 0 ? "on" : "off"));
      break;
    }
    case ZEL_RDS_EVT_RT: {
      std::string t =
          rds_text(static_cast<const zel_rds_rt_evt *>(payload)->p_text, ZEL_RDS_RT_LEN, table);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      set(rt_, t);
      break;
    }
    case ZEL_RDS_EVT_RTPLUS: {
      const auto &r = *static_cast<const zel_rds_rtp *>(payload);
      std::string items;
      for_each_rtplus_item(r, ctx_, [&](const char *name, const std::string &text) {
        items += std::string(items.empty() ? "" : "; ") + name + ": " + text;
      });
      set(rtplus_, items);
      break;
    }
    case ZEL_RDS_EVT_AF: {
      const auto &af = *static_cast<const zel_rds_af_list *>(payload);
      std::string v;
      for (unsigned i = 0; i < af.count && i < ZEL_RDS_AF_MAX; ++i) {
        v += (v.empty() ? "" : " ") + mhz(af_khz(af.freq[i], af.band[i]));
      }
      if (af.method == ZEL_RDS_AF_METHOD_B) {
        // AF code n stands for 87.5 MHz + n * 100 kHz.
        v = "(tuned " + mhz((ZEL_RDS_AF_FM_BASE + static_cast<long>(af.tuned_code)) * 100) + ") " +
            v;
      }
      set(af_, v + " MHz");
      break;
    }
    case ZEL_RDS_EVT_CT: set(ct_, iso_clock_time(*static_cast<const zel_rds_ct *>(payload))); break;
    default: break;
  }
}

std::vector<std::string> LiveView::panel() const {
  std::vector<std::string> l;
  l.push_back("PI      " + pi_.value + (ps_.value.empty() ? "" : "  " + ps_.value));
  l.push_back("PS      " + ps_.value);
  l.push_back("PTY     " + pty_.value + (ptyn_.value.empty() ? "" : "  PTYN " + ptyn_.value));
  l.push_back("TP/TA   " + tp_ta_.value);
  l.push_back("RT      " + rt_.value);
  l.push_back("RT+     " + rtplus_.value);
  l.push_back("AF      " + af_.value);
  l.push_back("CT      " + ct_.value);
  l.push_back("BLER    " + (ctx_.bler >= 0 ? bler_bar(ctx_.bler) : std::string()));
  if (stats_ != nullptr && stats_->signal.present) {
    char s[96];
    std::snprintf(s, sizeof s, "Signal  RDS %.1f %%  pilot %.1f %%%s",
                  100.0 * static_cast<double>(stats_->signal.rds_level),
                  100.0 * static_cast<double>(stats_->signal.pilot_level),
                  stats_->signal.pilot_locked ? " (locked)" : "");
    l.push_back(s);
  }
  for (std::string &s : l) s = cut(s);
  return l;
}

void LiveView::write(const std::string &s) {
  if (!ok_ || s.empty()) return;
  ok_ = std::fwrite(s.data(), 1, s.size(), out_) == s.size() && std::fflush(out_) == 0;
}

void LiveView::draw() {
  last_draw_ = std::chrono::steady_clock::now();
  if (!terminal_) {
    // One line per value that changed, as "name: value".
    static const char *const kNames[] = {"pi",     "ps", "pty",        "tp_ta", "radiotext",
                                         "rtplus", "af", "clock_time", "ptyn"};
    Field *fields[] = {&pi_, &ps_, &pty_, &tp_ta_, &rt_, &rtplus_, &af_, &ct_, &ptyn_};
    static_assert(std::size(kNames) == std::size(fields), "a name per field");
    std::string s;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (!fields[i]->changed) continue;
      fields[i]->changed = false;
      if (!fields[i]->value.empty()) s += std::string(kNames[i]) + ": " + fields[i]->value + "\n";
    }
    write(s);
    dirty_ = false;
    return;
  }
  const std::vector<std::string> lines = panel();
  std::string s = drawn_lines_ > 0 ? cursor_up(drawn_lines_) : "";
  for (const std::string &line : lines) s += kEraseLine + line + "\n";
  // A panel that lost a line leaves none of it behind.
  for (std::size_t i = lines.size(); i < drawn_lines_; ++i) s += std::string(kEraseLine) + "\n";
  if (drawn_lines_ < lines.size()) drawn_lines_ = lines.size();
  write(s);
  dirty_ = false;
}

void LiveView::end_group() {
  // The bar and the signal move with every group: a terminal redraws
  // whenever the time has come, plain lines at once on a change.
  if (!terminal_) {
    if (dirty_) draw();
    return;
  }
  if (std::chrono::steady_clock::now() - last_draw_ >= kRedraw) draw();
}

void LiveView::end_stream() { draw(); }

}  // namespace zel::tool
