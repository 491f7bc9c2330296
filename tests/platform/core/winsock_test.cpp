/*
 * Checks a Winsock-style socket API against the values, layouts, error codes and select behaviour
 * that Windows programs expect. The first groups need no startup: they compare constants and
 * structure sizes, parse addresses, fill an fd_set, and show which calls fail while the library is
 * uninitialised. The fixture tests then run real TCP over loopback, with startup and cleanup
 * paired around each one. Non-blocking clients follow a fixed path: connect, poll with select
 * until the socket is reported, then send and receive. Sockets returned by the helpers belong to
 * the test, which closes them before cleanup.
 */
#include "win32/winsock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "support/loopback_http.h"
#include "support/wait.h"

namespace {

// Startup and cleanup are counted per process, so each test must leave the count as it found it.
// CallsBeforeStartupFail runs without this fixture and relies on that count being zero.
class WinsockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    // A fatal failure here makes gtest skip the test body, so no test runs against an
    // uninitialised library.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  }
  void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }

  static sockaddr_in loopback(u_short port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // inet_addr already answers in network order, so unlike the port this value gets no byte swap.
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    return sa;
  }

  // A listening socket on a free loopback port.
  static SOCKET listener(u_short* port) {
    // Binding to port 0 lets the system pick a free port, which getsockname then reads back. The
    // backlog lets a client's connect complete before accept is called.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa = loopback(0);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(listen(s, 4), 0);
    int len = sizeof sa;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    *port = ntohs(sa.sin_port);
    return s;
  }

  static SOCKET nonblocking_socket() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_NE(s, 0u);
    u_long on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    return s;
  }

  // The transfer's wait: one select of 100 ms with the socket in the asked set and the
  // exception set. Answers 'w' writable, 'r' readable, 'x' exception, 't' timed out.
  static char wait_once(SOCKET s, bool for_write) {
    // select rewrites the sets in place and leaves only the sockets that are ready, so both are
    // rebuilt on every call. After a timeout neither holds the socket and the answer falls through
    // to 't'.
    fd_set set, except;
    FD_ZERO(&set);
    FD_ZERO(&except);
    FD_SET(s, &set);
    FD_SET(s, &except);
    timeval tv = {0, 100000};
    int n = select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, &except, &tv);
    EXPECT_NE(n, SOCKET_ERROR) << WSAGetLastError();
    // The exception set is looked at first, so a failed connect answers 'x' whatever the other set
    // says.
    if (FD_ISSET(s, &except)) return 'x';
    if (FD_ISSET(s, &set)) return for_write ? 'w' : 'r';
    return 't';
  }
  // Waits until select reports the socket (the guard only ends a hung test).
  static char wait_until_reported(SOCKET s, bool for_write) {
    // The guard is tested between waits, so the loop can overrun it by one select. A result of 't'
    // means that it expired.
    const auto guard = std::chrono::steady_clock::now() + test_support::kWaitGuard;
    char seen = 't';
    while (seen == 't' && std::chrono::steady_clock::now() < guard) seen = wait_once(s, for_write);
    return seen;
  }
};

TEST(WinsockNames, WindowsValuesAndLayouts) {
  EXPECT_EQ(WSAEWOULDBLOCK, 10035);
  EXPECT_EQ(WSAECONNREFUSED, 10061);
  EXPECT_EQ(static_cast<DWORD>(FIONBIO), 0x8004667Eu);
  EXPECT_EQ(SOL_SOCKET, 0xffff);
  EXPECT_EQ(SO_ERROR, 0x1007);
  EXPECT_EQ(sizeof(SOCKET), sizeof(void*));
  EXPECT_EQ(INVALID_SOCKET, ~static_cast<SOCKET>(0));
  EXPECT_EQ(sizeof(sockaddr_in), 16u);
  EXPECT_EQ(sizeof(in_addr), 4u);
  // fd_count is a 32-bit integer, but the array after it is aligned for SOCKET. With 8-byte
  // handles the array therefore starts at 8, after four bytes of padding.
  EXPECT_EQ(offsetof(fd_set, fd_array), sizeof(SOCKET));
  EXPECT_EQ(FD_SETSIZE, 64);
}

// One to four parts are accepted, in decimal, octal (leading 0) or hex (0x), and the last part
// fills all the bytes that remain. In "1.2.770" the 770 is 0x0302, which gives 1.2.3.2. "08" fails
// because 8 is no octal digit, and a trailing space is allowed where a trailing letter is not.
TEST(WinsockNames, InetAddrForms) {
  struct Case {
    const char* text;
    ULONG host_order;
  } cases[] = {
      {"127.0.0.1", 0x7f000001u}, {"10.1.2.3", 0x0a010203u},  {"0x7f.1", 0x7f000001u},
      {"127.1", 0x7f000001u},     {"1.2.770", 0x01020302u},   {"017.0.0.1", 0x0f000001u},
      {"3232235777", 0xc0a80101u}, {"1.2.3.4 ", 0x01020304u},
      {"1.2.3.256", INADDR_NONE}, {"1.2.3.4.5", INADDR_NONE}, {"", INADDR_NONE},
      {"host.invalid", INADDR_NONE}, {"1..2", INADDR_NONE},   {"08.1.1.1", INADDR_NONE},
      {"1.2.3.4x", INADDR_NONE},  {"256.1", INADDR_NONE},
  };
  // INADDR_NONE has all bits set, so swapping its bytes changes nothing and one comparison serves
  // both good and bad text.
  for (const Case& c : cases) EXPECT_EQ(ntohl(inet_addr(c.text)), c.host_order) << c.text;

  in_addr a;
  a.s_addr = inet_addr("192.168.0.254");
  EXPECT_STREQ(inet_ntoa(a), "192.168.0.254");
  EXPECT_EQ(htons(0x1234), 0x3412);
}

// The macros only handle numbers, so no real sockets are needed. Adding 5 twice stores it once,
// and removing 9 from 5, 9, 7 moves 7 down into its slot.
TEST(WinsockNames, FdSetMacrosKeepWindowsOrder) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(5, &set);
  FD_SET(9, &set);
  FD_SET(5, &set);
  FD_SET(7, &set);
  ASSERT_EQ(set.fd_count, 3u);
  FD_CLR(9, &set);
  ASSERT_EQ(set.fd_count, 2u);
  EXPECT_EQ(set.fd_array[0], 5u);
  EXPECT_EQ(set.fd_array[1], 7u);
  EXPECT_TRUE(FD_ISSET(7, &set));
  EXPECT_FALSE(FD_ISSET(9, &set));
  // Two entries are already present, so 100 to 161 fill the other 62 slots and the later ones are
  // dropped without an error.
  for (SOCKET s = 100; s < 200; ++s) FD_SET(s, &set);
  EXPECT_EQ(set.fd_count, 64u);
}

TEST(WinsockStartup, CallsBeforeStartupFail) {
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  // WSAStartup returns its error directly, since WSAGetLastError can't be relied on before a
  // successful startup. A refused version leaves nothing to clean up.
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
}

TEST_F(WinsockTest, FailedConnectLandsInExceptionSet) {
  // Kept bound and never listening: no other program can start listening on it meanwhile.
  const u_short port = static_cast<u_short>(test_support::LoopbackHttpServer::closed_port());
  ASSERT_NE(port, 0);

  SOCKET s = nonblocking_socket();
  sockaddr_in sa = loopback(port);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), SOCKET_ERROR);
  ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  const char seen = wait_until_reported(s, true);
  EXPECT_EQ(seen, 'x');
  // A failed connect never turns writable: a second wait reports the exception again.
  EXPECT_EQ(wait_once(s, true), 'x');
  // The exception set only tells that the connect failed; SO_ERROR gives the reason.
  int err = 0, len = sizeof err;
  ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len), 0);
  EXPECT_EQ(err, WSAECONNREFUSED);
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  EXPECT_EQ(closesocket(s), 0);
}

TEST_F(WinsockTest, SendAndReceiveOverLoopback) {
  u_short port = 0;
  SOCKET server = listener(&port);
  std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Far larger than the client's 2049-byte buffer, so the reply has to be put together from many
  // reads.
  std::string reply(100000, 'r');
  std::string server_got;
  std::thread peer([&] {
    SOCKET c = accept(server, nullptr, nullptr);
    ASSERT_NE(c, INVALID_SOCKET);
    char buf[512];
    // TCP keeps no message boundaries, so the request may arrive in pieces and is gathered until
    // its full length is there.
    while (server_got.size() < request.size()) {
      int n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      server_got.append(buf, n);
    }
    size_t sent = 0;
    while (sent < reply.size()) {
      int n = send(c, reply.data() + sent, static_cast<int>(reply.size() - sent), 0);
      if (n <= 0) break;
      sent += n;
    }
    // Closing the connection ends the reply: the client's recv then answers 0 and its loop stops.
    closesocket(c);
  });

  SOCKET s = nonblocking_socket();
  sockaddr_in sa = loopback(port);
  int rc = connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  // A loopback connect may finish at once or still be pending, and both are accepted.
  if (rc != 0) {
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  }
  const char seen = wait_until_reported(s, true);
  ASSERT_EQ(seen, 'w');
  ASSERT_EQ(send(s, request.data(), static_cast<int>(request.size()), 0),
            static_cast<int>(request.size()));

  std::string got;
  char buf[2049];
  for (const auto guard = std::chrono::steady_clock::now() + test_support::kWaitGuard;
       std::chrono::steady_clock::now() < guard;) {
    char w = wait_once(s, false);
    ASSERT_NE(w, 'x');
    if (w == 't') continue;
    int n = recv(s, buf, sizeof buf, 0);
    // A readable report doesn't promise data to a non-blocking recv, so WSAEWOULDBLOCK just leads
    // to another wait.
    if (n == SOCKET_ERROR) {
      ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
      continue;
    }
    if (n == 0) break;
    got.append(buf, n);
  }
  // The peer thread writes server_got, so it may be read only after the join.
  peer.join();
  EXPECT_EQ(server_got, request);
  EXPECT_EQ(got, reply);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(closesocket(server), 0);
}

TEST_F(WinsockTest, SelectTimesOutAndRejectsBadSets) {
  u_short port = 0;
  SOCKET server = listener(&port);
  EXPECT_EQ(wait_once(server, false), 't');

  fd_set empty;
  FD_ZERO(&empty);
  timeval tv = {0, 0};
  // Windows wants at least one socket among the sets and refuses an empty call, where other
  // systems would treat it as a sleep.
  EXPECT_EQ(select(0, &empty, nullptr, nullptr, &tv), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

  fd_set bogus;
  FD_ZERO(&bogus);
  // FD_SET stores the number unchecked; select is the call that finds out it is no socket.
  FD_SET(static_cast<SOCKET>(0x7ffff), &bogus);
  EXPECT_EQ(select(0, &bogus, nullptr, nullptr, &tv), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(static_cast<SOCKET>(0x7ffff)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(server), 0);
}

TEST_F(WinsockTest, ShutdownSendAndPeerClose) {
  u_short port = 0;
  SOCKET server = listener(&port);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in sa = loopback(port);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  SOCKET c = accept(server, nullptr, nullptr);
  ASSERT_NE(c, INVALID_SOCKET);

  // Only the sending half closes: c reads end of stream, while s can still receive.
  ASSERT_EQ(shutdown(s, SD_SEND), 0);
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
  char buf[4];
  EXPECT_EQ(recv(c, buf, sizeof buf, 0), 0);

  ASSERT_EQ(closesocket(c), 0);
  // The peer's close makes the socket readable, and recv answers 0.
  EXPECT_EQ(wait_until_reported(s, false), 'r');
  EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(closesocket(server), 0);
}

TEST_F(WinsockTest, GetHostByNameTakesDottedText) {
  hostent* h = gethostbyname("127.0.0.1");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  EXPECT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  in_addr a;
  // The entry is already in network order, so it compares directly with inet_addr. The address
  // list ends with a null pointer.
  std::memcpy(&a, h->h_addr, 4);
  EXPECT_EQ(a.s_addr, inet_addr("127.0.0.1"));
  EXPECT_EQ(h->h_addr_list[1], nullptr);
}

}  // namespace
