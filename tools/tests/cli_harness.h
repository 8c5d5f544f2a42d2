// The zelrds tool run as a process for the tests: arguments, standard
// input, output and error, and the exit status; and the JSON it prints.
#ifndef ZELRDS_TOOLS_TESTS_CLI_HARNESS_H
#define ZELRDS_TOOLS_TESTS_CLI_HARNESS_H

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zel::test::cli {

using nlohmann::json;

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A folder of this test process for inputs and outputs, removed at exit.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zelrds_cli_XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

inline std::string temp_dir() {
  static TempDir dir;
  return dir.path();
}

inline std::string write_file(const std::string &name, const std::string &content) {
  std::string path = temp_dir() + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Runs a shell command line in which $Z is the tool; stdin from `input`.
inline Result sh(const std::string &cmdline, const std::string &input = "") {
  const std::string dir = temp_dir();
  const std::string in = write_file("stdin", input);
  const std::string cmd = "Z='" ZELRDS_TOOL "'; (" + cmdline + ") <'" + in + "' >'" + dir +
                          "/stdout' 2>'" + dir + "/stderr'";
  Result r;
  const int w = std::system(cmd.c_str());
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  r.out = slurp(dir + "/stdout");
  r.err = slurp(dir + "/stderr");
  return r;
}

// The tool with arguments.
inline Result zelrds(const std::string &args, const std::string &input = "") {
  return sh("\"$Z\" " + args, input);
}

inline std::vector<json> lines(const std::string &out) {
  std::vector<json> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) v.push_back(json::parse(line));
  return v;
}

inline std::vector<json> events_of(const std::vector<json> &all, const std::string &name) {
  std::vector<json> v;
  for (const json &e : all) {
    if (e.at("event") == name) v.push_back(e);
  }
  return v;
}

inline std::set<std::string> values_of(const std::vector<json> &all, const std::string &name,
                                       const std::string &key) {
  std::set<std::string> v;
  for (const json &e : events_of(all, name)) {
    if (e.contains(key) && e[key].is_string()) v.insert(e[key].get<std::string>());
  }
  return v;
}

// A clean station as hex lines: PI 0xD311, PS "BAYERN 1" in 0A groups
// (AF codes 224 + filler), sent `times` times.
inline std::string bayern_hex(int times) {
  std::string s;
  const char *d[4] = {"4241", "5945", "524E", "2031"};  // BA YE RN " 1"
  for (int t = 0; t < times; ++t) {
    for (int seg = 0; seg < 4; ++seg) {
      char line[32];
      std::snprintf(line, sizeof line, "D311 040%X E0CD %s\n", 8 + seg, d[seg]);
      s += line;
    }
  }
  return s;
}

struct Decoded {
  int status;
  std::vector<json> events;
};

inline Decoded round_trip(const std::string &encode_args, const std::string &decode_args = "") {
  const Result r = sh("\"$Z\" encode " + encode_args + " | \"$Z\" decode " + decode_args);
  return {r.status, lines(r.out)};
}

// In CI (the environment's CI set) real captures must be there: their
// absence is a failure, elsewhere a skip.
inline bool in_ci() {
  const char *ci = std::getenv("CI");
  return ci != nullptr && *ci != 0 && std::string(ci) != "false" && std::string(ci) != "0";
}
#define ZELCLI_NO_CAPTURES(what)                                                            \
  do {                                                                                      \
    if (zel::test::cli::in_ci()) ADD_FAILURE() << "real captures absent in CI: " << (what); \
    GTEST_SKIP() << "no real captures: " << (what);                                         \
  } while (0)

// A real capture of the shared data folder.
inline std::string real(const std::string &file) {
  return std::string(ZELRDS_REAL_DATA_DIR) + "/" + file;
}

}  // namespace zel::test::cli

#endif  // ZELRDS_TOOLS_TESTS_CLI_HARNESS_H
