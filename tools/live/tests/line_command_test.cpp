// Line commands: both forms scripts use, the queries, and what is refused.
#include "line_command.h"

#include <gtest/gtest.h>

#include <string>

using zel::tool::LineCommand;
using zel::tool::parse_command_line;

TEST(LineCommand, FormsAndQueries) {
  using K = LineCommand::Kind;
  struct Case {
    std::string line;
    K kind;
    const char *name;
    const char *value;
  };
  const Case cases[] = {
      {"PS BAYERN 1", K::kSet, "PS", "BAYERN 1"},
      {"ps=BAYERN 1", K::kSet, "PS", "BAYERN 1"},
      {"RT Now playing: a = b", K::kSet, "RT", "Now playing: a = b"},
      {"TA ON\r", K::kSet, "TA", "ON"},
      {"  PTY 10", K::kSet, "PTY", "10"},
      {"PS   x ", K::kSet, "PS", "  x "},  // one separator; the rest is the value
      {"PS=", K::kSet, "PS", ""},
      {"PS?", K::kQuery, "PS", ""},
      {"ps? ", K::kQuery, "PS", ""},
      {"GET rt", K::kQuery, "RT", ""},
      {"", K::kNone, "", ""},
      {"   ", K::kNone, "", ""},
      {"# a comment", K::kNone, "", ""},
  };
  for (const Case &c : cases) {
    LineCommand cmd;
    std::string error;
    ASSERT_TRUE(parse_command_line(c.line.data(), c.line.size(), &cmd, &error))
        << c.line << ": " << error;
    EXPECT_EQ(cmd.kind, c.kind) << c.line;
    EXPECT_EQ(cmd.name, c.name) << c.line;
    EXPECT_EQ(cmd.value, c.value) << c.line;
  }
}

TEST(LineCommand, Refusals) {
  const std::string too_long = "RT " + std::string(zel::tool::kMaxCommandLine, 'x');
  const std::string cases[] = {
      "PS",         // no value
      "=BAYERN",    // no name
      "PS:BAYERN",  // no separator
      "GET",        // GET without a name
      "GET PS RT",  // GET with two
      std::string("PS A\0B", 6),
      "PS \x1b[31m",  // an escape sequence
      too_long,
  };
  for (const std::string &line : cases) {
    LineCommand cmd;
    std::string error;
    EXPECT_FALSE(parse_command_line(line.data(), line.size(), &cmd, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
  // The longest line taken.
  const std::string longest = "RT " + std::string(zel::tool::kMaxCommandLine - 4, 'x');
  LineCommand cmd;
  std::string error;
  EXPECT_TRUE(parse_command_line(longest.data(), longest.size(), &cmd, &error)) << error;
}
