// A small streaming JSON writer for one object per line: appends to a
// caller's string, which is reused from line to line so that writing an
// event allocates nothing once the buffer has grown.
#ifndef ZELRDS_TOOLS_JSON_OUT_H
#define ZELRDS_TOOLS_JSON_OUT_H

#include <cstdint>
#include <string>

namespace zel::tool {

class JsonOut {
 public:
  explicit JsonOut(std::string &out) : out_(out) {}

  JsonOut &begin_object() {
    open('{');
    return *this;
  }
  JsonOut &end_object() {
    close('}');
    return *this;
  }
  JsonOut &begin_array(const char *k) {
    key(k);
    open('[');
    return *this;
  }
  JsonOut &begin_array() {
    value_prefix();
    open('[');
    return *this;
  }
  JsonOut &end_array() {
    close(']');
    return *this;
  }
  JsonOut &begin_object(const char *k) {
    key(k);
    open('{');
    return *this;
  }

  JsonOut &key(const char *k) {
    comma();
    out_.push_back('"');
    out_.append(k);
    out_.append("\":");
    after_key_ = true;
    return *this;
  }
  // A string value already in UTF-8; escaped as JSON requires.
  JsonOut &str(const std::string &s) { return str(s.data(), s.size()); }
  JsonOut &str(const char *s, std::size_t n);
  JsonOut &str(const char *s);
  // RDS characters as received, converted to UTF-8 in place (no string is
  // built); trim drops trailing spaces. A 0 byte ends the text.
  JsonOut &rds(const uint8_t *text, std::size_t n, uint8_t code_table, bool trim);
  JsonOut &num(long long v);
  // A number with the given digits after the point.
  JsonOut &fixed(double v, int digits);
  JsonOut &boolean(bool v) {
    value_prefix();
    out_.append(v ? "true" : "false");
    return *this;
  }
  JsonOut &null() {
    value_prefix();
    out_.append("null");
    return *this;
  }
  // A 16-bit code as "0xABCD", the way PI codes and AIDs are written.
  JsonOut &hex16(uint16_t v);

  JsonOut &kv(const char *k, const char *s) { return key(k).str(s); }
  JsonOut &kv(const char *k, const std::string &s) { return key(k).str(s); }
  JsonOut &kv(const char *k, long long v) { return key(k).num(v); }
  JsonOut &kv_bool(const char *k, bool v) { return key(k).boolean(v); }
  JsonOut &kv_hex16(const char *k, uint16_t v) { return key(k).hex16(v); }

  // Ends the line.
  void newline() {
    out_.push_back('\n');
    first_ = true;
    after_key_ = false;
  }

 private:
  void comma() {
    if (!first_) out_.push_back(',');
    first_ = false;
  }
  void value_prefix() {
    if (after_key_) {
      after_key_ = false;
    } else {
      comma();
    }
  }
  void open(char c) {
    value_prefix();
    out_.push_back(c);
    first_ = true;
  }
  void close(char c) {
    out_.push_back(c);
    first_ = false;
  }

  std::string &out_;
  bool first_ = true;
  bool after_key_ = false;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_JSON_OUT_H
