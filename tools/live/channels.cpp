// Opening the control channels.
#include "channels.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zel::tool {
namespace {

bool set_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool parse_port(const std::string &s, uint16_t *port) {
  if (s.empty() || s.size() > 5) return false;
  char *end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < 0 || v > 65535) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

bool parse_endpoint(const std::string &text, bool tcp_only, Endpoint *ep, std::string *error) {
  *ep = Endpoint{};
  if (text.compare(0, 4, "tcp:") == 0) {
    ep->kind = Endpoint::Kind::kTcp;
    const std::string rest = text.substr(4);
    const std::size_t colon = rest.rfind(':');
    std::string port = rest;
    if (colon != std::string::npos) {
      ep->address = rest.substr(0, colon);
      port = rest.substr(colon + 1);
      in_addr a{};
      if (inet_pton(AF_INET, ep->address.c_str(), &a) != 1) {
        *error = "'" + text + "': the address must be IPv4 dotted, like 127.0.0.1";
        return false;
      }
    }
    if (!parse_port(port, &ep->port)) {
      *error = "'" + text + "': the port must be 0..65535";
      return false;
    }
    return true;
  }
  if (tcp_only) {
    *error = "'" + text + "': UECP is served on tcp:PORT or tcp:ADDRESS:PORT";
    return false;
  }
  if (text.empty()) {
    *error = "an empty control channel";
    return false;
  }
  if (text == "-") {
    ep->kind = Endpoint::Kind::kStdin;
  } else {
    ep->kind = Endpoint::Kind::kPath;
    ep->path = text;
  }
  return true;
}

bool open_listener(const Endpoint &ep, Protocol protocol, Listener *l, std::string *error) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(ep.port);
  inet_pton(AF_INET, ep.address.c_str(), &addr.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0 ||
      !set_nonblocking(fd)) {
    *error = "cannot listen on " + ep.address + ":" + std::to_string(ep.port) + ": " +
             std::strerror(errno);
    close(fd);
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  std::fprintf(stderr, "zelrds: %s on %s:%u\n",
               protocol == Protocol::kUecp ? "UECP" : "line commands", ep.address.c_str(),
               static_cast<unsigned>(ntohs(addr.sin_port)));
  std::fflush(stderr);
  l->fd = fd;
  l->protocol = protocol;
  return true;
}

bool open_input(const Endpoint &ep, Protocol protocol, Connection *c, std::string *error) {
  c->protocol = protocol;
  if (ep.kind == Endpoint::Kind::kStdin) {
    c->fd = STDIN_FILENO;
  } else {
    c->fd = open(ep.path.c_str(), O_RDONLY | O_NONBLOCK);
    if (c->fd < 0) {
      *error = "cannot open '" + ep.path + "': " + std::strerror(errno);
      return false;
    }
    struct stat sb {};
    if (fstat(c->fd, &sb) == 0 && S_ISFIFO(sb.st_mode))
      c->keep_open_fd = open(ep.path.c_str(), O_WRONLY | O_NONBLOCK);
  }
  if (!set_nonblocking(c->fd)) {
    *error = std::string("cannot read commands: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void close_connection(Connection *c) {
  if (c->fd > STDIN_FILENO) close(c->fd);
  if (c->keep_open_fd >= 0) close(c->keep_open_fd);
  c->fd = c->keep_open_fd = -1;
}

}  // namespace zel::tool
