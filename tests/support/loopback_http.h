#pragma once
// A scripted HTTP server on 127.0.0.1 for transfer tests. It takes one connection, reads the
// request (headers and any Content-Length body), then sends its reply pieces with the pauses
// asked and closes, or holds the connection open until it is stopped. Every wait is bounded.
// Kept apart from the Winsock names: its sources use the POSIX socket headers.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class LoopbackHttpServer {
 public:
  struct Piece {
    std::string bytes;
    int pause_ms = 0;  // before the piece is sent
  };

  // Answers with the pieces in order; hold keeps the connection open after them.
  explicit LoopbackHttpServer(std::vector<Piece> reply, bool hold = false);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path = "/") const;
  // The request as received, once the server has replied (waits at most 5 s).
  std::string request();
  // Ends a held connection.
  void stop();
  // Whether the server has closed its side of the connection.
  bool closed() const { return closed_; }

  // A port nothing listens on.
  static int closed_port();

 private:
  void serve_();

  std::vector<Piece> reply_;
  bool hold_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> replied_{false};
  std::atomic<bool> closed_{false};
  std::string request_;
  std::thread thread_;
};

}  // namespace test_support
