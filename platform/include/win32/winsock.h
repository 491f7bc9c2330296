#pragma once
// Winsock 1.1 names over POSIX sockets, with the Windows values and layouts. The declarations live
// in platform::winsock and are brought into the global namespace, so their linkage never meets
// libc's. A translation unit that includes this header must not include the POSIX socket headers
// (<sys/socket.h>, <netinet/in.h>, <arpa/inet.h>, <netdb.h>): their names would collide.
//
// <sys/select.h> is included first on purpose: it is reached from most C library headers, and
// its fd_set and FD_* macros are replaced below by the Windows ones (a count and an array).
#include <sys/select.h>
#include <sys/types.h>

#include "win32/base.h"
#include "win32/errors.h"

#define FD_SETSIZE_WINSOCK 64

namespace platform {
namespace winsock {

typedef UINT_PTR SOCKET;

struct FdSet {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE_WINSOCK];
};

struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};

// Four bytes in network order; the union views of the Windows header.
struct in_addr {
  union {
    struct {
      u_char s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      u_short s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;
  struct in_addr sin_addr;
  char sin_zero[8];
};

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

int WSAStartup(WORD version_requested, WSAData* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int ioctlsocket(SOCKET s, LONG cmd, u_long* argp);
int connect(SOCKET s, const sockaddr* name, int namelen);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
// nfds is ignored, as on Windows. A failed non-blocking connect shows in the exception set.
int select(int nfds, FdSet* readfds, FdSet* writefds, FdSet* exceptfds, const timeval* timeout);

ULONG inet_addr(const char* cp);
// The text lives in a per-thread buffer until the thread's next call.
char* inet_ntoa(in_addr in);
// IPv4 only; the result lives in per-thread storage until the thread's next call.
hostent* gethostbyname(const char* name);

inline u_short htons(u_short v) { return static_cast<u_short>((v >> 8) | (v << 8)); }
inline u_short ntohs(u_short v) { return htons(v); }
inline ULONG htonl(ULONG v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
inline ULONG ntohl(ULONG v) { return htonl(v); }

int fd_isset_(SOCKET s, FdSet* set);
void fd_set_add_(SOCKET s, FdSet* set);
void fd_set_remove_(SOCKET s, FdSet* set);

}  // namespace winsock
}  // namespace platform

using platform::winsock::SOCKET;
using platform::winsock::WSAData;
typedef platform::winsock::WSAData WSADATA;
typedef platform::winsock::WSAData* LPWSADATA;
using platform::winsock::in_addr;
using platform::winsock::sockaddr;
using platform::winsock::sockaddr_in;
using platform::winsock::hostent;
typedef platform::winsock::sockaddr SOCKADDR;
typedef platform::winsock::sockaddr_in SOCKADDR_IN;
typedef platform::winsock::in_addr IN_ADDR;
typedef platform::winsock::hostent HOSTENT;

using platform::winsock::WSAStartup;
using platform::winsock::WSACleanup;
using platform::winsock::WSAGetLastError;
using platform::winsock::WSASetLastError;
using platform::winsock::socket;
using platform::winsock::closesocket;
using platform::winsock::shutdown;
using platform::winsock::ioctlsocket;
using platform::winsock::connect;
using platform::winsock::bind;
using platform::winsock::listen;
using platform::winsock::accept;
using platform::winsock::getsockname;
using platform::winsock::getsockopt;
using platform::winsock::setsockopt;
using platform::winsock::send;
using platform::winsock::recv;
using platform::winsock::select;
using platform::winsock::inet_addr;
using platform::winsock::inet_ntoa;
using platform::winsock::gethostbyname;
using platform::winsock::htons;
using platform::winsock::ntohs;
using platform::winsock::htonl;
using platform::winsock::ntohl;

// The C library's fd_set stays declared (its select needs it); the name now means the Windows set.
#define fd_set platform::winsock::FdSet
#undef FD_SETSIZE
#define FD_SETSIZE FD_SETSIZE_WINSOCK
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SET(fd, set) platform::winsock::fd_set_add_(static_cast<SOCKET>(fd), (set))
#define FD_CLR(fd, set) platform::winsock::fd_set_remove_(static_cast<SOCKET>(fd), (set))
#define FD_ISSET(fd, set) platform::winsock::fd_isset_(static_cast<SOCKET>(fd), (set))
#define FD_ZERO(set) ((set)->fd_count = 0)

#define s_addr S_un.S_addr
#define s_net S_un.S_un_b.s_b1
#define s_imp S_un.S_un_w.s_w2
#define h_addr h_addr_list[0]

#ifndef MAKEWORD
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
#endif

#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY 0x00000000u
#define INADDR_LOOPBACK 0x7f000001u
#define INADDR_NONE 0xffffffffu

#define SOL_SOCKET 0xffff
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_ERROR 0x1007
#define TCP_NODELAY 0x0001

#define MSG_OOB 0x1
#define MSG_PEEK 0x2

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

#define FIONBIO static_cast<LONG>(0x8004667Eu)
#define FIONREAD static_cast<LONG>(0x4004667Fu)

#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004
