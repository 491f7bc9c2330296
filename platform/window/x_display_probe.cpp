/*
 * Opens its own short-lived connection to an X server and exchanges just the setup request and
 * reply, to learn whether the server accepts, refuses or stays silent. x_display_unusable splits
 * the display name, connects by local socket or TCP, has set_up_ send the authority file's cookie
 * and read the verdict, then closes the socket. One deadline, fixed before connecting, runs
 * through the waiting steps, so time spent on the lookup or the connect is taken from the reply's
 * share. The `silent` flag carries a passed deadline up separately from other failures, which end
 * as an empty string.
 */
#include "platform/window/x_display_probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/window/x_host_lookup.h"

namespace platform::window {

namespace x_probe_detail {

using ProbeClock = std::chrono::steady_clock;

// DISPLAY's parts as Xlib's connection reads them: [protocol/][host]:number[.screen].
struct DisplayName {
  std::string protocol;
  std::string host;
  int number = 0;
};

// The host ends at the last colon, so colons within it survive: "inet6/[::1]:0" gives protocol
// "inet6", host "[::1]" and number 0. On false, `out` may already hold a protocol or host.
bool parse_display_(const std::string& display, DisplayName& out) {
  std::string rest = display;
  const size_t slash = rest.rfind('/');
  if (slash != std::string::npos) {
    out.protocol = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  }
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return false;
  out.host = rest.substr(0, colon);
  std::string number = rest.substr(colon + 1), screen = "0";
  if (const size_t dot = number.find('.'); dot != std::string::npos) {
    screen = number.substr(dot + 1);
    number.resize(dot);
  }
  auto digits = [](const std::string& text) {
    // At most five digits, which keeps atoi within int. An empty text fails too, so ":0." is
    // turned down while ":0" passes on the default screen.
    return !text.empty() && text.size() < 6 && text.find_first_not_of("0123456789") == std::string::npos;
  };
  // A DECnet name ("host::0") is not known here.
  if (!digits(number) || !digits(screen) || (!out.host.empty() && out.host.back() == ':')) return false;
  out.number = std::atoi(number.c_str());
  return true;
}

// What the probe found.
enum class Found { answered, unknown, silent, refused };

// Never negative, since poll takes a negative time-out as no limit. A remainder under one
// millisecond counts as 0.
int milliseconds_left_(ProbeClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ProbeClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A connection to `address`, made within the deadline: the kernel's own wait for a full queue or
// a peer that does not take it is bounded by the socket's send time-out. -1 with `silent` set
// when the deadline passed first.
int connect_within_(int family, const sockaddr* address, socklen_t length, ProbeClock::time_point deadline,
                    bool& silent) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int left = milliseconds_left_(deadline);
  timeval bound{left / 1000, (left % 1000) * 1000};
  if (left == 0) bound.tv_usec = 1000;  // none would be no bound at all
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  if (::connect(fd, address, length) == 0) return fd;
  // close may overwrite errno, and connect_local_ reads it to decide whether to try the next
  // address.
  const int error = errno;
  ::close(fd);
  // Linux reports an expired send time-out as EAGAIN for a local socket and as EINPROGRESS for
  // TCP.
  silent = error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
  errno = error;
  return -1;
}

// The local server's socket: the abstract name first, then the file, as Xlib's connection tries
// them. -1 when neither takes it.
int connect_local_(int number, ProbeClock::time_point deadline, bool& silent) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name starts with a zero byte and is delimited by the length alone, so no
    // terminator is counted; the file path counts one. For display 0 both come to 20 bytes on
    // Linux: 2 + 1 + 17 and 2 + 17 + 1.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = connect_within_(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length, deadline, silent);
    // Only a missing or unattended socket leads on to the file; a time-out or another error, such
    // as a denied permission, ends the attempt.
    if (fd >= 0 || silent || (errno != ENOENT && errno != ECONNREFUSED)) return fd;
  }
  return -1;
}

int connect_tcp_(const DisplayName& name, ProbeClock::time_point deadline, bool& silent) {
  std::string host = name.host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_flags = AI_ADDRCONFIG;
  hints.ai_socktype = SOCK_STREAM;
  if (name.protocol == "inet") hints.ai_family = AF_INET;
  if (name.protocol == "inet6") hints.ai_family = AF_INET6;
  bool late = false;
  addrinfo* found = x_host_lookup_within(host, std::to_string(6000 + name.number), hints, deadline, late);
  if (!found) {
    silent = late;
    return -1;
  }
  int fd = -1;
  // The addresses are tried in order under the same deadline; once one has used it up, the rest
  // are skipped.
  for (const addrinfo* a = found; a && fd < 0 && !silent; a = a->ai_next)
    if (a->ai_family == AF_INET || a->ai_family == AF_INET6) fd = connect_within_(a->ai_family, a->ai_addr, a->ai_addrlen, deadline, silent);
  ::freeaddrinfo(found);
  return fd;
}

// The authority file's matching entry, as Xlib's connection finds it.
struct Cookie {
  bool other_kind = false;  // the best entry is of a kind only Xlib's connection can send
  std::string name, data;
};

constexpr unsigned kFamilyInternet = 0;
constexpr unsigned kFamilyInternet6 = 6;
constexpr unsigned kFamilyLocal = 256;
constexpr unsigned kFamilyWild = 65535;

bool read_counted_(std::istream& in, std::string& out) {
  unsigned char size[2];
  if (!in.read(reinterpret_cast<char*>(size), 2)) return false;
  // Big-endian: the bytes 01 02 give 258.
  out.resize(static_cast<size_t>(size[0] << 8 | size[1]));
  return out.empty() || static_cast<bool>(in.read(&out[0], static_cast<std::streamsize>(out.size())));
}

// The family and address the server knows this connection by: a loopback or local one by this
// machine's name.
void peer_of_(int fd, unsigned& family, std::string& address) {
  family = kFamilyLocal;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    if (peer.ss_family == AF_INET6) {
      const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
      if (IN6_IS_ADDR_V4MAPPED(&a)) {
        // A mapped address keeps its IPv4 form in the last 4 of its 16 bytes, so it is compared
        // with the authority file as a 4-byte internet address.
        const char* v4 = reinterpret_cast<const char*>(a.s6_addr) + 12;
        if (std::memcmp(v4, "\x7f\x00\x00\x01", 4) != 0) {
          family = kFamilyInternet;
          address.assign(v4, 4);
        }
      } else if (!IN6_IS_ADDR_LOOPBACK(&a)) {
        family = kFamilyInternet6;
        address.assign(reinterpret_cast<const char*>(a.s6_addr), 16);
      }
    } else if (peer.ss_family == AF_INET) {
      const in_addr& a = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
      if (a.s_addr != htonl(INADDR_LOOPBACK)) {
        family = kFamilyInternet;
        address.assign(reinterpret_cast<const char*>(&a.s_addr), 4);
      }
    }
  }
  if (family == kFamilyLocal) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) address = host;
  }
}

// Without a readable file or a matching entry the name and data stay empty, and set_up_ then asks
// for a connection without authorization.
Cookie cookie_for_(int fd, int number) {
  Cookie cookie;
  std::string file;
  if (const char* named = std::getenv("XAUTHORITY")) {
    file = named;
  } else if (const char* home = std::getenv("HOME")) {
    file = std::string(home) + "/.Xauthority";
  }
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) return cookie;
  unsigned family;
  std::string address;
  peer_of_(fd, family, address);
  const std::string display = std::to_string(number);
  // The better kind first, as Xlib's connection ranks them.
  static const char* const kKinds[] = {"XDM-AUTHORIZATION-1", "MIT-MAGIC-COOKIE-1"};
  // `best` is the rank of the entry held, 2 for none. Only kinds ranked before it are tried, so a
  // second MIT-MAGIC-COOKIE-1 entry does not replace the first, but a later XDM-AUTHORIZATION-1
  // entry does.
  int best = 2;
  for (;;) {
    unsigned char family_bytes[2];
    std::string entry_address, entry_number, name, data;
    if (!in.read(reinterpret_cast<char*>(family_bytes), 2) || !read_counted_(in, entry_address) ||
        !read_counted_(in, entry_number) || !read_counted_(in, name) || !read_counted_(in, data))
      break;
    const unsigned entry_family = static_cast<unsigned>(family_bytes[0] << 8 | family_bytes[1]);
    const bool matches = (entry_family == kFamilyWild || (entry_family == family && entry_address == address)) &&
                         (entry_number.empty() || entry_number == display);
    if (!matches) continue;
    for (int kind = 0; kind < best; ++kind) {
      if (name != kKinds[kind]) continue;
      best = kind;
      cookie.name = name;
      cookie.data = data;
    }
    if (best == 0) break;
  }
  cookie.other_kind = best == 0;
  return cookie;
}

void put16_(std::string& out, size_t value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// The outer remainder makes an aligned length add nothing: 30 bytes gain 2, 32 gain none.
void pad_(std::string& out) { out.append((4 - out.size() % 4) % 4, '\0'); }

// Reads `size` bytes within the deadline; false at the deadline (`silent` set) or the end.
bool read_within_(int fd, char* into, size_t size, ProbeClock::time_point deadline, bool& silent) {
  size_t got = 0;
  while (got < size) {
    pollfd p{fd, POLLIN, 0};
    // The wait is worked out afresh on each pass, so signals and partial reads do not stretch the
    // deadline.
    const int ready = ::poll(&p, 1, milliseconds_left_(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) silent = true;
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd, into + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the server closed the connection: a failure, but not silence.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The server's words, on one line.
std::string one_line_(std::string text) {
  while (!text.empty() && (text.back() == '\0' || std::isspace(static_cast<unsigned char>(text.back())))) text.pop_back();
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

// The connection setup on `fd`, and the server's answer.
Found set_up_(int fd, int number, ProbeClock::time_point deadline, std::string& reason) {
  const Cookie cookie = cookie_for_(fd, number);
  if (cookie.other_kind) return Found::unknown;
  // 'B' announces big-endian order, which is why put16_ writes the high byte first and the reply's
  // length is read the same way.
  std::string request = {'B', '\0'};
  put16_(request, 11);
  put16_(request, 0);
  put16_(request, cookie.name.size());
  put16_(request, cookie.data.size());
  put16_(request, 0);
  request += cookie.name;
  // Name and data are each padded to 4 bytes, though the lengths above count them unpadded. An
  // 18-byte name after the 12-byte header reaches 30 and is padded to 32; 16 bytes of data then
  // end at 48.
  pad_(request);
  request += cookie.data;
  pad_(request);
  for (size_t sent = 0; sent < request.size();) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, milliseconds_left_(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Found::silent;
    if (ready < 0) return Found::unknown;
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE, which would by
    // default end the process. MSG_DONTWAIT leaves the waiting to the poll above, which knows the
    // deadline.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Found::unknown;
    sent += static_cast<size_t>(n);
  }
  unsigned char head[8];
  bool silent = false;
  if (!read_within_(fd, reinterpret_cast<char*>(head), sizeof head, deadline, silent))
    return silent ? Found::silent : Found::unknown;
  if (head[0] == 1) return Found::answered;
  if (head[0] != 0 && head[0] != 2) return Found::unknown;
  // Refused (0) or asked for more authentication than this gives (2): the reason follows.
  std::string rest(static_cast<size_t>(head[6] << 8 | head[7]) * 4, '\0');
  // The reply counts its length in 4-byte units, so a field of 6 means 24 bytes. A reason that
  // does not arrive in full is dropped, and the result is still a refusal.
  if (!rest.empty() && !read_within_(fd, &rest[0], rest.size(), deadline, silent)) rest.clear();
  reason = one_line_(head[0] == 0 ? rest.substr(0, head[1]) : rest);
  return Found::refused;
}

}  // namespace x_probe_detail

std::string x_display_unusable(const std::string& display, int seconds) {
  namespace d = x_probe_detail;
  d::DisplayName name;
  if (!d::parse_display_(display, name)) return std::string();
  // A host other than "unix" is reached by TCP, unless the protocol names the local socket.
  const bool local = name.protocol == "unix" || name.host.empty() || name.host == "unix";
  // A local display under a TCP protocol, such as "tcp/:0", is left undecided.
  if (local && !name.protocol.empty() && name.protocol != "unix") return std::string();
  if (!local && !name.protocol.empty() && name.protocol != "tcp" && name.protocol != "inet" && name.protocol != "inet6")
    return std::string();
  const auto deadline = d::ProbeClock::now() + std::chrono::seconds(seconds);
  bool silent = false;
  const int fd = local ? d::connect_local_(name.number, deadline, silent) : d::connect_tcp_(name, deadline, silent);
  const std::string late = "the display " + display + " did not answer within " + std::to_string(seconds) + " seconds";
  // A connection that failed before the deadline gives no verdict: the same empty string as an
  // accepted one.
  if (fd < 0) return silent ? late : std::string();
  std::string reason;
  const d::Found found = d::set_up_(fd, name.number, deadline, reason);
  ::close(fd);
  switch (found) {
    case d::Found::silent: return late;
    case d::Found::refused:
      return "the X server of display " + display + " refused the connection" + (reason.empty() ? "" : ": " + reason);
    case d::Found::answered:
    case d::Found::unknown: break;
  }
  return std::string();
}

}  // namespace platform::window
