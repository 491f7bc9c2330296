#pragma once
// The C library's socket calls behind plain types, for the Winsock layer: the Windows names and
// the POSIX socket headers cannot share one translation unit. Each call returns what the C call
// returns and leaves errno; addresses and ports are in network order. The socket type, level and
// flag numbers that Winsock and Linux share (AF_INET, SOCK_STREAM, MSG_OOB, MSG_PEEK, SD_*)
// pass through unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace winsock {
namespace posix {

// Close-on-exec, and never descriptor 0: Winsock callers take a zero socket for none.
int open_socket(int domain, int type, int protocol);
int set_nonblocking(int fd, bool on);
int bytes_readable(int fd, int* count);

int connect_ipv4(int fd, uint32_t addr, uint16_t port);
int bind_ipv4(int fd, uint32_t addr, uint16_t port);
int listen_socket(int fd, int backlog);
// The new descriptor is close-on-exec; the peer's address is filled in.
int accept_ipv4(int fd, uint32_t* addr, uint16_t* port);
int local_name_ipv4(int fd, uint32_t* addr, uint16_t* port);

// Reads and clears the socket's pending error (SO_ERROR).
int take_pending_error(int fd, int* error);

enum class Option { kReuseAddress, kKeepAlive, kNoDelay };
int set_option(int fd, Option option, int value);
int get_option(int fd, Option option, int* value);

// Never raises SIGPIPE.
long send_bytes(int fd, const void* data, size_t length, int flags);
long recv_bytes(int fd, void* data, size_t length, int flags);
int shutdown_socket(int fd, int how);

enum class Lookup { kFound, kNotFound, kTryAgain, kFailed, kNoData };
// IPv4 addresses of a host name or dotted text, in resolver order without repeats.
Lookup resolve_ipv4(const char* name, std::vector<uint32_t>* addresses, std::string* canonical);

}  // namespace posix
}  // namespace winsock
}  // namespace platform
