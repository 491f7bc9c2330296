// The statistics client: record and request formats, batching against a loopback peer, runs on
// the virtual clock and the state file's bytes.
#include "online/web_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/clock.h"
#include "q/io/file_stream.h"
#include "q/io/io_block.h"
#include "q/log.h"
#include "support/loopback_http.h"
#include "support/wait.h"

// Fresh clients for each test; the process-wide one keeps what earlier tests left.
class WebStatisticsTestAccess {
 public:
  // The new expression stands here instead of make_unique, which would call the constructor from
  // library code and so without whatever access this class has been granted.
  static std::unique_ptr<WebStatistics> make() { return std::unique_ptr<WebStatistics>(new WebStatistics); }
};

namespace {

using test_support::LoopbackHttpServer;

// A file that is missing or can't be opened reads as an empty string, so a comparison with
// expected bytes fails instead of throwing. Binary mode keeps line-ending translation out of the
// comparison.
std::string ws_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the expected bytes low byte first by shifting, so the result doesn't depend on the host's
// byte order: 2 becomes 02 00 00 00.
void ws_put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void ws_put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Text is a 32-bit byte count followed by the raw bytes with no terminator, so a 16-character user
// id takes 20 bytes.
void ws_put_text(std::string& out, const std::string& text) {
  ws_put32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Returns false if the sender is still running when the wait gives up, so callers assert on it
// before they look at the queue or the peer's requests.
bool wait_until_idle(const WebStatistics& client) {
  return test_support::eventually([&] { return !client.sending(); });
}

// The "&postN=" fields of a request body.
int post_fields(const std::string& body) {
  // The ampersands inside records arrive as %26, so record text can't add a match. The prefix is
  // sent unencoded, so a title containing "&post" would be counted too.
  int n = 0;
  for (size_t at = body.find("&post"); at != std::string::npos; at = body.find("&post", at + 1)) ++n;
  return n;
}

class WebStatisticsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // HTTP clients commonly take a proxy from these variables, and a proxy would come between the
    // client and the loopback peer. They stay unset for the rest of the process; TearDown doesn't
    // restore them.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
      ::unsetenv(name);
    // The process id and test name keep parallel runs apart. A process id can come round again, so
    // leftovers under the same name are removed before the directory is made.
    dir_ = std::filesystem::temp_directory_path() /
           ("ws_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // By default nothing listens at the service address, so transfers fail and records stay in the
    // queue where a test can read them. Tests that want delivery set their own peer's port before
    // sending.
    WebStatistics::set_service_address("127.0.0.1:" + std::to_string(LoopbackHttpServer::closed_port()));
    // finish waits for the send itself: a held-up sender or peer must not be cut off.
    WebStatistics::set_finish_wait_ms(test_support::kWaitGuardMs);
    // A constant GUID gives each new client the same user id, which lets the tests compare it with
    // a literal.
    WebStatistics::set_guid_source([] { return GUID{}; });
    WebStatistics::set_hardware_source([] {
      WebStatistics::HardwareFacts facts;
      facts.screen_width = 1024;
      facts.screen_height = 768;
      facts.memory_bytes = 4096ull << 20;
      facts.cores = 4;
      facts.os_major = 6;
      facts.os_minor = 1;
      return facts;
    });
  }
  // These settings are static and outlive the test. Some tests install hardware sources that
  // capture their locals by reference, so a source left in place would refer to variables that no
  // longer exist.
  void TearDown() override {
    WebStatistics::set_service_address("");
    WebStatistics::set_finish_wait_ms(WebStatistics::kDefaultFinishWaitMs);
    WebStatistics::set_guid_source(nullptr);
    WebStatistics::set_hardware_source(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST(WebStatisticsTest, ProcessWideClientQueuesHeatMapPresses) {
  WebStatistics& client = WebStatistics::instance();
  EXPECT_EQ(&client, &WebStatistics::instance());
  // Other tests in the process may have queued records on this shared client, so the test checks
  // growth by one and the last record instead of an exact queue.
  const std::size_t before = client.queued().size();
  client.post_heatmap("g r", "l&", 12, -3);
  const std::deque<std::string> queued = client.queued();
  ASSERT_EQ(queued.size(), before + 1);
  // The queue holds plain text: the group's space and the location's ampersand stand unescaped,
  // hence "l&&x=12". Encoding happens when a request body is built. The session, game and time
  // fields are zero because this client has neither been started nor had a game.
  EXPECT_EQ(queued.back(), "session=0&game=0&stime=0&gtime=0&value=#heatmap&group=g r&location=l&&x=12&y=-3");
}

TEST(WebStatisticsTest, UrlEncodeKeepsOnlyLettersDigitsAndSix) {
  // The inputs are std::string so that the NUL case keeps its length of one; a C string would end
  // before it. The \xE9 case covers bytes above 0x7F, which turn negative where char is signed and
  // must still give two hex digits.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {" ", "%20"}, {"-", "%2d"}, {".", "%2e"}, {"_", "%5f"}, {"=", "%3d"}, {"&", "%26"}, {"#", "%23"},
      {"%", "%25"}, {"\xE9", "%e9"}, {"~!*()'", "~!*()'"}, {"aZ09", "aZ09"}, {std::string(1, '\0'), "%00"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_encode(c.in), c.out) << c.in;
}

// post_once drops a value it has already queued, while post keeps repeats, so four calls leave
// three records.
TEST(WebStatisticsTest, OnceOnlyAndDisabledPosting) {
  auto client = WebStatisticsTestAccess::make();
  client->post_once("patch_a");
  client->post_once("patch_a");
  client->post("x");
  client->post("x");
  EXPECT_EQ(client->queued(), (std::deque<std::string>{"session=0&game=0&stime=0&gtime=0&value=patch_a",
                                                       "session=0&game=0&stime=0&gtime=0&value=x",
                                                       "session=0&game=0&stime=0&gtime=0&value=x"}));
  // While disabled, both calls are dropped without a trace: the queue stays at three, and
  // "patch_b" isn't entered in the once set as if it had been posted.
  client->set_enabled(false);
  client->post("y");
  client->post_once("patch_b");
  EXPECT_EQ(client->queued().size(), 3u);
  EXPECT_EQ(client->posted_once(), std::set<std::string>{"patch_a"});
}

// Every encoded record takes over 40 characters, so the 10,000-character rule ends a request
// long before its 250th record: 600 records go out 137 at a time.
TEST_F(WebStatisticsFixture, SixHundredRecordsGoOutInBatchesOnOneConnection) {
  LoopbackHttpServer peer{LoopbackHttpServer::Service{}};
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  auto client = WebStatisticsTestAccess::make();
  for (int i = 0; i < 600; ++i) client->post("#start");
  client->send_pending();
  ASSERT_TRUE(wait_until_idle(*client));
  const auto requests = peer.requests(5);
  ASSERT_EQ(requests.size(), 5u);
  // The prefix takes 42 characters and each encoded record 65, plus 7 to 9 for "&postN=". After
  // 136 records the body has 42 + 10*72 + 90*73 + 36*74 = 9996 characters, still under 10,000, so
  // one more goes in and makes 10,070. Four such requests carry 548 records and leave 52.
  const int fields[] = {137, 137, 137, 137, 52};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].path, "/ws/ws.php");
    EXPECT_EQ(requests[i].version, "HTTP/1.1");
    // The same connection number on all five requests shows that the connection is reused from
    // batch to batch.
    EXPECT_EQ(requests[i].connection, 1);
    EXPECT_EQ(LoopbackHttpServer::header(requests[i], "User-Agent"), "WebStatistics 1");
    EXPECT_EQ(LoopbackHttpServer::header(requests[i], "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(post_fields(requests[i].body), fields[i]);
  }
  // Unset user, publisher, title, language and version still appear as empty fields, in this fixed
  // order.
  std::string first_body = "user=&publisher=&title=&language=&version=";
  for (int i = 0; i < 137; ++i)
    first_body += "&post" + std::to_string(i) + "=session%3d0%26game%3d0%26stime%3d0%26gtime%3d0%26value%3d%23start";
  EXPECT_EQ(requests[0].body, first_body);
  EXPECT_TRUE(client->queued().empty());
}

TEST_F(WebStatisticsFixture, WorkedBodyIsByteExact) {
  LoopbackHttpServer peer{LoopbackHttpServer::Service{}};
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  auto client = WebStatisticsTestAccess::make();
  // The space and the ampersand are there to show whether the prefix gets encoded. The setters run
  // in a different order from the fields, so the body's order comes from the client.
  client->set_title("T i");
  client->set_publisher("P&");
  client->set_language("en");
  client->set_version("1.0");
  client->post("#start");
  client->send_pending();
  ASSERT_TRUE(wait_until_idle(*client));
  const auto requests = peer.requests(1);
  ASSERT_EQ(requests.size(), 1u);
  // The prefix goes out as it is; only the records are encoded.
  EXPECT_EQ(requests[0].body,
            "user=&publisher=P&&title=T i&language=en&version=1.0"
            "&post0=session%3d0%26game%3d0%26stime%3d0%26gtime%3d0%26value%3d%23start");
}

// The limit is checked after a record is added, so the record that crosses it still goes out in
// that request. "small" leaves the body far below 10,000, the 9,990 a's take it past, and both
// travel together. The b's exceed the limit alone and fill the second request, which leaves the
// last "small" for a third.
TEST_F(WebStatisticsFixture, RecordCrossingTheBodyLimitEndsItsRequest) {
  LoopbackHttpServer peer{LoopbackHttpServer::Service{}};
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  auto client = WebStatisticsTestAccess::make();
  client->post("small");
  client->post(std::string(9990, 'a'));
  client->post(std::string(10000, 'b'));
  client->post("small");
  client->send_pending();
  ASSERT_TRUE(wait_until_idle(*client));
  const auto requests = peer.requests(3);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(post_fields(requests[0].body), 2);
  EXPECT_EQ(post_fields(requests[1].body), 1);
  // Field numbers start again at post0 in each request; they don't continue across the batches of
  // one send.
  EXPECT_NE(requests[1].body.find("&post0=session%3d0%26game%3d0%26stime%3d0%26gtime%3d0%26value%3dbbbb"),
            std::string::npos);
  EXPECT_EQ(post_fields(requests[2].body), 1);
  EXPECT_TRUE(client->queued().empty());
}

// Records leave the queue once the peer has answered, whatever the status. A refused connection
// and a reset both leave the queue untouched and in order, while a 500 empties it.
TEST_F(WebStatisticsFixture, FailedTransferKeepsTheQueueAndServerErrorCountsAsSent) {
  auto client = WebStatisticsTestAccess::make();
  client->post("a");
  client->post("b");
  const auto before = client->queued();
  client->send_pending();  // nothing listens
  ASSERT_TRUE(wait_until_idle(*client));
  EXPECT_EQ(client->queued(), before);

  LoopbackHttpServer peer{LoopbackHttpServer::Service{}};
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  peer.set_ws_mode(LoopbackHttpServer::WsMode::reset);
  client->send_pending();
  ASSERT_TRUE(wait_until_idle(*client));
  EXPECT_EQ(client->queued(), before);

  peer.set_ws_mode(LoopbackHttpServer::WsMode::status500);
  client->send_pending();
  ASSERT_TRUE(wait_until_idle(*client));
  EXPECT_TRUE(client->queued().empty());
  // The peer counts the reset request as well as the one answered with 500. The reset one had
  // already reached it, so records kept after a failure can arrive a second time.
  EXPECT_EQ(peer.requests(2).size(), 2u);
}

TEST_F(WebStatisticsFixture, EmptyQueueStartsNoSender) {
  LoopbackHttpServer peer{LoopbackHttpServer::Service{}};
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  auto client = WebStatisticsTestAccess::make();
  client->send_pending();
  // Checked at once, without waiting: with an empty queue send_pending returns with no sender
  // running.
  EXPECT_FALSE(client->sending());
  // The next send is the first request the peer sees: the empty queue sent nothing before it.
  client->post("x");
  client->send_pending();
  ASSERT_TRUE(wait_until_idle(*client));
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(post_fields(requests[0].body), 1);
}

// Posting from another thread during a send must neither lose nor repeat a record. How the records
// split into requests depends on timing, so the total alone is checked.
TEST_F(WebStatisticsFixture, PostingWhileTheSenderRuns) {
  LoopbackHttpServer peer{LoopbackHttpServer::Service{}};
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  auto client = WebStatisticsTestAccess::make();
  for (int i = 0; i < 300; ++i) client->post("first");
  std::thread poster([&] {
    for (int i = 0; i < 300; ++i) client->post("second");
  });
  client->send_pending();
  // The join comes before the second send, so every record is queued by then. That send picks up
  // whatever was posted after the first sender took its last batch; if nothing is left, it starts
  // no sender.
  poster.join();
  ASSERT_TRUE(wait_until_idle(*client));
  client->send_pending();
  ASSERT_TRUE(wait_until_idle(*client));
  EXPECT_TRUE(client->queued().empty());
  int total = 0;
  for (const auto& r : peer.requests()) total += post_fields(r.body);
  EXPECT_EQ(total, 600);
}

TEST_F(WebStatisticsFixture, FirstStartWritesTheStateAtOnce) {
  platform::clock::VirtualScope clock;
  // The "sub" directory doesn't exist yet, so start has to create it before it can write the file.
  const std::string state = path("sub/ws.dat");
  std::string at_start;
  // The hardware source is called from inside start, so reading the file here captures what was on
  // disk at that moment, before the later records and finish change it.
  WebStatistics::set_hardware_source([&] {
    at_start = ws_file_bytes(state);
    WebStatistics::HardwareFacts facts;
    facts.screen_width = 800;
    facts.screen_height = 600;
    // The 12,345 bytes above 2048 MB must vanish: memory is reported in whole megabytes, rounded
    // down, as "mem=2048".
    facts.memory_bytes = (2048ull << 20) + 12345;
    facts.cores = 2;
    facts.os_major = 5;
    facts.os_minor = 1;
    return facts;
  });
  auto client = WebStatisticsTestAccess::make();
  client->start(state);
  // The stream opens with this 17-byte name, without a length or terminator, and a 32-bit 2. The
  // block's own version therefore starts at byte 21.
  std::string expected = "quern::io::Stream";
  ws_put32(expected, 2);
  ws_put32(expected, 0);  // version
  ws_put32(expected, 0);  // records
  ws_put32(expected, 0);  // once values
  ws_put_text(expected, "d95b92fca4405ad6");
  ws_put64(expected, 0);
  // The stored count is still 0 although the records queued by this start say session=1, so this
  // first write holds the number from before the session was added.
  ws_put32(expected, 0);  // sessions before this one
  EXPECT_EQ(at_start, expected);
  EXPECT_EQ(client->user_id(), "d95b92fca4405ad6");
  const auto queued = client->queued();
  ASSERT_GE(queued.size(), 2u);
  EXPECT_EQ(queued[0], "session=1&game=0&stime=0&gtime=0&value=#start");
  EXPECT_EQ(queued[1], "session=1&game=0&stime=0&gtime=0&value=#hardware&lx=800&ly=600&mem=2048&cores=2&os=5.1");
  client->finish();
  EXPECT_FALSE(client->sending());
  // The log writes a record out when the next one begins; finish's file work makes one.
  std::string log_path = quern::main_log_stream()->buffer()->opened_path();
  // Backslashes in the reported path would be ordinary file name characters on a POSIX system, and
  // the log couldn't be opened.
  std::replace(log_path.begin(), log_path.end(), '\\', '/');
  EXPECT_NE(ws_file_bytes(log_path).find("[quern.ws] User id: d95b92fca4405ad6"), std::string::npos) << log_path;
}

TEST_F(WebStatisticsFixture, SavedStateReplacesEarlierQueueAndKeepsHardwareOnce) {
  platform::clock::VirtualScope clock;
  const std::string state = path("ws.dat");
  {
    auto first = WebStatisticsTestAccess::make();
    first->start(state);
    first->finish();  // the peer is down, so the records stay saved
  }
  // A new id would now be made from a different GUID, so finding the old id after the second start
  // shows that it came from the file.
  WebStatistics::set_guid_source([] {
    GUID g{};
    g.Data1 = 1;
    return g;
  });
  auto second = WebStatisticsTestAccess::make();
  // This record must disappear: start replaces the queue with the saved one instead of merging the
  // two.
  second->post("before start");
  second->start(state);
  EXPECT_EQ(second->user_id(), "d95b92fca4405ad6");
  EXPECT_EQ(second->session_count(), 2u);
  const auto queued = second->queued();
  // Three records come from the first run: "#start", "#hardware" and "#exit". The second run adds
  // just its own "#start", because "#hardware" is a once value and the saved state remembers it.
  // The saved records keep session=1.
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(queued[0], "session=1&game=0&stime=0&gtime=0&value=#start");
  EXPECT_EQ(queued[1].find("session=1&game=0&stime=0&gtime=0&value=#hardware"), 0u);
  EXPECT_EQ(queued[2], "session=1&game=0&stime=0&gtime=0&value=#exit");
  EXPECT_EQ(queued[3], "session=2&game=0&stime=0&gtime=0&value=#start");
  second->finish();
}

// State that can't be loaded is handled like a first start: a new id, and the file rewritten
// before the hardware source is called. Nothing read before the failure may survive into the new
// file.
TEST_F(WebStatisticsFixture, NewerOrBrokenStateGivesANewIdAndAVersionZeroFile) {
  platform::clock::VirtualScope clock;
  const std::string state = path("ws.dat");
  std::string newer = "quern::io::Stream";
  ws_put32(newer, 2);
  // Version 1 is above the 0 this client writes. The record after it is well formed, so the
  // version alone has to cause the rejection.
  ws_put32(newer, 1);
  ws_put32(newer, 1);
  ws_put_text(newer, "old record");
  std::string truncated = "quern::io::Stream";
  ws_put32(truncated, 2);
  ws_put32(truncated, 0);
  // A reader that reserved room for this many records up front would ask for a huge allocation.
  // Loading has to fail on the data running out instead.
  ws_put32(truncated, 0xFFFFFFF0u);  // a corrupt count, then nothing
  std::string long_text = "quern::io::Stream";
  ws_put32(long_text, 2);
  ws_put32(long_text, 0);
  ws_put32(long_text, 1);
  ws_put32(long_text, 0x7FFFFFF0u);  // a corrupt length over a few bytes
  long_text += "abc";
  for (const std::string& bytes : {newer, truncated, long_text}) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // start reads them. Opening it also truncates the file left by the previous round.
    std::ofstream(state, std::ios::binary) << bytes;
    std::string rewritten;
    WebStatistics::set_hardware_source([&] {
      rewritten = ws_file_bytes(state);
      return WebStatistics::HardwareFacts{};
    });
    auto client = WebStatisticsTestAccess::make();
    client->start(state);
    EXPECT_EQ(client->user_id(), "d95b92fca4405ad6");
    // 25 bytes are the 21-byte stream header and the 4-byte version, which makes the substr below
    // valid. The version must be back to 0.
    ASSERT_GE(rewritten.size(), 25u);
    EXPECT_EQ(rewritten.substr(21, 4), std::string(4, '\0'));
    EXPECT_EQ(rewritten.find("old record"), std::string::npos);
    client->finish();
  }
}

TEST_F(WebStatisticsFixture, TimeCountingHourMarkAndNewGame) {
  platform::clock::VirtualScope clock;
  auto client = WebStatisticsTestAccess::make();
  client->start(path("ws.dat"));
  // Each step is shorter than a second, so update has to carry the remainder over. Dropping the
  // fraction on every call would leave the session time at 0 instead of 3.
  for (int i = 0; i < 10; ++i) {
    platform::clock::advance_ms(300);
    client->update();
  }
  EXPECT_EQ(client->session_time(), 3u);  // 3000 ms in sub-second steps
  EXPECT_EQ(client->game_time(), 0u);     // no game yet
  client->new_game();
  // new_game raises the game number and clears the game time before it queues its record, so the
  // record already belongs to the new game.
  EXPECT_EQ(client->queued().back(), "session=1&game=1&stime=3&gtime=0&value=#new_game");
  // 4200 seconds take the total from 3 to 4203, past the 3600 of one hour, in a single step.
  platform::clock::advance_ms(4200 * 1000);
  client->update();
  EXPECT_EQ(client->total_time(), 4203u);
  EXPECT_EQ(client->game_time(), 4200u);
  const auto count_hour = [&] {
    int n = 0;
    for (const auto& r : client->queued()) n += r.find("value=#hour") != std::string::npos;
    return n;
  };
  // The update that passes the hour doesn't queue the mark itself; the next one does. The further
  // update after that must not add a second.
  EXPECT_EQ(count_hour(), 0);
  client->update();
  client->update();
  EXPECT_EQ(count_hour(), 1);
  client->new_game();
  // A second game restarts gtime at 0 while stime runs on at 4203.
  EXPECT_EQ(client->queued().back(), "session=1&game=2&stime=4203&gtime=0&value=#new_game");
  client->finish();
}

TEST_F(WebStatisticsFixture, FinishCutsOffAStalledTransfer) {
  platform::clock::VirtualScope clock;
  // Reads the request and never answers.
  LoopbackHttpServer peer({}, true);
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  // Replaces the fixture's long wait, since this peer will not answer and finish would otherwise
  // hold on for the full guard time.
  WebStatistics::set_finish_wait_ms(200);
  auto client = WebStatisticsTestAccess::make();
  client->start(path("ws.dat"));
  // The start's transfer is in and the peer sits on it.
  EXPECT_NE(peer.request().find("POST /ws/ws.php HTTP/1.1"), std::string::npos);
  client->finish();
  // Back while the peer still holds the transfer: finish cut it off rather than waiting it out.
  EXPECT_FALSE(peer.closed());
  EXPECT_FALSE(client->sending());
  ASSERT_EQ(client->queued().size(), 3u);  // "#start", "#hardware", "#exit" stay for the next run
}

TEST_F(WebStatisticsFixture, FinishActsOnceAndOnlyAfterStart) {
  platform::clock::VirtualScope clock;
  auto client = WebStatisticsTestAccess::make();
  // Before start, finish queues no "#exit" and writes no file, so a client that was created but
  // not started leaves nothing behind.
  client->finish();
  EXPECT_TRUE(client->queued().empty());
  EXPECT_FALSE(std::filesystem::exists(path("ws.dat")));
  LoopbackHttpServer peer{LoopbackHttpServer::Service{}};
  WebStatistics::set_service_address("127.0.0.1:" + std::to_string(peer.port()));
  client->start(path("ws.dat"));
  client->finish();
  EXPECT_FALSE(client->sending());
  // finish queues "#exit", sends it with the rest and waits for the sender to end, so the queue is
  // empty as soon as it returns.
  EXPECT_TRUE(client->queued().empty());  // sent and joined
  client->finish();
  EXPECT_TRUE(client->queued().empty());
  int exits = 0;
  // The search uses the encoded form, as records travel inside the body. One match over all
  // requests shows that the second finish sent no further "#exit".
  for (const auto& r : peer.requests()) exits += r.body.find("value%3d%23exit") != std::string::npos;
  EXPECT_EQ(exits, 1);
}

TEST_F(WebStatisticsFixture, InGameBlockRoundTripAndNewerVersion) {
  platform::clock::VirtualScope clock;
  auto client = WebStatisticsTestAccess::make();
  client->new_game();
  client->new_game();
  const std::string file = path("ingame.bin");
  {
    // The inner scope closes the stream, so the whole block is in the file before its bytes are
    // compared and read back.
    quern::io::OFStream out(file.c_str(), 18, 13);
    client->write_ingame_data(out);
  }
  // After the stream header the block holds version 0, the game count of 2 and a 64-bit zero, with
  // no name or length of its own.
  std::string expected = "quern::io::Stream";
  ws_put32(expected, 2);
  ws_put32(expected, 0);
  ws_put32(expected, 2);
  ws_put64(expected, 0);
  EXPECT_EQ(ws_file_bytes(file), expected);
  auto other = WebStatisticsTestAccess::make();
  {
    quern::io::IFStream in(file.c_str(), 1, 13);
    other->read_ingame_data(in);
  }
  EXPECT_EQ(other->game_count(), 2u);
  {
    // The file now holds a version and nothing after it. The reader has to reject the version
    // before it asks for another field, or it would run out of data and fail in a different way.
    quern::io::OFStream out(file.c_str(), 18, 13);
    const int32_t version = 1;
    out.write_int32(&version);
  }
  quern::io::IFStream in(file.c_str(), 1, 13);
  try {
    other->read_ingame_data(in);
    ADD_FAILURE() << "a newer block was read";
  } catch (const quern::io::IOVersionException& e) {
    EXPECT_STREQ(e.what(),
                 "Attempt to load a newer version (1) of io-block ws_ingame_data. The maximum supported loadable "
                 "version: 0");
  }
}

}  // namespace
