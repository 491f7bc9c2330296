#pragma once
// A scripted HTTP server on 127.0.0.1 for transfer tests. It takes one connection, reads the
// request (headers and any Content-Length body), then sends its reply pieces with the pauses
// asked and closes, or holds the connection open until it is stopped. A gated piece waits for the
// test to open the gate, so a test can see its client's state before the answer comes. Every wait
// ends on its event or on stop(); a long guard only ends a hung test.
// Kept apart from the Winsock names: its sources use the POSIX socket headers.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class LoopbackHttpServer {
 public:
  struct Piece {
    std::string bytes;
    int pause_ms = 0;  // before the piece is sent
    bool gated = false;  // sent only once open_gate() has been called
  };

  // One request as the service peer received it.
  struct Request {
    int connection = 0;  // numbered from 1 in the order accepted
    std::string method;
    std::string path;
    std::string version;
    std::string headers;  // the header lines, each ending in CRLF
    std::string body;
  };
  // How the service peer answers POST /ws/ws.php.
  enum class WsMode { ok, status500, reset };
  struct Service {};

  // Answers with the pieces in order; hold keeps the connection open after them.
  explicit LoopbackHttpServer(std::vector<Piece> reply, bool hold = false);
  // The service peer: accepts connections until stopped, serves several HTTP/1.1 requests on
  // each (answering "Expect: 100-continue"), logs every request and answers by path.
  explicit LoopbackHttpServer(Service);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path = "/") const;
  // The request as received, once the server has replied (empty only when nothing came).
  std::string request();
  // Lets the gated pieces go.
  void open_gate() { gate_open_ = true; }
  // Ends a held connection.
  void stop();
  // Whether the server has closed its side of the connection.
  bool closed() const { return closed_; }

  // Service peer: the requests so far, once there are at least `count`.
  std::vector<Request> requests(std::size_t count = 0);
  void set_ws_mode(WsMode mode) { ws_mode_ = mode; }
  // The value of a header line of a logged request, empty when absent.
  static std::string header(const Request& request, const std::string& name);

  // A port nothing listens on.
  static int closed_port();

 private:
  void serve_();
  void listen_();
  void accept_loop_();
  void serve_connection_(int fd, int number);

  std::vector<Piece> reply_;
  bool hold_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> gate_open_{false};
  std::atomic<bool> replied_{false};
  std::atomic<bool> closed_{false};
  std::string request_;
  std::thread thread_;
  std::atomic<WsMode> ws_mode_{WsMode::ok};
  std::mutex log_lock_;
  std::vector<Request> log_;
  std::vector<std::thread> connections_;
};

}  // namespace test_support
