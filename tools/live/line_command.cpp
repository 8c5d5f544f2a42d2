// Line commands: the name, the separator, the value.
#include "line_command.h"

#include <cctype>
#include <cstring>

namespace zel::tool {
namespace {

bool name_char(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '+' || c == '-' || c == '.';
}

std::string upper(const char *p, std::size_t n) {
  std::string s(p, n);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool only_blanks(const char *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != ' ' && p[i] != '\t') return false;
  }
  return true;
}

}  // namespace

bool parse_command_line(const char *line, std::size_t len, LineCommand *cmd, std::string *error) {
  *cmd = LineCommand{};
  if (len > 0 && line[len - 1] == '\r') --len;
  if (len >= kMaxCommandLine) {
    *error = "line too long (at most " + std::to_string(kMaxCommandLine - 1) + " bytes)";
    return false;
  }
  for (std::size_t i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 && c != '\t') {
      *error = "control character in the line";
      return false;
    }
    if (c == 0x7F) {
      *error = "control character in the line";
      return false;
    }
  }
  std::size_t i = 0;
  while (i < len && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == len || line[i] == '#') return true;
  const std::size_t start = i;
  while (i < len && name_char(static_cast<unsigned char>(line[i]))) ++i;
  if (i == start) {
    *error = "a command starts with a setting name";
    return false;
  }
  cmd->name = upper(line + start, i - start);
  const char *rest = line + i;
  const std::size_t rest_len = len - i;
  if (rest_len > 0 && rest[0] == '?' && only_blanks(rest + 1, rest_len - 1)) {
    cmd->kind = LineCommand::Kind::kQuery;
    return true;
  }
  if (cmd->name == "GET") {
    std::size_t j = 0;
    while (j < rest_len && (rest[j] == ' ' || rest[j] == '\t')) ++j;
    std::size_t k = j;
    while (k < rest_len && name_char(static_cast<unsigned char>(rest[k]))) ++k;
    if (j == 0 || k == j || !only_blanks(rest + k, rest_len - k)) {
      *error = "GET takes one setting name";
      return false;
    }
    cmd->name = upper(rest + j, k - j);
    cmd->kind = LineCommand::Kind::kQuery;
    return true;
  }
  if (rest_len == 0) {
    *error = cmd->name + " needs a value (NAME VALUE, NAME=VALUE, or NAME? to ask)";
    return false;
  }
  if (rest[0] != ' ' && rest[0] != '=' && rest[0] != '\t') {
    *error = "a name is followed by a space, '=' or '?'";
    return false;
  }
  cmd->kind = LineCommand::Kind::kSet;
  cmd->value.assign(rest + 1, rest_len - 1);
  return true;
}

}  // namespace zel::tool
