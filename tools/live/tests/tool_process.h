// The tool run as a child process for end-to-end tests, and the clients the
// tests drive it with: a line client and a UECP client over loopback TCP.
// Every read waits at most kWaitMs, so a broken tool fails a test instead of
// hanging it.
#ifndef ZELRDS_TOOLS_LIVE_TESTS_TOOL_PROCESS_H
#define ZELRDS_TOOLS_LIVE_TESTS_TOOL_PROCESS_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zel_rds_fields.h"

namespace zel::test::live {

constexpr int kWaitMs = 10000;

// One group of the hex output, blocks A to D.
struct Group {
  uint16_t blk[4];
  unsigned type() const { return zel_rds_b_type_index(blk[1]); }  // group number << 1 | version B
  bool is_0() const { return zel_rds_b_group(blk[1]) == 0; }      // 0A or 0B: PS, TA
  bool is_2a() const { return type() == zel_rds_group_type_index(zel_rds_group_type_make(2, 0)); }
  unsigned pty() const { return zel_rds_b_pty(blk[1]); }
  bool tp() const { return zel_rds_b_tp(blk[1]) != 0; }
  bool ta() const { return zel_rds_b_flag(blk[1]) != 0; }  // group 0: TA
  unsigned ab() const { return zel_rds_b_flag(blk[1]); }   // 2A: text A/B flag
};

class ToolProcess {
 public:
  ~ToolProcess();
  // Starts the tool with these arguments; standard input, output and error
  // are pipes of the test.
  bool start(const std::vector<std::string> &args);
  // The next line of standard error holding the text (earlier lines are skipped).
  std::string err_line(const std::string &contains);
  // The port a listener reported ("UECP on 127.0.0.1:PORT").
  uint16_t port(const std::string &what);
  // Reads the output until `count` groups have come in all: hex lines, or
  // lines of 104 transmitted bits (each block's 16 data bits taken).
  bool read_groups(std::size_t count);
  // The output pipe made as small as the system allows (one page), so that
  // a reader that stops shows soon. Returns the pipe's capacity in bytes as
  // the system gives it (4 KiB on most hosts, 64 KiB on some), 0 on failure.
  std::size_t shrink_output_pipe();
  // Bytes written to the output pipe and not yet read.
  std::size_t output_pending() const;
  // Writes to standard input.
  void write_in(const std::string &s);
  void close_in();
  // Sends a signal and waits for the exit; the rest of the output is read
  // unless read_rest is false (a reader that has stopped for good).
  // Returns the exit status, or -1 when the tool did not exit normally.
  int stop(int sig, bool read_rest = true);

  std::vector<Group> all;  // every group read, by group number
  std::string out_tail;    // output bytes after the last whole line
  std::string out_lines;   // every whole output line read

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string err_buf_;
};

class Client {
 public:
  ~Client();
  bool connect_to(uint16_t port);
  void send_bytes(const std::string &s);
  void send_bytes(const std::vector<uint8_t> &b) { send_bytes(std::string(b.begin(), b.end())); }
  // The next answer line, without its line feed; empty after kWaitMs.
  std::string line();
  // The next UECP frame, stuffed, start to stop; empty after kWaitMs.
  std::vector<uint8_t> frame();
  int fd() const { return fd_; }

 private:
  bool fill();
  int fd_ = -1;
  std::string buf_;
};

}  // namespace zel::test::live

#endif  // ZELRDS_TOOLS_LIVE_TESTS_TOOL_PROCESS_H
