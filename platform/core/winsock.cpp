/*
 * Implements the Winsock calls for IPv4 over the posix wrappers, adding the per-socket state that
 * Windows keeps. Apart from startup, cleanup and the last-error pair, the public calls first
 * require a counted WSAStartup and then work through the socket table; errno values are translated
 * into the thread's last error. A SOCKET here is the file descriptor's own number. A non-blocking
 * connect spans several calls: connect marks it in flight, settle_connect_locked records its
 * outcome, and getsockopt, send, recv and the next connect consult that record. The table's mutex
 * guards this state and is released before calls that may block.
 */
#include "win32/winsock.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/winsock_posix.h"
#include "core/winsock_table.h"

namespace platform {
namespace winsock {

// A function-local static is built on first use and its construction is thread-safe, so the table
// is ready even for a call made during another file's static initialisation.
SocketTable& sockets() {
  static SocketTable table;
  return table;
}

// The pointer may be used only while the mutex is held, because a remove on another thread can
// erase the entry afterwards. Adding other sockets does not move it: unordered_map keeps its
// elements in place.
SocketState* SocketTable::find_locked(SOCKET s) {
  auto it = sockets_.find(s);
  return it == sockets_.end() ? nullptr : &it->second;
}

void SocketTable::add(int fd, bool nonblocking) {
  std::lock_guard<std::mutex> lock(mutex_);
  SocketState state;
  state.nonblocking = nonblocking;
  // Assignment replaces an entry already stored under this number, so a descriptor number that the
  // kernel hands out again starts with fresh state.
  sockets_[static_cast<SOCKET>(fd)] = state;
}

bool SocketTable::remove(SOCKET s) {
  std::lock_guard<std::mutex> lock(mutex_);
  return sockets_.erase(s) > 0;
}

// Takes one start off the count without going below zero. When another thread changes the count
// first, compare_exchange_weak reloads n and the loop tries again; on success n still holds the
// old count. After two starts, three stops answer true (2 to 1), true (1 to 0) and false.
bool SocketTable::stop() {
  int n = starts_.load();
  while (n > 0 && !starts_.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0;
}

// Several errno values share one Windows code, so callers that must tell them apart test errno
// before translating: EAGAIN and EINPROGRESS both become WSAEWOULDBLOCK. A value without a case
// becomes WSAEINVAL. That includes 0, which is why code holding a pending error checks it for 0
// first.
int wsa_error_from_errno(int err) {
  switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

void set_error_from_errno(int err) { WSASetLastError(wsa_error_from_errno(err)); }

void settle_connect_locked(SOCKET s, SocketState* state) {
  if (!state->connecting) return;
  pollfd p = {static_cast<int>(s), POLLOUT, 0};
  // The zero timeout keeps this from waiting while the caller holds the mutex. No event means the
  // connect is still in flight; a failed poll leaves the state as it was too.
  if (::poll(&p, 1, 0) <= 0) return;
  int err = 0;
  // Reading SO_ERROR clears it in the kernel, so the outcome is copied to connect_error, where
  // later calls still find it. A refused connect stores WSAECONNREFUSED, a successful one 0. If
  // the query itself fails, its errno counts as the outcome.
  if (posix::take_pending_error(static_cast<int>(s), &err) != 0) err = errno;
  state->connecting = false;
  state->connect_error = err ? wsa_error_from_errno(err) : 0;
}

namespace {

bool require_started_() {
  if (sockets().started()) return true;
  WSASetLastError(WSANOTINITIALISED);
  return false;
}

// Looks the socket up under the table's lock; sets WSAENOTSOCK when it is not ours.
class Locked {
 public:
  explicit Locked(SOCKET s) : lock_(sockets().mutex()), state_(sockets().find_locked(s)) {
    if (!state_) WSASetLastError(WSAENOTSOCK);
  }
  SocketState* state() const { return state_; }

 private:
  // Members are initialised in declaration order, so lock_ has to stay ahead of state_ for the
  // lookup to run under the mutex. The mutex is not recursive: while a Locked is alive, its thread
  // must not make another one or call add or remove on the table.
  std::lock_guard<std::mutex> lock_;
  SocketState* state_;
};

int fd_of_(SOCKET s) { return static_cast<int>(s); }

int fail_(int err) {
  set_error_from_errno(err);
  return SOCKET_ERROR;
}

// Pointer and length are checked before the family is read, so a short buffer is not read past its
// end. Address and port stay in network order, as the posix calls expect. On failure the outputs
// are untouched and the last error is set.
bool read_ipv4_(const sockaddr* name, int namelen, uint32_t* addr, uint16_t* port) {
  if (!name || namelen < static_cast<int>(sizeof(sockaddr_in))) {
    WSASetLastError(WSAEFAULT);
    return false;
  }
  const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(name);
  if (sin->sin_family != AF_INET) {
    WSASetLastError(WSAEAFNOSUPPORT);
    return false;
  }
  *addr = sin->sin_addr.s_addr;
  *port = sin->sin_port;
  return true;
}

// On entry *namelen is the buffer's capacity, on success the number of bytes written. The address
// is built in a zeroed local and copied over, so the padding is zero and the caller's buffer needs
// no particular alignment.
bool write_ipv4_(uint32_t addr, uint16_t port, sockaddr* name, int* namelen) {
  if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) {
    WSASetLastError(WSAEFAULT);
    return false;
  }
  sockaddr_in sin;
  std::memset(&sin, 0, sizeof sin);
  sin.sin_family = AF_INET;
  sin.sin_port = port;
  sin.sin_addr.s_addr = addr;
  std::memcpy(name, &sin, sizeof sin);
  *namelen = sizeof sin;
  return true;
}

// Outcomes that Windows reports through select for a non-blocking connect, never at once.
bool deferred_connect_error_(int err) {
  return err == ECONNREFUSED || err == ETIMEDOUT || err == ENETUNREACH || err == EHOSTUNREACH;
}

}  // namespace

// Errors are returned directly and not left in the last error. A refused call does not reach
// start(), so it needs no matching WSACleanup.
int WSAStartup(WORD version_requested, WSAData* data) {
  if (!data) return WSAEFAULT;
  BYTE major = LOBYTE(version_requested);
  BYTE minor = HIBYTE(version_requested);
  if (major < 1) return WSAVERNOTSUPPORTED;
  std::memset(data, 0, sizeof *data);
  bool two = major >= 2;
  // The request carries the major version in its low byte and the minor in its high byte. For
  // major 1 the minor is capped at 1, so 1.5 is answered with 1.1 and 1.0 with 1.0; a major above
  // 2 gets 2.2.
  data->wVersion = two ? MAKEWORD(2, 2) : MAKEWORD(1, minor >= 1 ? 1 : minor);
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = two ? 0 : 32767;
  data->iMaxUdpDg = two ? 0 : 65467;
  sockets().start();
  return 0;
}

int WSACleanup() {
  if (sockets().stop()) return 0;
  WSASetLastError(WSANOTINITIALISED);
  return SOCKET_ERROR;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

// Winsock errors share one slot with GetLastError, so a later SetLastError on the same thread
// overwrites them.
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int af, int type, int protocol) {
  if (!require_started_()) return INVALID_SOCKET;
  if (af != AF_INET) {
    WSASetLastError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  int fd = posix::open_socket(af, type, protocol);
  if (fd < 0) {
    set_error_from_errno(errno);
    return INVALID_SOCKET;
  }
  sockets().add(fd);
  return static_cast<SOCKET>(fd);
}

int closesocket(SOCKET s) {
  if (!require_started_()) return SOCKET_ERROR;
  // The entry goes before the descriptor is closed. Once closed, the number can be reused at once
  // by another thread's socket call, and a late remove would erase that new socket's entry.
  if (!sockets().remove(s)) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  ::close(fd_of_(s));
  return 0;
}

int shutdown(SOCKET s, int how) {
  if (!require_started_()) return SOCKET_ERROR;
  Locked locked(s);
  if (!locked.state()) return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  if (posix::shutdown_socket(fd_of_(s), how) != 0) return fail_(errno);
  // Remembered so that a later send fails with WSAESHUTDOWN in ready_to_transfer_; the kernel's
  // EPIPE would be translated to WSAECONNRESET. SD_RECEIVE alone leaves the send side open.
  if (how != SD_RECEIVE) locked.state()->send_shut = true;
  return 0;
}

int ioctlsocket(SOCKET s, LONG cmd, u_long* argp) {
  if (!require_started_()) return SOCKET_ERROR;
  Locked locked(s);
  if (!locked.state()) return SOCKET_ERROR;
  if (!argp) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  if (cmd == FIONBIO) {
    bool on = *argp != 0;
    if (posix::set_nonblocking(fd_of_(s), on) != 0) return fail_(errno);
    // Set only after the descriptor has changed, so that table and kernel agree: connect and
    // accept go by this flag and do not ask the kernel.
    locked.state()->nonblocking = on;
    return 0;
  }
  if (cmd == FIONREAD) {
    int count = 0;
    if (posix::bytes_readable(fd_of_(s), &count) != 0) return fail_(errno);
    *argp = static_cast<u_long>(count);
    return 0;
  }
  WSASetLastError(WSAEINVAL);
  return SOCKET_ERROR;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  if (!require_started_()) return SOCKET_ERROR;
  uint32_t addr = 0;
  uint16_t port = 0;
  bool nonblocking = false;
  {
    // This scope must end before the connect call below, both to let other threads use the table
    // and because a second Locked is made further down.
    Locked locked(s);
    SocketState* state = locked.state();
    if (!state) return SOCKET_ERROR;
    if (!read_ipv4_(name, namelen, &addr, &port)) return SOCKET_ERROR;
    // An earlier connect may have ended since anyone last looked. Settling it first keeps a
    // finished attempt from being answered with WSAEALREADY.
    settle_connect_locked(s, state);
    if (state->connecting) {
      WSASetLastError(WSAEALREADY);
      return SOCKET_ERROR;
    }
    // A new attempt drops the previous failure; otherwise ready_to_transfer_ would go on refusing
    // the socket.
    state->connect_error = 0;
    nonblocking = state->nonblocking;
  }
  // A blocking connect waits without the table's lock.
  if (posix::connect_ipv4(fd_of_(s), addr, port) == 0) return 0;
  // Saved at once, since the calls that follow may change errno. An error outside the deferred
  // ones, such as EACCES, is reported right away even in non-blocking mode.
  int err = errno;
  if (!nonblocking || (err != EINPROGRESS && !deferred_connect_error_(err))) return fail_(err);
  // Windows answers WSAEWOULDBLOCK and tells the outcome through select.
  Locked locked(s);
  // Looked up afresh, because the pointer from the first lock may have gone stale while the mutex
  // was free.
  if (SocketState* state = locked.state()) {
    if (err == EINPROGRESS) {
      state->connecting = true;
    } else {
      // The attempt has already failed, so its outcome is stored as if it had been settled later:
      // ECONNREFUSED is kept as WSAECONNREFUSED, and select then shows the socket as an exception.
      state->connect_error = wsa_error_from_errno(err);
    }
  }
  WSASetLastError(WSAEWOULDBLOCK);
  return SOCKET_ERROR;
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  if (!require_started_()) return SOCKET_ERROR;
  Locked locked(s);
  if (!locked.state()) return SOCKET_ERROR;
  uint32_t addr = 0;
  uint16_t port = 0;
  if (!read_ipv4_(name, namelen, &addr, &port)) return SOCKET_ERROR;
  if (posix::bind_ipv4(fd_of_(s), addr, port) != 0) return fail_(errno);
  return 0;
}

int listen(SOCKET s, int backlog) {
  if (!require_started_()) return SOCKET_ERROR;
  Locked locked(s);
  if (!locked.state()) return SOCKET_ERROR;
  if (posix::listen_socket(fd_of_(s), backlog) != 0) return fail_(errno);
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  if (!require_started_()) return INVALID_SOCKET;
  int fd = -1;
  bool nonblocking = false;
  uint32_t peer = 0;
  uint16_t port = 0;
  {
    std::unique_lock<std::mutex> lock(sockets().mutex());
    SocketState* state = sockets().find_locked(s);
    if (!state) {
      WSASetLastError(WSAENOTSOCK);
      return INVALID_SOCKET;
    }
    // Copied out under the lock, since state must not be used after the mutex is released.
    nonblocking = state->nonblocking;
  }
  // A blocking accept waits without the table's lock.
  fd = posix::accept_ipv4(fd_of_(s), &peer, &port);
  if (fd < 0) {
    set_error_from_errno(errno);
    return INVALID_SOCKET;
  }
  // The accepted socket inherits the listener's non-blocking mode, as on Windows.
  if (nonblocking) posix::set_nonblocking(fd, true);
  sockets().add(fd, nonblocking);
  if (addr && addrlen) write_ipv4_(peer, port, addr, addrlen);
  return static_cast<SOCKET>(fd);
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
  if (!require_started_()) return SOCKET_ERROR;
  Locked locked(s);
  if (!locked.state()) return SOCKET_ERROR;
  uint32_t addr = 0;
  uint16_t port = 0;
  if (posix::local_name_ipv4(fd_of_(s), &addr, &port) != 0) return fail_(errno);
  return write_ipv4_(addr, port, name, namelen) ? 0 : SOCKET_ERROR;
}

namespace {
// Translates the Windows level and name into the neutral Option, from which the posix side picks
// its own numbers. Pairs other than these three answer false and leave *option unset.
bool option_of_(int level, int optname, posix::Option* option) {
  if (level == SOL_SOCKET && optname == SO_REUSEADDR) *option = posix::Option::kReuseAddress;
  else if (level == SOL_SOCKET && optname == SO_KEEPALIVE) *option = posix::Option::kKeepAlive;
  else if (level == IPPROTO_TCP && optname == TCP_NODELAY) *option = posix::Option::kNoDelay;
  else return false;
  return true;
}
}  // namespace

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  if (!require_started_()) return SOCKET_ERROR;
  Locked locked(s);
  SocketState* state = locked.state();
  if (!state) return SOCKET_ERROR;
  if (!optval || !optlen || *optlen < static_cast<int>(sizeof(int))) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  int value = 0;
  if (level == SOL_SOCKET && optname == SO_ERROR) {
    settle_connect_locked(s, state);
    // Unlike the kernel's pending error, a recorded connect failure is not cleared by reading:
    // after a refused connect, asking twice gives WSAECONNREFUSED both times, until the next
    // connect.
    if (state->connect_error) {
      value = state->connect_error;
    } else {
      int err = 0;
      if (posix::take_pending_error(fd_of_(s), &err) != 0) return fail_(errno);
      value = err ? wsa_error_from_errno(err) : 0;
    }
  } else {
    posix::Option option;
    if (!option_of_(level, optname, &option)) {
      WSASetLastError(WSAENOPROTOOPT);
      return SOCKET_ERROR;
    }
    if (posix::get_option(fd_of_(s), option, &value) != 0) return fail_(errno);
  }
  std::memcpy(optval, &value, sizeof value);
  *optlen = sizeof value;
  return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  if (!require_started_()) return SOCKET_ERROR;
  Locked locked(s);
  if (!locked.state()) return SOCKET_ERROR;
  if (!optval || optlen < 1) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  posix::Option option;
  if (!option_of_(level, optname, &option)) {
    WSASetLastError(WSAENOPROTOOPT);
    return SOCKET_ERROR;
  }
  // Windows takes a BOOL, or a single byte for a one-byte buffer.
  int value = 0;
  if (optlen >= static_cast<int>(sizeof(int))) {
    std::memcpy(&value, optval, sizeof value);
  } else {
    value = static_cast<unsigned char>(optval[0]);
  }
  // The value is reduced to 0 or 1 here, so a BOOL of 5 reaches the kernel as 1.
  if (posix::set_option(fd_of_(s), option, value != 0) != 0) return fail_(errno);
  return 0;
}

namespace {

// Whether a send or recv may go ahead on the socket; sets the error when not.
bool ready_to_transfer_(SOCKET s, bool sending) {
  // The lock ends with this function, so the transfer itself runs without it and a blocking recv
  // does not hold up calls on other sockets.
  Locked locked(s);
  SocketState* state = locked.state();
  if (!state) return false;
  if (sending && state->send_shut) {
    WSASetLastError(WSAESHUTDOWN);
    return false;
  }
  settle_connect_locked(s, state);
  // An unfinished connect and a failed one both answer WSAENOTCONN; the failure's own code is
  // available through SO_ERROR.
  if (state->connecting || state->connect_error) {
    WSASetLastError(WSAENOTCONN);
    return false;
  }
  return true;
}

}  // namespace

int send(SOCKET s, const char* buf, int len, int flags) {
  if (!require_started_() || !ready_to_transfer_(s, true)) return SOCKET_ERROR;
  // The sign is checked before the cast to size_t, where -1 would become a huge length. A null
  // buffer is accepted with length 0.
  if (len < 0 || (!buf && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  long n;
  // A signal can interrupt the call before any data has moved; retrying keeps that from surfacing
  // as WSAEINTR.
  do {
    n = posix::send_bytes(fd_of_(s), buf, static_cast<size_t>(len), flags);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail_(errno);
  return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags) {
  // Passing false skips the send_shut check, so data can still be received after the send side was
  // shut down.
  if (!require_started_() || !ready_to_transfer_(s, false)) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  long n;
  do {
    n = posix::recv_bytes(fd_of_(s), buf, static_cast<size_t>(len), flags);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail_(errno);
  return static_cast<int>(n);
}

}  // namespace winsock
}  // namespace platform
