// The control channels of the live encoder: standard input, a named pipe or
// file, and TCP listeners with their clients. Every descriptor is
// non-blocking, so that no client can hold up the groups.
#ifndef ZELRDS_TOOLS_LIVE_CHANNELS_H
#define ZELRDS_TOOLS_LIVE_CHANNELS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "live/uecp.h"

namespace zel::tool {

// Clients served at once by one listener. One more takes the place of the
// client silent longest, if that one has sent no whole command (line or
// frame) for kGiveWayAfterNs; else it is told so and closed.
constexpr std::size_t kMaxClients = 4;
constexpr uint64_t kGiveWayAfterNs = 2000000000ULL;
// Clients that send no whole command for this long are closed (--idle-timeout).
constexpr double kIdleTimeoutDefaultS = 60;
// Answers waiting for a client that does not read; past this it is dropped.
constexpr std::size_t kMaxPendingOutput = 64 * 1024;

// Where commands come from: "-" (standard input), a path (named pipe or
// file), "tcp:PORT" or "tcp:ADDRESS:PORT" (IPv4; 127.0.0.1 unless given).
struct Endpoint {
  enum class Kind { kStdin, kPath, kTcp };
  Kind kind = Kind::kStdin;
  std::string path;
  std::string address = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port, printed on standard error
};
bool parse_endpoint(const std::string &text, bool tcp_only, Endpoint *ep, std::string *error);

enum class Protocol { kLines, kUecp };

// One source of commands: a client socket, standard input or a pipe.
struct Connection {
  int fd = -1;
  int keep_open_fd = -1;  // a writer of our own on a named pipe: no end of file when clients leave
  Protocol protocol = Protocol::kLines;
  bool socket = false;      // answers go back on fd; else to standard error
  bool discarding = false;  // inside a line that is too long
  std::string in;
  std::string out;
  uecp::FrameParser frames;
  std::size_t listener = SIZE_MAX;  // index of its listener, if any
  uint64_t heard_ns = 0;            // when its last whole command came (or it connected)
  bool closing = false;             // to be closed at the end of this turn
};

struct Listener {
  int fd = -1;
  Protocol protocol = Protocol::kLines;
  std::size_t clients = 0;
};

// Opens a listening socket (non-blocking, SO_REUSEADDR) and reports its
// address on standard error. False with a message.
bool open_listener(const Endpoint &ep, Protocol protocol, Listener *l, std::string *error);
// Opens standard input or a path for reading, non-blocking.
bool open_input(const Endpoint &ep, Protocol protocol, Connection *c, std::string *error);

void close_connection(Connection *c);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_LIVE_CHANNELS_H
