#pragma once
// What the Winsock layer knows about its sockets beyond the descriptor: the state Windows keeps
// and POSIX does not (a connect still in flight, a connect that failed, a send side shut down).
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "win32/winsock.h"

namespace platform {
namespace winsock {

struct SocketState {
  bool nonblocking = false;
  // A non-blocking connect in flight: its outcome is read once the socket signals.
  bool connecting = false;
  // The WSAE code of a failed non-blocking connect, kept until the next connect.
  int connect_error = 0;
  bool send_shut = false;
};

class SocketTable {
 public:
  std::mutex& mutex() { return mutex_; }
  // With mutex() held; null for a value that is not one of our sockets.
  SocketState* find_locked(SOCKET s);
  void add(int fd, bool nonblocking = false);
  // False when the socket is unknown.
  bool remove(SOCKET s);

  // WSAStartup count: calls made without one fail with WSANOTINITIALISED.
  void start() { ++starts_; }
  bool stop();
  bool started() const { return starts_ > 0; }

 private:
  std::mutex mutex_;
  std::unordered_map<SOCKET, SocketState> sockets_;
  std::atomic<int> starts_{0};
};

SocketTable& sockets();

// Sets the thread's last error to the WSAE code of an errno value.
void set_error_from_errno(int err);
int wsa_error_from_errno(int err);
// With the table's mutex held: when a non-blocking connect has ended, records its outcome.
void settle_connect_locked(SOCKET s, SocketState* state);

}  // namespace winsock
}  // namespace platform
