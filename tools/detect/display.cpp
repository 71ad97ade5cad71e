/*
 * Tells whether a display server answers, by connecting to the address that the environment gives
 * and closing the connection at once. Wayland is tried first, then X11, over a local socket or
 * TCP. An unset variable, a malformed name and a refused connection all give the same plain false.
 */
#include "detect/display.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace pemko::detect {

namespace {

constexpr int kX11TcpBase = 6000;

// Unset and empty variables look alike to the callers.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool ConnectsToUnixSocket(const std::string& path) {
  sockaddr_un address{};
  // The path needs room for its terminating zero, so one that exactly fills sun_path is refused
  // too.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

bool ConnectsToTcp(const std::string& host, int port) {
  // With the family left at zero, the lookup may return both IPv4 and IPv6 addresses; they are
  // tried in turn until one connects.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool connected = false;
  for (const addrinfo* a = found; a != nullptr && !connected; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) continue;
    connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    close(fd);
  }
  freeaddrinfo(found);
  return connected;
}

bool WaylandReachable() {
  const std::string display = Environment("WAYLAND_DISPLAY");
  if (display.empty()) return false;
  // An absolute name is the socket itself; otherwise wayland-0 with /run/user/1000 gives
  // /run/user/1000/wayland-0.
  if (display[0] == '/') return ConnectsToUnixSocket(display);
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  return !runtime.empty() && ConnectsToUnixSocket(runtime + "/" + display);
}

// DISPLAY is [host]:number[.screen]; without a host (or with "unix") the server listens on a
// local socket, otherwise on TCP port 6000 + number.
bool X11Reachable() {
  const std::string display = Environment("DISPLAY");
  // The last colon, since an IPv6 host has colons of its own.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  // atoi stops at the dot, dropping the screen: host:10.0 gives 10, hence port 6010.
  const int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") {
    return ConnectsToUnixSocket("/tmp/.X11-unix/X" + std::to_string(number));
  }
  return ConnectsToTcp(host, kX11TcpBase + number);
}

}  // namespace

bool DisplayReachable() { return WaylandReachable() || X11Reachable(); }

}  // namespace pemko::detect
