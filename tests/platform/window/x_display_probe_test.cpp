// The X display probe of a display reached by TCP, with the host's name lookup put in by the test:
// a lookup that finds no host leaves the verdict to SDL's own try, while a lookup that never ends,
// like a server that never answers, is the display not answering within the probe's bound.
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "platform/window/x_display_probe.h"
#include "platform/window/x_host_lookup.h"
#include "support/wait.h"

namespace {

namespace pw = platform::window;

// A loopback port whose connections the kernel's queue takes and nobody ever answers.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

std::atomic<int> silent_port{0};

// Any host is the silent listener.
int finds_the_listener(const char*, const char*, const addrinfo*, addrinfo** found) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  return ::getaddrinfo("127.0.0.1", std::to_string(silent_port).c_str(), &hints, found);
}

int finds_no_host(const char*, const char*, const addrinfo*, addrinfo**) { return EAI_NONAME; }

// Holds the lookup until the test lets it go; it then finds the listener, which the lookup's own
// thread has to free, nobody waiting for it any more.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> entered{0};
  std::atomic<int> returned{0};
};
Gate gate;

int hangs_until_let_go(const char* host, const char* service, const addrinfo* hints, addrinfo** found) {
  ++gate.entered;
  {
    std::unique_lock<std::mutex> hold(gate.mutex);
    gate.opened.wait(hold, [] { return gate.open; });
  }
  const int status = finds_the_listener(host, service, hints, found);
  ++gate.returned;
  return status;
}

void let_go() {
  {
    const std::lock_guard<std::mutex> hold(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
}

TEST(XDisplayProbe, AHostsNameLookupFallsWithinTheAnswersBound) {
  const SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  silent_port = listener.port();
  const std::string late = "the display host:0 did not answer within 2 seconds";
  struct Case {
    const char* name;
    pw::XHostLookup lookup;
    std::string said;
  };
  const Case cases[] = {
      {"no such host", finds_no_host, ""},
      {"a server that never answers", finds_the_listener, late},
      {"a lookup that never ends", hangs_until_let_go, late},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pw::set_x_host_lookup(c.lookup);
    auto probe = std::async(std::launch::async, [] { return pw::x_display_unusable("host:0", 2); });
    const bool ended = test_support::eventually(
        [&] { return probe.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // Let go only now, so that a probe which waits on the lookup can end.
    if (c.lookup == hangs_until_let_go) let_go();
    EXPECT_TRUE(ended) << "the probe waited on the lookup past its bound";
    EXPECT_EQ(probe.get(), c.said);
  }
  pw::set_x_host_lookup(nullptr);
  EXPECT_EQ(gate.entered, 1);
  EXPECT_TRUE(test_support::eventually([] { return gate.returned == 1; })) << "the lookup let go never ended";
}

}  // namespace
