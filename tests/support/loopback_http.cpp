#include "support/loopback_http.h"
#include "support/wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace test_support {

namespace {
// Only ends a hung test: every wait here ends on its event, or when the server is stopped.
constexpr int kWaitMs = kWaitGuardMs;

// Also true when the peer has closed or the socket has failed, since poll reports those too; the
// recv that follows then returns 0 or less. A failed or interrupted poll counts as not readable,
// and the calling loops try again.
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Headers complete, and the Content-Length body after them when there is one.
bool request_complete(const std::string& r) {
  const size_t end = r.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  const size_t length = r.find("Content-Length: ");
  // A match past the blank line lies in the body and is no header, so the request is already
  // complete.
  if (length == std::string::npos || length > end) return true;
  // 4 skips the blank line's CRLFCRLF, 16 the text "Content-Length: ". With end at 40 and a length
  // of 5, the request is complete from 49 bytes on.
  return r.size() >= end + 4 + std::strtoul(r.c_str() + length + 16, nullptr, 10);
}
}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<Piece> reply, bool hold) : reply_(std::move(reply)), hold_(hold) {
  listen_();
  thread_ = std::thread([this] { serve_(); });
}

LoopbackHttpServer::LoopbackHttpServer(Service) : hold_(false) {
  listen_();
  // Started in the body, once every member is constructed: the thread uses ws_mode_, log_ and
  // connections_, which are declared after thread_.
  thread_ = std::thread([this] { accept_loop_(); });
}

void LoopbackHttpServer::listen_() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  // The zeroed address asks for port 0, so the system picks a free one and getsockname tells
  // which. port_ stays 0 if a step fails.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 1) == 0 &&
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port_ = ntohs(a.sin_port);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop();
  // thread_ is joined first because it alone adds to connections_; after that the vector can be
  // walked without a lock.
  thread_.join();
  for (std::thread& t : connections_) t.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::stop() { stop_ = true; }

std::string LoopbackHttpServer::request() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // replied_ is set after request_ is written, so seeing it true makes the string complete and
  // visible here. If no client ever connects, this waits out the whole guard.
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
    // Each piece gets a guard of its own. When it runs out the piece is sent although the gate is
    // still shut; the pause is counted from the end of the gate wait.
    const auto gate_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (p.gated && !gate_open_ && !stop_ && std::chrono::steady_clock::now() < gate_until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (p.pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(p.pause_ms));
    if (stop_) break;
    ::send(c, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
  }
  // Set even when stop() cut the reply short, so a waiting request() returns.
  replied_ = true;
  const auto hold_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (hold_ && !stop_ && std::chrono::steady_clock::now() < hold_until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::close(c);
  closed_ = true;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests(std::size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(log_lock_);
      // The copy is made under the lock, as connection threads may be appending. A count of 0
      // returns at once; after the guard the result may hold fewer than count.
      if (log_.size() >= count || std::chrono::steady_clock::now() >= until) return log_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string LoopbackHttpServer::header(const Request& request, const std::string& name) {
  const std::string key = "\r\n" + name + ": ";
  // The added CRLF lets the first header match like the others, while the CRLF in the key keeps a
  // name from matching inside a longer one. From "Host: a" the value starts at 8, ends at 9 and
  // gives "a". Names are compared with their case.
  const std::string lines = "\r\n" + request.headers;
  const size_t at = lines.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  return lines.substr(from, lines.find("\r\n", from) - from);
}

void LoopbackHttpServer::accept_loop_() {
  // Every connection thread polls the stop flag, so the destructor's joins stay bounded.
  int number = 0;
  while (!stop_) {
    if (!readable(listener_, 50)) continue;
    const int c = ::accept(listener_, nullptr, nullptr);
    if (c < 0) continue;
    ++number;
    connections_.emplace_back([this, c, number] { serve_connection_(c, number); });
  }
}

void LoopbackHttpServer::serve_connection_(int fd, int number) {
  std::string got;
  bool continued = false;
  while (!stop_) {
    // Parsing comes before reading, so a second request that arrived with the first is served from
    // got without waiting for more bytes.
    const size_t end = got.find("\r\n\r\n");
    if (end != std::string::npos) {
      Request r;
      r.connection = number;
      const size_t line_end = got.find("\r\n");
      const std::string line = got.substr(0, line_end);
      const size_t s1 = line.find(' ');
      const size_t s2 = line.find(' ', s1 + 1);
      r.method = line.substr(0, s1);
      r.path = line.substr(s1 + 1, s2 - s1 - 1);
      r.version = line.substr(s2 + 1);
      // Keeps the CRLF of the last header line, which header() uses to find the value's end. For
      // "GET / HTTP/1.1" and "Host: a", line_end is 14 and end 23, so 9 bytes from 16 are taken.
      r.headers = got.substr(line_end + 2, end + 2 - line_end - 2);
      const std::string length_text = header(r, "Content-Length");
      const size_t length = length_text.empty() ? 0 : std::strtoul(length_text.c_str(), nullptr, 10);
      if (got.size() >= end + 4 + length) {
        r.body = got.substr(end + 4, length);
        // Only this request's bytes go; what follows belongs to the next one on the same
        // connection.
        got.erase(0, end + 4 + length);
        continued = false;
        {
          std::lock_guard<std::mutex> hold(log_lock_);
          // Logged before the answer is sent, so a client that has its answer, or was reset, finds
          // its request in the log.
          log_.push_back(r);
        }
        std::string answer;
        if (r.method == "POST" && r.path == "/ws/ws.php") {
          const WsMode mode = ws_mode_;
          if (mode == WsMode::reset) {
            // Lingering for zero seconds makes the close below drop the connection with a reset
            // instead of an orderly end.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            break;
          }
          answer = mode == WsMode::ok ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK"
                                      : "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nError";
        } else {
          answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found";
        }
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        continue;
      }
      // Reached only while the body is incomplete. continued limits the interim answer to one per
      // request, however many reads the body takes.
      if (!continued && header(r, "Expect") == "100-continue") {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        ::send(fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
        continued = true;
      }
    }
    if (!readable(fd, 50)) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
}

int LoopbackHttpServer::closed_port() {
  // Bound for the program's whole life and never listening: connecting is refused, and no loopback
  // server of another test program running beside this one can be given the port meanwhile.
  static const int port = [] {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // The initialiser runs once, so a failure's 0 is what later calls get too.
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return 0;
    return static_cast<int>(ntohs(a.sin_port));
  }();
  return port;
}

}  // namespace test_support
