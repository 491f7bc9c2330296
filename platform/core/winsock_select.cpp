/*
 * Implements Winsock's select on top of poll, along with the helpers that edit a socket set.
 * select merges the three sets into one entry per distinct socket, then alternates between look_,
 * which checks everything without waiting, and a poll that waits without the table's lock. When
 * something is ready or the deadline has passed, the caller's sets are cut down to the ready
 * sockets. Connects in flight are settled on the way, so their outcome shows up as writable or as
 * an exception.
 */
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <vector>

#include "core/winsock_table.h"
#include "win32/winsock.h"

namespace platform {
namespace winsock {

int fd_isset_(SOCKET s, FdSet* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return 1;
  return 0;
}

void fd_set_add_(SOCKET s, FdSet* set) {
  // Adding a socket twice has no effect, and a full set ignores further ones without reporting it.
  if (fd_isset_(s, set) || set->fd_count >= FD_SETSIZE_WINSOCK) return;
  set->fd_array[set->fd_count++] = s;
}

void fd_set_remove_(SOCKET s, FdSet* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] != s) continue;
    // Later sockets move down one place to close the gap, so the order is kept: removing B from A,
    // B, C leaves A, C.
    for (u_int j = i + 1; j < set->fd_count; ++j) set->fd_array[j - 1] = set->fd_array[j];
    --set->fd_count;
    return;
  }
}

namespace {

using Clock = std::chrono::steady_clock;

// One per distinct socket, however many sets name it. The want flags stay fixed for the whole
// select call; the ready flags are worked out again at each look.
struct Entry {
  SOCKET socket;
  bool want_read, want_write, want_except;
  bool read, write, except;
};

bool in_(const FdSet* set, SOCKET s) {
  return set && fd_isset_(s, const_cast<FdSet*>(set));
}

// The member pointer chooses which ready flag counts for this set. The result is gathered in a
// local set, since the original is still being read, and it comes out empty after a timeout.
void keep_ready_(FdSet* set, const std::vector<Entry>& entries, bool Entry::*ready) {
  if (!set) return;
  FdSet out;
  out.fd_count = 0;
  for (u_int i = 0; i < set->fd_count; ++i)
    for (const Entry& e : entries)
      if (e.socket == set->fd_array[i] && e.*ready) out.fd_array[out.fd_count++] = e.socket;
  *set = out;
}

// One look at every socket without waiting: settles finished connects, marks what is ready and
// fills the descriptors to wait on. Answers -1 (error set) for a value that is not our socket.
int look_(std::vector<Entry>& entries, std::vector<pollfd>& fds, std::set<SOCKET>& muted) {
  std::lock_guard<std::mutex> lock(sockets().mutex());
  // poll skips entries with a negative descriptor and reports no events for them, so starting at
  // -1 leaves out the failed and muted sockets passed over below.
  fds.assign(entries.size(), pollfd{-1, 0, 0});
  std::vector<bool> connecting(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    SocketState* state = sockets().find_locked(e.socket);
    if (!state) {
      WSASetLastError(WSAENOTSOCK);
      return -1;
    }
    settle_connect_locked(e.socket, state);
    e.read = e.write = false;
    // A failed non-blocking connect is an exception, never readable or writable: Windows' way.
    e.except = e.want_except && state->connect_error != 0;
    if (state->connect_error) continue;
    connecting[i] = state->connecting;
    short events = 0;
    // A connect in flight is watched for POLLOUT whatever the caller asked for, because that event
    // signals its end. It is not reported in this look; the next one settles it first.
    if (state->connecting) {
      events = POLLOUT;
    } else {
      if (e.want_read) events |= POLLIN;
      if (e.want_write) events |= POLLOUT;
      if (e.want_except) events |= POLLPRI;
    }
    if (!muted.count(e.socket)) fds[i] = pollfd{static_cast<int>(e.socket), events, 0};
  }
  // The zero timeout matters here, since the table's mutex is held throughout.
  if (::poll(fds.data(), fds.size(), 0) < 0 && errno != EINTR) {
    set_error_from_errno(errno);
    return -1;
  }
  int ready = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    short rev = fds[i].revents;
    if (!connecting[i]) {
      // poll reports POLLHUP and POLLERR even when not requested. They count as readable and
      // writable, so that the caller's next recv or send meets the end or the error.
      e.read = e.want_read && (rev & (POLLIN | POLLHUP | POLLERR));
      e.write = e.want_write && (rev & (POLLOUT | POLLHUP | POLLERR));
      // Keeps an exception already set for a failed connect, whose skipped descriptor has no
      // events of its own.
      e.except = e.except || (e.want_except && (rev & POLLPRI));
      // A condition nobody asked about would wake every wait: leave the socket out of them.
      if (rev && !e.read && !e.write && !e.except) muted.insert(e.socket);
    }
    // Counts flags and not sockets: one that is both readable and writable adds 2 to the answer.
    ready += e.read + e.write + e.except;
    fds[i].revents = 0;
  }
  return ready;
}

}  // namespace

int select(int, FdSet* readfds, FdSet* writefds, FdSet* exceptfds, const timeval* timeout) {
  if (!sockets().started()) {
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  std::vector<Entry> entries;
  for (const FdSet* set : {readfds, writefds, exceptfds}) {
    if (!set) continue;
    for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE_WINSOCK; ++i) {
      SOCKET s = set->fd_array[i];
      bool known = false;
      for (const Entry& e : entries) known = known || e.socket == s;
      if (!known)
        entries.push_back({s, in_(readfds, s), in_(writefds, s), in_(exceptfds, s), false, false,
                           false});
    }
  }
  if (entries.empty() || (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0))) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  // The maximum time point stands for no timeout and leads to an unlimited poll below. A zero
  // timeout puts the deadline at the present, so select looks once and returns.
  Clock::time_point deadline = Clock::time_point::max();
  if (timeout) {
    // Far beyond any wait the engine makes, and safe from overflow.
    const long long kLongest = 1000000000LL;
    long long sec = timeout->tv_sec < kLongest ? timeout->tv_sec : kLongest;
    deadline = Clock::now() + std::chrono::seconds(sec) +
               std::chrono::microseconds(timeout->tv_usec % kLongest);
  }

  std::vector<pollfd> fds;
  std::set<SOCKET> muted;
  for (;;) {
    int ready = look_(entries, fds, muted);
    if (ready < 0) return SOCKET_ERROR;
    Clock::time_point now = Clock::now();
    if (ready > 0 || now >= deadline) {
      keep_ready_(readfds, entries, &Entry::read);
      keep_ready_(writefds, entries, &Entry::write);
      keep_ready_(exceptfds, entries, &Entry::except);
      return ready;
    }
    int wait_ms = -1;
    if (deadline != Clock::time_point::max()) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
      // Rounded up to whole milliseconds: 1500 microseconds left become 2. Rounding down would
      // turn the last fraction into 0 and make the loop spin until the deadline.
      wait_ms = static_cast<int>((left + 999) / 1000);
    }
    // The result is used only to detect an error; the next look_ decides what is ready. A signal
    // merely starts another round, with the remaining time measured anew against the deadline.
    if (::poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) {
      set_error_from_errno(errno);
      return SOCKET_ERROR;
    }
  }
}

}  // namespace winsock
}  // namespace platform
