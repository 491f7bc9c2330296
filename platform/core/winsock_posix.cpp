/*
 * Wraps the Linux socket and resolver calls in functions that use plain integer types and standard
 * containers. Descriptors from open_socket and accept_ipv4 pass through move_off_zero_, so 0 does
 * not reach the table as a socket. Failures come back as -1 with errno set, for the caller to
 * translate; resolve_ipv4 differs and answers with a Lookup value. No state is kept here between
 * calls.
 */
#include "core/winsock_posix.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace winsock {
namespace posix {

namespace {

sockaddr_in ipv4_address_(uint32_t addr, uint16_t port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = port;
  sa.sin_addr.s_addr = addr;
  return sa;
}

// Callers zero the storage beforehand, so a name the kernel did not fill in is not taken for
// AF_INET and yields address and port 0. Either output pointer may be null.
void read_ipv4_address_(const sockaddr_storage& ss, uint32_t* addr, uint16_t* port) {
  const sockaddr_in* sa = reinterpret_cast<const sockaddr_in*>(&ss);
  if (addr) *addr = ss.ss_family == AF_INET ? sa->sin_addr.s_addr : 0;
  if (port) *port = ss.ss_family == AF_INET ? sa->sin_port : 0;
}

// Duplicates descriptor 0 to the lowest free number from 1 up and closes the original; other
// values, including -1 from a failed call, pass straight through. errno is kept across close so
// that a failed duplication still reports its own cause. Close-on-exec belongs to the descriptor
// and not to the socket, so the copy has to ask for it again.
int move_off_zero_(int fd) {
  if (fd != 0) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

}  // namespace

int open_socket(int domain, int type, int protocol) {
  // Setting close-on-exec while creating the socket leaves no moment in which another thread's
  // fork and exec could inherit it.
  return move_off_zero_(::socket(domain, type | SOCK_CLOEXEC, protocol));
}

int set_nonblocking(int fd, bool on) {
  // The current flags are read first because F_SETFL replaces the whole set; writing O_NONBLOCK
  // alone would drop others such as O_APPEND.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags);
}

int bytes_readable(int fd, int* count) { return ioctl(fd, FIONREAD, count); }

int connect_ipv4(int fd, uint32_t addr, uint16_t port) {
  sockaddr_in sa = ipv4_address_(addr, port);
  return ::connect(fd, reinterpret_cast<const ::sockaddr*>(&sa), sizeof sa);
}

int bind_ipv4(int fd, uint32_t addr, uint16_t port) {
  sockaddr_in sa = ipv4_address_(addr, port);
  return ::bind(fd, reinterpret_cast<const ::sockaddr*>(&sa), sizeof sa);
}

int listen_socket(int fd, int backlog) { return ::listen(fd, backlog); }

int accept_ipv4(int fd, uint32_t* addr, uint16_t* port) {
  sockaddr_storage ss;
  std::memset(&ss, 0, sizeof ss);
  socklen_t len = sizeof ss;
  int peer = move_off_zero_(::accept4(fd, reinterpret_cast<::sockaddr*>(&ss), &len, SOCK_CLOEXEC));
  if (peer >= 0) read_ipv4_address_(ss, addr, port);
  return peer;
}

int local_name_ipv4(int fd, uint32_t* addr, uint16_t* port) {
  sockaddr_storage ss;
  std::memset(&ss, 0, sizeof ss);
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<::sockaddr*>(&ss), &len) != 0) return -1;
  read_ipv4_address_(ss, addr, port);
  return 0;
}

int take_pending_error(int fd, int* error) {
  socklen_t len = sizeof *error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, error, &len);
}

namespace {
// A new Option needs a case here as well: without one, level and name keep the zeros that
// set_option and get_option start with.
void option_place_(Option option, int* level, int* name) {
  switch (option) {
    case Option::kReuseAddress: *level = SOL_SOCKET; *name = SO_REUSEADDR; break;
    case Option::kKeepAlive: *level = SOL_SOCKET; *name = SO_KEEPALIVE; break;
    case Option::kNoDelay: *level = IPPROTO_TCP; *name = TCP_NODELAY; break;
  }
}
}  // namespace

int set_option(int fd, Option option, int value) {
  int level = 0, name = 0;
  option_place_(option, &level, &name);
  return ::setsockopt(fd, level, name, &value, sizeof value);
}

int get_option(int fd, Option option, int* value) {
  int level = 0, name = 0;
  option_place_(option, &level, &name);
  socklen_t len = sizeof *value;
  return ::getsockopt(fd, level, name, value, &len);
}

long send_bytes(int fd, const void* data, size_t length, int flags) {
  // Without MSG_NOSIGNAL, sending to a connection the peer has closed would raise SIGPIPE, which
  // ends the process by default. With it the call fails with EPIPE.
  return ::send(fd, data, length, flags | MSG_NOSIGNAL);
}

long recv_bytes(int fd, void* data, size_t length, int flags) {
  return ::recv(fd, data, length, flags);
}

int shutdown_socket(int fd, int how) { return ::shutdown(fd, how); }

Lookup resolve_ipv4(const char* name, std::vector<uint32_t>* addresses, std::string* canonical) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(name, nullptr, &hints, &list);
  // A failed lookup hands back no list, so these early returns have nothing to free.
  switch (rc) {
    case 0: break;
    case EAI_NONAME: return Lookup::kNotFound;
    case EAI_AGAIN: return Lookup::kTryAgain;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return Lookup::kNoData;
    default: return Lookup::kFailed;
  }
  addresses->clear();
  canonical->assign(name);
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    // The canonical name comes only with the first entry; without one, the name that was asked for
    // stands.
    if (ai == list && ai->ai_canonname) canonical->assign(ai->ai_canonname);
    if (ai->ai_family != AF_INET) continue;
    uint32_t addr = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
    // The linear search drops repeats but keeps the resolver's order, which sorting would lose.
    if (std::find(addresses->begin(), addresses->end(), addr) == addresses->end())
      addresses->push_back(addr);
  }
  freeaddrinfo(list);
  return addresses->empty() ? Lookup::kNoData : Lookup::kFound;
}

}  // namespace posix
}  // namespace winsock
}  // namespace platform
