#include "support/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace test_support {

namespace {
constexpr int kWaitMs = 5000;

bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Headers complete, and the Content-Length body after them when there is one.
bool request_complete(const std::string& r) {
  const size_t end = r.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  const size_t length = r.find("Content-Length: ");
  if (length == std::string::npos || length > end) return true;
  return r.size() >= end + 4 + std::strtoul(r.c_str() + length + 16, nullptr, 10);
}
}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<Piece> reply, bool hold) : reply_(std::move(reply)), hold_(hold) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 1) == 0 &&
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve_(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop();
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::stop() { stop_ = true; }

std::string LoopbackHttpServer::request() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!replied_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return request_;
}

void LoopbackHttpServer::serve_() {
  const auto accept_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!readable(listener_, 50))
    if (stop_ || std::chrono::steady_clock::now() >= accept_until) return;
  const int c = ::accept(listener_, nullptr, nullptr);
  if (c < 0) return;
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!request_complete(got) && !stop_ && std::chrono::steady_clock::now() < until) {
    if (!readable(c, 50)) continue;
    char buffer[4096];
    const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  request_ = got;
  for (const Piece& p : reply_) {
    if (p.pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(p.pause_ms));
    if (stop_) break;
    ::send(c, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
  }
  replied_ = true;
  const auto hold_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (hold_ && !stop_ && std::chrono::steady_clock::now() < hold_until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::close(c);
  closed_ = true;
}

int LoopbackHttpServer::closed_port() {
  // A port just given up by a listener is free, and nothing else binds loopback ports here.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

}  // namespace test_support
