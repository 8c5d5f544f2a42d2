// The line commands of the live encoder, as open-source transmitter tools
// write them: "NAME VALUE" (PS BAYERN 1, TA ON) or "NAME=VALUE", and the
// queries "NAME?" and "GET NAME".
#ifndef ZELRDS_TOOLS_LIVE_LINE_COMMAND_H
#define ZELRDS_TOOLS_LIVE_LINE_COMMAND_H

#include <cstddef>
#include <string>

namespace zel::tool {

// The longest command line taken, end of line included; a longer one is
// refused whole.
constexpr std::size_t kMaxCommandLine = 1024;

struct LineCommand {
  enum class Kind { kNone, kSet, kQuery };
  Kind kind = Kind::kNone;  // kNone: a blank line or a # comment, not answered
  std::string name;         // upper case
  std::string value;        // as given, after the one separator
};

// Splits one line (without its line feed; a trailing carriage return is
// dropped). False with a reason when the line is no command.
bool parse_command_line(const char *line, std::size_t len, LineCommand *cmd, std::string *error);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_LIVE_LINE_COMMAND_H
