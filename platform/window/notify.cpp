// Registered messages between processes: the first process of a user to register a name binds
// an abstract datagram socket named after the user, the runtime folder and the name; a broadcast
// of that message in another process sends the name and both parameters there, and the
// receiver's pump posts its own id for the name to its windows.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/running_instance.h"
#include "platform/text.h"
#include "platform/window/window_state.h"

namespace platform {
namespace window {

namespace {

struct Listeners {
  std::mutex lock;
  std::map<std::u16string, int> sockets;  // by folded name
};

Listeners& listeners() {
  static Listeners* l = new Listeners;
  return *l;
}

// The abstract address of a name: a leading NUL, then "fernhollow-notify/<uid><runtime folder>/<name>".
// The runtime folder is the one the named mutexes lock in, so a message reaches only the
// processes that share those mutexes (one login session, or one test run).
socklen_t address_of(const std::u16string& name, sockaddr_un* addr) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path = "fernhollow-notify/" + std::to_string(getuid()) + (runtime && *runtime ? runtime : "/tmp") +
                     "/" + utf16_to_utf8(utf16_fold(name));
  const size_t room = sizeof(addr->sun_path) - 1;
  if (path.size() > room) {
    // Long names keep a hash of their tail.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    path = path.substr(0, room - 17) + "#" + hex;
  }
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path + 1, path.data(), path.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

void put_u64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t get_u64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

void notify_bind(const std::u16string& name) {
  Listeners& l = listeners();
  std::lock_guard<std::mutex> g(l.lock);
  const std::u16string key = utf16_fold(name);
  if (l.sockets.count(key)) return;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr;
  const socklen_t len = address_of(name, &addr);
  // Taken: another process of the user is the running instance, and this one only sends.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return;
  }
  l.sockets[key] = fd;
}

namespace {

constexpr char kAnswerMark[4] = {'F', 'H', 'O', 'K'};

std::string payload_of(const std::u16string& name, WPARAM wparam, LPARAM lparam) {
  std::string payload;
  put_u64(payload, static_cast<uint64_t>(wparam));
  put_u64(payload, static_cast<uint64_t>(lparam));
  return payload + utf16_to_utf8(name);
}

}  // namespace

RunningInstanceAnswer notify_ask(const std::u16string& name, WPARAM wparam, LPARAM lparam, int wait_ms) {
  RunningInstanceAnswer answer;
  {
    // This process hears the name itself: no other one does.
    Listeners& l = listeners();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.sockets.count(utf16_fold(name))) return answer;
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  // An address of its own, chosen by the kernel, for the answer to come back to.
  sockaddr_un own{};
  own.sun_family = AF_UNIX;
  sockaddr_un addr;
  const socklen_t len = address_of(name, &addr);
  const std::string payload = payload_of(name, wparam, lparam);
  if (bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof(sa_family_t)) != 0 ||
      sendto(fd, payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len) <
          0) {
    close(fd);
    return answer;
  }
  answer.delivered = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < static_cast<ssize_t>(sizeof kAnswerMark) || std::memcmp(buffer, kAnswerMark, sizeof kAnswerMark) != 0)
      continue;
    answer.answered = true;
    answer.display.assign(buffer + sizeof kAnswerMark, static_cast<size_t>(n) - sizeof kAnswerMark);
    break;
  }
  close(fd);
  return answer;
}

void notify_answer(const NotifyMessage& m) {
  if (m.from_length <= sizeof(sa_family_t)) return;
  int fd = -1;
  {
    Listeners& l = listeners();
    std::lock_guard<std::mutex> g(l.lock);
    auto it = l.sockets.find(utf16_fold(m.name));
    if (it == l.sockets.end()) return;
    fd = it->second;
  }
  const std::string reply = std::string(kAnswerMark, sizeof kAnswerMark) + platform::own_display();
  sendto(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&m.from),
         m.from_length);
}

void notify_broadcast(const std::u16string& name, WPARAM wparam, LPARAM lparam) {
  {
    // This process hears the name itself; its windows already have the message.
    Listeners& l = listeners();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.sockets.count(utf16_fold(name))) return;
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr;
  const socklen_t len = address_of(name, &addr);
  const std::string payload = payload_of(name, wparam, lparam);
  // Nobody listening is not an error: there is no running instance.
  sendto(fd, payload.data(), payload.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len);
  close(fd);
}

std::vector<NotifyMessage> notify_receive() {
  std::vector<NotifyMessage> out;
  Listeners& l = listeners();
  std::lock_guard<std::mutex> g(l.lock);
  for (auto& [key, fd] : l.sockets) {
    char buffer[1024];
    for (;;) {
      NotifyMessage m;
      m.from_length = sizeof m.from;
      const ssize_t n =
          recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&m.from), &m.from_length);
      if (n < 0) break;
      if (n < 16) continue;
      m.wparam = static_cast<WPARAM>(get_u64(buffer));
      m.lparam = static_cast<LPARAM>(get_u64(buffer + 8));
      m.name = utf8_to_utf16(std::string(buffer + 16, static_cast<size_t>(n) - 16));
      // Only the name this socket stands for.
      if (utf16_fold(m.name) == key) out.push_back(std::move(m));
    }
  }
  return out;
}

bool notify_listening() {
  Listeners& l = listeners();
  std::lock_guard<std::mutex> g(l.lock);
  return !l.sockets.empty();
}

void notify_reset() {
  Listeners& l = listeners();
  std::lock_guard<std::mutex> g(l.lock);
  for (auto& [key, fd] : l.sockets) close(fd);
  l.sockets.clear();
}

}  // namespace window

std::string own_display() {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return display;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? wayland : "";
}

}  // namespace platform
