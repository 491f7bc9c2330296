#include "framework/shell/http_transfer.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/crash/recording_crash_app.h"
#include "support/loopback_http.h"
#include "support/wait.h"

namespace {

using Loom::HTTPTransfer;
using test_support::LoopbackHttpServer;

constexpr const char* kGet = "GET /p HTTP/1.0\r\n\r\n";

// Waits for the result to leave "in progress" (the guard only ends a hung transfer).
int finish(HTTPTransfer& t) {
  test_support::eventually([&] { return t.result != HTTPTransfer::kInProgress && !t.busy; });
  return t.result;
}

TEST(HTTPTransfer, SplitsTheUrl) {
  struct Row {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
  } rows[] = {
      {"example.com", "", "example.com", 80, "/"},
      {"example.com:8080", "", "example.com", 8080, "/"},
      {"http://example.com:8080/dumps/dump.php", "http", "example.com", 8080, "/dumps/dump.php"},
      {"https://host/a/b?c=1", "https", "host", 80, "/a/b?c=1"},
  };
  for (const Row& r : rows) {
    HTTPTransfer t;
    const int before = Loom::gNextTransferId;
    t.PrepareTransfer(r.url);
    EXPECT_EQ(t.scheme, r.scheme) << r.url;
    EXPECT_EQ(t.host, r.host) << r.url;
    EXPECT_EQ(t.port, r.port) << r.url;
    EXPECT_EQ(t.path, r.path) << r.url;
    EXPECT_EQ(t.result, HTTPTransfer::kInProgress);
    // One id for the reset, one for the request.
    EXPECT_EQ(t.id, before + 1);
    EXPECT_EQ(Loom::gNextTransferId, before + 2);
  }
}

TEST(HTTPTransfer, RepliesFromALoopbackServer) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct Row {
    const char* what;
    std::vector<LoopbackHttpServer::Piece> reply;
    int result;
    std::string content;
  } rows[] = {
      {"length", {{ok + "Content-Length: 5\r\n\r\nhello"}}, 0, "hello"},
      {"404", {{"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop"}}, 3, ""},
      {"302", {{"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n"}}, 4, ""},
      {"status line too short", {{"HTTP/1.1 20\r\n\r\nbody"}}, 4, ""},
      {"chunked 5 and 3", {{ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n"}}, 0, "helloabc"},
      {"chunk end not yet received",
       {{ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello"}, {"\r\n3\r\nabc\r\n0\r\n\r\n", 30}},
       0,
       "helloabc"},
      {"chunk end split",
       {{ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel"}, {"lo\r", 30}, {"\n3\r\nabc\r\n0\r\n\r\n", 30}},
       0,
       "helloabc"},
      {"other encodings are chunked", {{ok + "Transfer-Encoding: gzip\r\n\r\n2\r\nok\r\n0\r\n\r\n"}}, 0, "ok"},
      {"no length until close", {{ok + "\r\nabc"}, {"def", 30}}, 0, "abcdef"},
      {"closed before the length", {{ok + "Content-Length: 10\r\n\r\n0123"}}, 0, "0123"},
  };
  for (const Row& r : rows) {
    LoopbackHttpServer server(r.reply);
    HTTPTransfer t;
    t.SendRequest(server.url("/p"), kGet);
    EXPECT_EQ(finish(t), r.result) << r.what;
    EXPECT_EQ(t.content, r.content) << r.what;
    EXPECT_EQ(server.request(), kGet) << r.what;
    EXPECT_FALSE(t.running) << r.what;
  }
}

TEST(HTTPTransfer, LengthInPiecesEndsWithoutWaitingForTheClose) {
  LoopbackHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Len"}, {"gth: 10\r\n\r\n0123", 20}, {"456", 20}, {"789", 20}},
                            true);
  HTTPTransfer t;
  t.SendRequest(server.url(), kGet);
  EXPECT_EQ(finish(t), HTTPTransfer::kFinished);
  EXPECT_FALSE(server.closed());
  EXPECT_EQ(t.content, "0123456789");
  EXPECT_EQ(t.content_length, 10);
}

TEST(HTTPTransfer, AbortEndsWithResultFive) {
  LoopbackHttpServer server({}, true);
  HTTPTransfer t;
  t.SendRequest(server.url(), kGet);
  server.request();  // the request is in; the server says nothing
  t.exit = true;
  t.aborted = true;
  EXPECT_EQ(finish(t), HTTPTransfer::kAborted);
  EXPECT_TRUE(server.request().size() > 0);
}

TEST(HTTPTransfer, RefusedConnectionIsAConnectFailure) {
  HTTPTransfer t;
  t.SendRequest("127.0.0.1:" + std::to_string(LoopbackHttpServer::closed_port()), kGet);
  EXPECT_EQ(finish(t), HTTPTransfer::kConnectFailed);
}

// The worker's last write comes before it says it is done, and the destructor waits for the
// worker itself: a transfer freed the moment it finishes is never written to afterwards (run
// under AddressSanitizer), and "not busy" always comes with the final result.
TEST(HTTPTransfer, AFinishedTransferIsFinalAndCanBeFreedAtOnce) {
  const std::string refused = "127.0.0.1:" + std::to_string(LoopbackHttpServer::closed_port());
  for (int i = 0; i < 2000; ++i) {
    auto t = std::make_unique<HTTPTransfer>();
    t->SendRequest(refused, kGet);
    // Freed the moment the worker says it no longer runs.
    while (t->running) {
    }
    t.reset();
  }
  for (int i = 0; i < 100; ++i) {
    LoopbackHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    auto t = std::make_unique<HTTPTransfer>();
    t->SendRequest(server.url(), kGet);
    while (t->busy) {
    }
    ASSERT_EQ(t->result, HTTPTransfer::kFinished) << i;
    EXPECT_EQ(t->content, "ok");
    t.reset();
  }
}

// The destructor waits for the worker thread itself, not for the flag it clears: a worker still
// waiting on its socket when the flag already reads false ends before the memory goes (under
// AddressSanitizer a late touch would be a use after free).
TEST(HTTPTransfer, TheDestructorJoinsTheWorkerWhateverTheFlagsSay) {
  LoopbackHttpServer server({}, true);
  auto t = std::make_unique<HTTPTransfer>();
  t->SendRequest(server.url(), kGet);
  server.request();  // the request is in; the worker waits for a reply
  t->running = false;
  t.reset();
  server.stop();
}

TEST(HTTPTransfer, PlaybackTakesTheResultFromTheDemo) {
  crash_test::RecordingCrashApp app;
  app.playing = true;
  HTTPTransfer t;
  const int id = Loom::gNextTransferId + 1;
  for (int recorded : {id + 7, id}) {
    app.demo.WriteBits(0, 4);
    app.demo.WriteBits(0, 1);
    app.demo.WriteBits(HTTPTransfer::kDemoRecordType, 5);
    app.demo.WriteLong(recorded);
    app.demo.WriteByte(0);
    app.demo.WriteString("from the demo");
  }
  // No server: a transfer that went to the network would fail to connect.
  t.SendRequest("127.0.0.1:" + std::to_string(LoopbackHttpServer::closed_port()), kGet);
  ASSERT_EQ(t.id, id);
  EXPECT_FALSE(t.running);

  // The first record is another transfer's: the demo stays at its id.
  t.UpdateStatus();
  EXPECT_EQ(t.result, HTTPTransfer::kInProgress);
  EXPECT_EQ(app.demo.ReadCursor(), 10);
  app.ConsumeDemoRecordHeader();
  app.demo.SetReadCursor(10 + 32 + 8 + 16 + 8 * 13);

  t.UpdateStatus();
  EXPECT_EQ(t.result, HTTPTransfer::kFinished);
  EXPECT_EQ(t.recorded_result, HTTPTransfer::kFinished);
  EXPECT_EQ(t.content, "from the demo");
  EXPECT_FALSE(t.busy);
  EXPECT_TRUE(app.demo.IsReadAtEnd());
}

TEST(HTTPTransfer, RecordingWritesEachNewResult) {
  crash_test::RecordingCrashApp app;
  app.recording = true;
  // The answer waits at the gate until the step in progress is recorded.
  LoopbackHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", 0, true}});
  HTTPTransfer t;
  t.SendRequest(server.url(), kGet);
  t.UpdateStatus();  // in progress
  server.open_gate();
  ASSERT_EQ(finish(t), HTTPTransfer::kFinished);
  t.UpdateStatus();  // finished
  t.UpdateStatus();  // unchanged: nothing more

  Loom::Buffer& d = app.demo;
  for (int expected : {HTTPTransfer::kInProgress, HTTPTransfer::kFinished}) {
    EXPECT_EQ(d.ReadBits(4, false), 0);
    EXPECT_EQ(d.ReadBits(1, false), 0);
    EXPECT_EQ(d.ReadBits(5, false), HTTPTransfer::kDemoRecordType);
    EXPECT_EQ(d.ReadLong(), t.id);
    EXPECT_EQ(d.ReadByte(), expected);
    EXPECT_EQ(d.ReadString(), expected == HTTPTransfer::kFinished ? "abc" : "");
  }
  EXPECT_TRUE(d.IsReadAtEnd());
  EXPECT_EQ(app.calls, (std::vector<std::string>{"WriteDemoRecordHeader 14", "WriteDemoRecordHeader 14"}));
}

}  // namespace
