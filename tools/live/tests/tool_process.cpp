// Child process and loopback clients for the end-to-end tests.
#include "tool_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hex_log/hex_log.h"

extern char **environ;

namespace zel::test::live {
namespace {

bool wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, kWaitMs) > 0;
}

constexpr std::size_t kBitsPerBlock = 26;  // 16 data bits, 10 of checkword

// A group from a hex line or a line of 104 bits; false for anything else.
bool parse_group(const char *line, std::size_t len, Group *g) {
  if (len == 4 * kBitsPerBlock && std::strspn(line, "01") == len) {
    for (std::size_t b = 0; b < 4; ++b) {
      unsigned v = 0;
      for (std::size_t k = 0; k < 16; ++k)
        v = v << 1 | static_cast<unsigned>(line[b * kBitsPerBlock + k] - '0');
      g->blk[b] = static_cast<uint16_t>(v);
    }
    return true;
  }
  // The encoder sends every block: a line of the hex log with all four.
  zel::tool::HexGroup h;
  const char *reason = nullptr;
  if (zel::tool::parse_hex_line(line, len, h, &reason) != zel::tool::LineKind::kGroup) return false;
  for (int i = 0; i < 4; ++i) {
    if (!h.present[i]) return false;
    g->blk[i] = h.blk[i];
  }
  return true;
}

}  // namespace

ToolProcess::~ToolProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
}

bool ToolProcess::start(const std::vector<std::string> &args) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  // ZELRDS_LIVE_TOOL_WRAPPER runs the tool under another program (valgrind
  // and its options, split at spaces).
  std::vector<std::string> argv_s;
  if (const char *wrap = std::getenv("ZELRDS_LIVE_TOOL_WRAPPER")) {
    std::string w = wrap;
    for (std::size_t at = 0; at < w.size();) {
      const std::size_t sp = w.find(' ', at);
      const std::size_t end = sp == std::string::npos ? w.size() : sp;
      if (end > at) argv_s.push_back(w.substr(at, end - at));
      at = end + 1;
    }
  }
  argv_s.push_back(ZELRDS_TOOL_PATH);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char *> argv;
  argv.reserve(argv_s.size() + 1);
  for (std::string &a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int r = posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  signal(SIGPIPE, SIG_IGN);
  return r == 0;
}

std::string ToolProcess::err_line(const std::string &contains) {
  for (;;) {
    const std::size_t nl = err_buf_.find('\n');
    if (nl != std::string::npos) {
      std::string line = err_buf_.substr(0, nl);
      err_buf_.erase(0, nl + 1);
      if (line.find(contains) != std::string::npos) return line;
      continue;
    }
    if (!wait_readable(err_)) return "";
    char buf[4096];
    const ssize_t n = read(err_, buf, sizeof buf);
    if (n <= 0) return "";
    err_buf_.append(buf, static_cast<std::size_t>(n));
  }
}

uint16_t ToolProcess::port(const std::string &what) {
  const std::string line = err_line(what + " on ");
  const std::size_t colon = line.rfind(':');
  return colon == std::string::npos ? 0
                                    : static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
}

bool ToolProcess::read_groups(std::size_t count) {
  while (all.size() < count) {
    if (!wait_readable(out_)) return false;
    char buf[65536];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    out_tail.append(buf, static_cast<std::size_t>(n));
    std::size_t at = 0;
    for (;;) {
      const std::size_t nl = out_tail.find('\n', at);
      if (nl == std::string::npos) break;
      Group g{};
      if (!parse_group(out_tail.c_str() + at, nl - at, &g)) return false;
      all.push_back(g);
      out_lines.append(out_tail, at, nl + 1 - at);
      at = nl + 1;
    }
    out_tail.erase(0, at);
  }
  return true;
}

std::size_t ToolProcess::shrink_output_pipe() {
  const long page = sysconf(_SC_PAGESIZE);
  if (fcntl(out_, F_SETPIPE_SZ, static_cast<int>(page)) < 0) return 0;
  const int size = fcntl(out_, F_GETPIPE_SZ);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::size_t ToolProcess::output_pending() const {
  int n = 0;
  return ioctl(out_, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

void ToolProcess::write_in(const std::string &s) { (void)!write(in_, s.data(), s.size()); }

void ToolProcess::close_in() {
  close(in_);
  in_ = -1;
}

int ToolProcess::stop(int sig, bool read_rest) {
  kill(pid_, sig);
  // The tool may be waiting for its reader: read until the end of the output.
  while (read_rest) {
    char buf[65536];
    if (!wait_readable(out_)) break;
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) break;
    out_tail.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Client::~Client() {
  if (fd_ >= 0) close(fd_);
}

bool Client::connect_to(uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

void Client::send_bytes(const std::string &s) {
  (void)!send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
}

bool Client::fill() {
  if (!wait_readable(fd_)) return false;
  char buf[4096];
  const ssize_t n = recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) return false;
  buf_.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::string Client::line() {
  for (;;) {
    const std::size_t nl = buf_.find('\n');
    if (nl != std::string::npos) {
      std::string l = buf_.substr(0, nl);
      buf_.erase(0, nl + 1);
      return l;
    }
    if (!fill()) return "";
  }
}

std::vector<uint8_t> Client::frame() {
  for (;;) {
    const std::size_t start = buf_.find('\xFE');
    const std::size_t stop =
        start == std::string::npos ? std::string::npos : buf_.find('\xFF', start);
    if (stop != std::string::npos) {
      std::vector<uint8_t> f(buf_.begin() + static_cast<std::ptrdiff_t>(start),
                             buf_.begin() + static_cast<std::ptrdiff_t>(stop) + 1);
      buf_.erase(0, stop + 1);
      return f;
    }
    if (!fill()) return {};
  }
}

}  // namespace zel::test::live
