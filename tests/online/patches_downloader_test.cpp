// The patch downloader against scripted loopback servers: the list request and its filter, the
// list failures (checked by the available count and the delayed actions file), the draw among
// several servers, the size limits, the installation id file, and downloads with their
// installation, replacement and failures.
#include "online/patches_downloader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "online/delayed_patch_actions.h"
#include "online/patch_info.h"
#include "online/web_statistics.h"
#include "platform/crt.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/version_block.h"
#include "support/disk_trace.h"
#include "support/loopback_http.h"
#include "support/scratch_folder.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
namespace patches = quern::loom::patches;
using Server = test_support::LoopbackHttpServer;

// The name goes into the user agent, where the tests look for ";FernHollow;". The fixture keeps
// one instance for the length of a test.
class ProductApp : public Loom::LoomAppBase {
 public:
  ProductApp() { mProductName = "FernHollow"; }
};

// Content-Length is taken from the body, so the client knows where the answer ends. Answers that
// misstate the length or leave it out are spelled out in the tests themselves.
std::string reply(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}
std::vector<Server::Piece> ok(const std::string& body) { return {{reply("200 OK", body)}}; }

// A file that can't be opened reads as "", which delayed() relies on: an expected "" there means
// that no actions were written.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Four bytes, lowest first: 38 becomes 26 00 00 00 in hex. The string is built with its length, so
// zero bytes stay in it.
std::string u32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// A text is its byte count and then its bytes, without a terminator: "p2.pak" takes 4 + 6 bytes,
// the empty text four zero bytes.
std::string text(const std::string& s) { return u32(static_cast<uint32_t>(s.size())) + s; }
const std::string kMagic = std::string("quern::io::Stream") + u32(2);

// The delayed actions file: the count, then per record version, name, new name and kind.
struct Action {
  std::string name, new_name;
  // As the tests use it, 0 removes the file called name and leaves new_name empty, while 1 moves
  // name to new_name.
  uint32_t kind;
};
std::string actions_file(const std::vector<Action>& actions) {
  std::string bytes = kMagic + u32(static_cast<uint32_t>(actions.size()));
  for (const Action& a : actions) bytes += u32(0) + text(a.name) + text(a.new_name) + u32(a.kind);
  return bytes;
}

// The statistics values queued since the mark.
class QueueMark {
 public:
  QueueMark() : seen_(WebStatistics::instance().queued().size()) {}
  std::vector<std::string> values() const {
    const auto queued = WebStatistics::instance().queued();
    std::vector<std::string> out;
    // The rest after the first "value=" is kept whole, so a value can carry more, as in
    // "patch_p2&action=replaced".
    for (size_t i = seen_; i < queued.size(); ++i) out.push_back(queued[i].substr(queued[i].find("value=") + 6));
    return out;
  }

 private:
  size_t seen_;
};

class PatchesDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    // A proxy named in the environment of the run could otherwise be handed the requests meant for
    // the loopback servers.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(name);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    fs::create_directories(scratch_.path() + "/game");
    ::setenv("XDG_DATA_HOME", (scratch_.path() + "/userdata").c_str(), 1);
    quern::loom::reset_paths(scratch_.path() + "/game/");
    quern::loom::set_path_postfix("Quern/FernHollow/Test");
    // Worked out after the data folder and the postfix are set, since both are part of it:
    // userdata/Quern/FernHollow/Test/patches/ under the scratch folder.
    folder_ = quern::loom::user_path("patches/");
    patches::installed_patches().clear();
  }
  void TearDown() override {
    // The limits, the installed list and the paths belong to the process, so a test that changed
    // them would otherwise pass its values on to the next one.
    patches::set_transfer_limits(patches::TransferLimits());
    patches::installed_patches().clear();
    quern::loom::reset_paths("");
    ::unsetenv("XDG_DATA_HOME");
  }

  static std::string url(const Server& server, const std::string& path) { return "http://" + server.url(path); }
  static bool wait_finished(const patches::PatchesDownloader& d) {
    return test_support::eventually([&] { return d.is_finished(); });
  }
  // The constructor returns before the list has been fetched, so the count and the patches are
  // looked at after this wait. EXPECT is used because gtest's ASSERT needs a function that returns
  // void.
  std::unique_ptr<patches::PatchesDownloader> finished_downloader(const std::string& servers) {
    auto d = std::make_unique<patches::PatchesDownloader>(servers, "PUB", "ne", "en");
    EXPECT_TRUE(wait_finished(*d));
    return d;
  }
  // A downloader whose list, served from a scripted server, holds the one patch.
  std::unique_ptr<patches::PatchesDownloader> one_patch(const std::string& id, const std::string& file_url,
                                                        const std::string& md5) {
    Server list(ok("<root><patches><patch id=\"" + id + "\" languages=\"en\" url=\"" + file_url + "\" md5=\"" +
                   md5 + "\"/></patches></root>"));
    // The list server lives until this function returns, which is long enough because the list is
    // finished by then. A server for the file itself has to be kept by the caller until download()
    // is through.
    auto d = finished_downloader(url(list, "/list.xml"));
    EXPECT_EQ(d->patch_count(), 1u);
    return d;
  }
  std::string digest_of(const std::string& bytes) {
    // This file lies outside the patches folder, so it doesn't upset the checks that the folder is
    // empty.
    const std::string path = scratch_.path() + "/digest.bin";
    write_file(path, bytes);
    return patches::file_digest_text(path);
  }
  std::string guid_path() const { return quern::loom::user_path("guid_path/") + "guid.bin"; }
  std::string delayed() const { return read_file(patches::delayed_actions_path()); }
  bool exists(const std::string& name) const { return fs::exists(folder_ + name); }

  test_support::ScratchFolder scratch_{"fh-patches"};
  ProductApp app_;
  std::string folder_;
};

TEST_F(PatchesDownloaderTest, TheListRequestCarriesTheUserAgentAndTheListIsFiltered) {
  // The game is 1.029 and the language en. The first p1 passes with 1.028, despite the blank and
  // the closing semicolon in its languages. p3 is dropped because its game_version equals the
  // game's, p4 because "EN" isn't "en", p5 because it lacks en. The entry without id and version
  // passes, and so does the second p1: element names don't matter and repeated ids aren't merged.
  // That leaves three.
  Server list(ok(
      "<root><patches>\n"
      " <patch id=\"p1\" languages=\"en; ru;\" game_version=\"1.028\" patch_size=\"2048\" url=\"U1\" md5=\"m1\"/>\n"
      " <patch id=\"p3\" languages=\"en\" game_version=\"1.029\"/>\n"
      " <item id=\"p4\" languages=\"EN\"/>\n"
      " <patch id=\"p5\" languages=\"ru\"/>\n"
      " <patch languages=\"ru;en\" url=\"U6\"/>\n"
      " <item id=\"p1\" languages=\"en\" game_version=\"1.0\" md5=\"m2\"/>\n"
      "</patches></root>"));
  auto d = finished_downloader(url(list, "/list.xml"));

  const std::string id = d->installation_id();
  ASSERT_EQ(id.size(), 38u);
  EXPECT_EQ(id.front(), '{');
  EXPECT_EQ(read_file(guid_path()), kMagic + u32(0) + text(id));
  const std::string request = list.request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /list.xml HTTP/1.1");
  // The id comes first, and the constructor's arguments have their own places after it: "PUB"
  // behind the product name, "ne" and "en" at the end.
  EXPECT_NE(request.find("\r\nUser-Agent: " + id + ";FernHollow;PUB;1.029;1110;" + quern::loom::revision() +
                         ";ne;en\r\n"),
            std::string::npos)
      << request;

  ASSERT_EQ(d->patch_count(), 3u);
  EXPECT_EQ(d->patch(0).id, "p1");
  EXPECT_EQ(d->patch(0).patch_size, 2048u);
  EXPECT_EQ(d->patch(0).url, "U1");
  EXPECT_EQ(d->patch(0).md5, "m1");
  EXPECT_EQ(d->patch(1).id, "");
  EXPECT_EQ(d->patch(1).url, "U6");
  EXPECT_EQ(d->patch(2).id, "p1");
  EXPECT_EQ(d->patch(2).md5, "m2");
  // Written out instead of using EXPECT_THROW because the message is checked too, and that macro
  // doesn't hand the exception over.
  try {
    d->patch(3);
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
  }
  // The next downloader keeps the id; an empty server text asks nobody and still finishes.
  EXPECT_EQ(finished_downloader("")->installation_id(), id);
  EXPECT_EQ(finished_downloader(" ; ")->patch_count(), 0u);
}

TEST_F(PatchesDownloaderTest, ListRequestsAreSpreadOverTheServersWithoutTouchingTheGamesGenerator) {
  Server first{Server::Service{}};
  Server second{Server::Service{}};
  const std::string servers = url(first, "/list.xml") + ";" + url(second, "/list.xml");
  // With a fixed seed the draws repeat, so the check that both servers get a share can't pass in
  // one run and fail by chance in another.
  patches::set_server_draw_seed(20240);
  for (int run = 0; run < 8; ++run) finished_downloader(servers);
  const size_t to_first = first.requests().size();
  const size_t to_second = second.requests().size();
  EXPECT_EQ(to_first + to_second, 8u);
  EXPECT_GT(to_first, 0u);
  EXPECT_GT(to_second, 0u);

  // Seeds the game's generator, notes its first number, seeds it again and draws a server in
  // between. Had the draw used that generator, rand() would give the second number afterwards.
  platform::crt::srand(3);
  const int expected = platform::crt::rand();
  platform::crt::srand(3);
  patches::draw_server_index(2);
  EXPECT_EQ(platform::crt::rand(), expected);
}

TEST_F(PatchesDownloaderTest, AListBeyondItsLimitIsCutOffAndLogged) {
  patches::TransferLimits limits;
  limits.list_bytes = 1000;
  patches::set_transfer_limits(limits);
  // No length and the connection held open: only the limit ends the transfer.
  const std::string list = "<root><patches>" + std::string(5000, ' ') + "</patches></root>";
  // The body is 15 + 5000 + 17 = 5032 bytes against a limit of 1000, and the last argument keeps
  // the connection open.
  Server endless({{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + list}}, true);
  std::unique_ptr<patches::PatchesDownloader> d;
  // Fetching starts with the constructor, so the downloader has to be made inside the captured
  // stretch; d is declared outside so that it can be checked afterwards.
  const std::string log = quern_test::main_log_text_of([&] { d = finished_downloader(url(endless, "/list.xml")); });
  EXPECT_EQ(d->patch_count(), 0u);
  EXPECT_NE(log.find("Patches: the patch list is too large: more than 1000 bytes from " + url(endless, "/list.xml")),
            std::string::npos)
      << log;
}

TEST_F(PatchesDownloaderTest, ADownloadBeyondItsLimitIsCutOffLoggedAndLeavesNothing) {
  const std::string bytes(3000, 'a');
  struct Row {
    const char* name;
    // The first head gives no length, so the excess can be noticed only as the bytes arrive; the
    // second declares 3000, which is over the limit from the start.
    std::string head;
    bool hold;
  } rows[] = {
      {"sent without end", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", true},
      {"declared too long", "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    patches::set_transfer_limits(patches::TransferLimits());
    Server file({{row.head + bytes}}, row.hold);
    auto d = one_patch("p1", url(file, "/p1.pak"), digest_of(bytes));
    patches::TransferLimits limits;
    limits.download_bytes = 1000;
    patches::set_transfer_limits(limits);
    const std::string log = quern_test::main_log_text_of([&] { d->download(0, nullptr); });
    EXPECT_NE(log.find("Patches: the patch is too large: p1: more than 1000 bytes from " + url(file, "/p1.pak")),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::is_empty(folder_));
    EXPECT_TRUE(patches::installed_patches().empty());
    file.stop();
  }
}

// The id a recording made is the one its replay on a fresh installation uses and keeps, so the
// replay leaves the same files.
TEST_F(PatchesDownloaderTest, ADemoReplaysTheInstallationIdOfItsRecording) {
  app_.mRecording = true;
  const std::string recorded = finished_downloader("")->installation_id();
  ASSERT_EQ(recorded.size(), 38u);
  // With the id file gone, the replay can't get the id from there: it has to come from the
  // recording.
  fs::remove(guid_path());
  app_.mRecording = false;
  app_.mPlaying = true;
  EXPECT_EQ(finished_downloader("")->installation_id(), recorded);
  EXPECT_EQ(read_file(guid_path()), kMagic + u32(0) + text(recorded));
  app_.mPlaying = false;
}

TEST_F(PatchesDownloaderTest, OnlyASuccessfulListRemovesPatchesItNoLongerOffers) {
  const std::string xhtml =
      "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>Error</body></html>";
  const std::string removal = actions_file({{"old.pak", "", 0}, {"new.pak", "", 0}});
  // An unreachable server, broken XML and the 404 and 500 answers say nothing about what is
  // offered, so nothing is scheduled. The XHTML page under status 200 is well-formed XML without
  // patches and counts as an empty list, which removes both archives. The 500 row sends that same
  // page, so there the status alone makes the difference.
  struct Row {
    const char* name;
    std::vector<Server::Piece> answer;  // empty: nobody listens
    unsigned count;
    std::string delayed;
  } rows[] = {
      {"peer down", {}, 0, ""},
      {"malformed", ok("<root><patches><patch id=\"x\" languages=\"en\""), 0, ""},
      {"html 404", {{reply("404 Not Found", "<html><body>Not found</body></html>")}}, 0, ""},
      {"xhtml 500", {{reply("500 Internal Server Error", xhtml)}}, 0, ""},
      {"xhtml 200", ok(xhtml), 0, removal},
      {"empty list", ok("<root><patches/></root>"), 0, removal},
      {"still offered", ok("<root><patches><p id=\"old\" languages=\"en\"/><p id=\"new\" languages=\"en\"/>"
                           "</patches></root>"),
       2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(patches::delayed_actions_path());
    // "old" is removed under its own file name and "new" under its id plus ".pak". "shipped" has
    // no digest and is left alone, though no list here offers it either.
    patches::installed_patches() = {{"old", L"", L"", 0, "", "0123456789abcdef", "old.pak"},
                                    {"shipped", L"", L"", 0, "", "", ""},
                                    // Added by an earlier download: no file name of its own.
                                    {"new", L"", L"", 0, "", "fedcba9876543210", ""}};
    std::unique_ptr<Server> server;
    std::string address = "http://127.0.0.1:" + std::to_string(Server::closed_port()) + "/list.xml";
    // Without an answer the address stays that of a closed port. The pointer is declared outside
    // this block so that the server lives through the request.
    if (!row.answer.empty()) {
      server = std::make_unique<Server>(row.answer);
      address = url(*server, "/list.xml");
    }
    EXPECT_EQ(finished_downloader(address)->patch_count(), row.count);
    EXPECT_EQ(delayed(), row.delayed);
  }
}

TEST_F(PatchesDownloaderTest, OtherSchemesThanHttpAreNeverAsked) {
  write_file(scratch_.path() + "/list.xml", "<root><patches/></root>");
  patches::installed_patches() = {{"old", L"", L"", 0, "", "0123456789abcdef", "old.pak"}};
  EXPECT_EQ(finished_downloader("file://" + scratch_.path() + "/list.xml")->patch_count(), 0u);
  EXPECT_FALSE(fs::exists(patches::delayed_actions_path()));
}

TEST_F(PatchesDownloaderTest, AnEmptyIdIsKeptAndABrokenIdFileIsReplaced) {
  // A readable file with an id of length zero counts as valid and isn't replaced.
  write_file(guid_path(), kMagic + u32(0) + text(""));
  auto kept = finished_downloader("");
  EXPECT_EQ(kept->installation_id(), "");
  EXPECT_EQ(kept->user_agent().substr(0, 12), ";FernHollow;");

  // The first file promises 38 characters and ends after 10; the second has no bytes at all. Both
  // get a new id, written back in full.
  for (const std::string& broken : {kMagic + u32(0) + u32(38) + "{000000000", std::string()}) {
    write_file(guid_path(), broken);
    const std::string id = finished_downloader("")->installation_id();
    EXPECT_EQ(id.size(), 38u);
    EXPECT_EQ(read_file(guid_path()), kMagic + u32(0) + text(id));
  }
}

// The first run's id is on the disk whole, in a folder that is on the disk too: a power cut never
// leaves an empty id for the next run to replace with another.
TEST_F(PatchesDownloaderTest, TheIdIsWrittenWholeAndOnTheDisk) {
  const std::string folder = fs::path(guid_path()).parent_path().string();
  // The folder goes before the trace starts, so that its creation by the downloader is among the
  // recorded calls.
  fs::remove_all(folder);
  test_support::DiskTrace trace;
  const std::string id = finished_downloader("")->installation_id();
  ASSERT_EQ(id.size(), 38u);
  EXPECT_EQ(read_file(guid_path()), kMagic + u32(0) + text(id));
  // The product folder's calls (the test's own log may be moved aside meanwhile).
  const std::string product = test_support::canonical_path(fs::path(folder).parent_path().string());
  std::vector<test_support::DiskCall> calls;
  for (const test_support::DiskCall& call : trace.calls())
    if (call.path.rfind(product, 0) == 0) calls.push_back(call);
  // One rename onto the final name: the id is written under another name first, so guid.bin is
  // either absent or whole.
  EXPECT_EQ(test_support::renames_onto(calls, "/guid_path/guid.bin"), 1);
  bool made = false;
  for (const test_support::DiskCall& call : calls)
    made = made || (call.kind == test_support::DiskCall::make && call.path == test_support::canonical_path(folder));
  EXPECT_TRUE(made);
  EXPECT_EQ(test_support::undurable_renames(calls), std::vector<std::string>{});
  EXPECT_EQ(test_support::unflushed_folders(calls), std::vector<std::string>{});
}

TEST_F(PatchesDownloaderTest, ANewPatchIsInstalledAsAnArchiveAndReported) {
  const std::string bytes(3000, 'a');
  // No length: the total stays unknown and the fraction is handed on all the same.
  Server file({{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + bytes}});
  // The process's one statistics client posts an installed id only once: each run of the test
  // installs an id of its own, which no other test installs.
  static int runs = 0;
  const std::string id = "fresh" + std::to_string(++runs);
  auto d = one_patch(id, url(file, "/files/p1.pak"), digest_of(bytes));
  const QueueMark mark;
  bool unknown_total = false;
  d->download(0, [&](float fraction) {
    // Without a known total the fraction isn't a finite number, and a callback that shows progress
    // has to cope with that. Returning false lets the download go on.
    unknown_total = unknown_total || !std::isfinite(fraction);
    return false;
  });
  EXPECT_TRUE(unknown_total);
  EXPECT_EQ(read_file(folder_ + id + ".pak"), bytes);
  EXPECT_FALSE(exists(id + ".tmp"));
  ASSERT_EQ(patches::installed_patches().size(), 1u);
  EXPECT_EQ(patches::installed_patches()[0].md5, digest_of(bytes));
  // The record carries no file name; a later replacement goes by the id plus ".pak" instead, as
  // the second offer of p9 below shows.
  EXPECT_EQ(patches::installed_patches()[0].file_name, "");
  EXPECT_EQ(mark.values(), (std::vector<std::string>{"patch_" + id, "patch_" + id + "&action=installed"}));
  EXPECT_FALSE(fs::exists(patches::delayed_actions_path()));
}

TEST_F(PatchesDownloaderTest, AFailedDownloadLeavesNothingBehind) {
  const std::string bytes(2000, 'b');
  const std::string digest = digest_of(bytes);
  std::string upper = digest;
  // std::toupper is undefined for negative values other than EOF, and a plain char can be
  // negative, hence the cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Some rows are right in one respect and still fail. The digest is compared as text and whole,
  // so capitals or 16 added zeros are refused although the bytes are correct; an empty body is
  // refused although its digest matches. Fields left out of a row take the defaults given here.
  struct Row {
    const char* name;
    std::vector<Server::Piece> answer;
    std::string md5;
    bool stop = false;
    std::string id = "pf";
    bool close_fails = false;  // the file system fails the close of the written download
  } rows[] = {
      {"truncated", {{"HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + bytes.substr(0, 1000)}}, digest},
      {"wrong bytes", ok(std::string(2000, 'c')), digest},
      {"upper-case digest", ok(bytes), upper},
      {"32-digit digest", ok(bytes), digest + "0000000000000000"},
      {"404", {{reply("404 Not Found", "<html><body>Not found</body></html>")}}, digest},
      {"empty 200", ok(""), digest_of("")},
      {"stopped", ok(bytes), digest, true},
      {"peer down", {}, digest},
      {"escaping id", ok(bytes), digest, false, "../pf"},
      {"failed close", ok(bytes), digest, false, "pf", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<Server> server;
    std::string address = "http://127.0.0.1:" + std::to_string(Server::closed_port()) + "/f.pak";
    if (!row.answer.empty()) {
      server = std::make_unique<Server>(row.answer);
      address = url(*server, "/f.pak");
    }
    auto d = one_patch(row.id, address, row.md5);
    test_support::DiskTrace trace;
    // The bytes arrive whole in this row and the failure comes at the close, where a late write
    // error can show, so the file must not be installed.
    if (row.close_fails) trace.fail_closes_of("/" + row.id + ".tmp");
    const QueueMark mark;
    int calls = 0;
    d->download(0, [&](float) {
      ++calls;
      return row.stop;
    });
    // Returning true stops the transfer at that very call, so there is no second one.
    if (row.stop) {
      EXPECT_EQ(calls, 1);
    }
    // The streamed part is evaluated only when the check fails, and then the folder has an entry
    // to name; with an empty folder the iterator would have nothing to point at.
    EXPECT_TRUE(fs::is_empty(folder_)) << fs::directory_iterator(folder_)->path();
    EXPECT_FALSE(fs::exists(folder_ + "../pf.tmp"));
    EXPECT_TRUE(patches::installed_patches().empty());
    EXPECT_TRUE(mark.values().empty());
  }
}

// Ids holding escapes no name makes (as UTF-8 in the list: U+0098 and four digits). Each names a
// file of the patches folder by its bytes as they are, or is refused: a failed download deletes,
// and a good one writes, nothing beside the folder.
TEST_F(PatchesDownloaderTest, AnEscapeInAnIdNeitherDeletesNorWritesBesideThePatchesFolder) {
  const std::string beside = folder_ + "../";
  // These are the files the ids would reach if their escapes were turned into characters:
  // "../escaped" plus ".tmp" or ".pak". outside.txt is the name that would be left if an id were
  // cut at its NUL.
  write_file(beside + "escaped.tmp", "keep");
  write_file(beside + "escaped.pak", "keep");
  write_file(folder_ + "outside.txt", "keep");
  const std::string bytes = "offered archive";
  // The literals are split after \x98 because a hex escape takes in all the hex digits that follow
  // it, so the four digits would otherwise become part of that character.
  struct Row {
    const char* what;
    std::string id;  // as the list has it, and the name the kernel gets
    bool refused;
  } rows[] = {
      {"dots and a slash", "\xC2\x98" "002E\xC2\x98" "002E\xC2\x98" "002Fescaped", false},
      {"NUL", "outside.txt\xC2\x98" "0000", false},
      {"lower-case digits", "\xC2\x98" "002e\xC2\x98" "002e\xC2\x98" "002fescaped", false},
      {"a letter with a byte of its own", "\xC2\x98" "0041", false},
      // What the kernel would get holds what the id may not.
      {"a control character", "a\xC2\x98" "0001", true},
      {"a backslash", "\xC2\x98" "002E\xC2\x98" "002E\xC2\x98" "005Cescaped", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The failing round tries the deletion of the temporary file, the good one the writing of the
    // archive, both with the same id.
    for (const bool good : {false, true}) {
      Server file(ok(good ? bytes : std::string("not the archive")));
      auto d = one_patch(row.id, url(file, "/f.pak"), digest_of(bytes));
      d->download(0, nullptr);
      const bool installed = good && !row.refused;
      EXPECT_EQ(patches::installed_patches().size(), installed ? 1u : 0u);
      patches::installed_patches().clear();
      if (installed) {
        EXPECT_EQ(read_file(folder_ + row.id + ".pak"), bytes);
        fs::remove(folder_ + row.id + ".pak");
      }
      std::set<std::string> left;
      for (const fs::directory_entry& e : fs::directory_iterator(folder_)) left.insert(e.path().filename().string());
      EXPECT_EQ(left, std::set<std::string>{"outside.txt"});
      EXPECT_EQ(read_file(folder_ + "outside.txt"), "keep");
      EXPECT_EQ(read_file(beside + "escaped.tmp"), "keep");
      EXPECT_EQ(read_file(beside + "escaped.pak"), "keep");
    }
  }
}

// The download is written through the file layer, which finds a folder named beyond ASCII.
TEST_F(PatchesDownloaderTest, APatchInstallsForADataFolderNamedBeyondAscii) {
  const std::string bytes = "archive for a named home";
  for (const std::string home : {"jos\xC3\xA9", "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5"}) {
    SCOPED_TRACE(home);
    const std::string data = scratch_.path() + "/" + home + "/userdata";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The environment has changed since SetUp, so the paths are set up again. folder_ still names
    // the old place, hence the full path spelled out below.
    quern::loom::reset_paths(scratch_.path() + "/game/");
    quern::loom::set_path_postfix("Quern/FernHollow/Test");
    patches::installed_patches().clear();
    Server file(ok(bytes));
    auto d = one_patch("named", url(file, "/named.pak"), digest_of(bytes));
    d->download(0, nullptr);
    const std::string patches_folder = data + "/Quern/FernHollow/Test/patches/";
    EXPECT_EQ(read_file(patches_folder + "named.pak"), bytes);
    EXPECT_FALSE(fs::exists(patches_folder + "named.tmp"));
    EXPECT_EQ(patches::installed_patches().size(), 1u);
    for (const patches::PatchInfo& installed : patches::installed_patches()) EXPECT_EQ(installed.id, "named");
  }
}

TEST_F(PatchesDownloaderTest, ANewBuildReplacesTheArchiveAtTheNextStart) {
  const std::string bytes = "new build of p2";
  write_file(folder_ + "p2.pak", "old build");
  patches::installed_patches() = {{"p2", L"", L"", 0, "", "0123456789abcdef", "p2.pak"}};
  Server file(ok(bytes));
  auto d = one_patch("p2", url(file, "/files/p2.pak"), digest_of(bytes));
  const QueueMark mark;
  d->download(0, nullptr);
  // Until the next start the new bytes wait beside the old archive, which stays untouched.
  EXPECT_EQ(read_file(folder_ + "p2.tmp"), bytes);
  EXPECT_EQ(read_file(folder_ + "p2.pak"), "old build");
  // The order matters: the old archive goes first, then the ".tmp" file takes its name. The other
  // way round, the removal would delete the new build.
  EXPECT_EQ(delayed(), actions_file({{"p2.pak", "", 0}, {"p2.tmp", "p2.pak", 1}}));
  EXPECT_EQ(patches::installed_patches().size(), 1u);
  EXPECT_EQ(mark.values(), (std::vector<std::string>{"patch_p2&action=replaced"}));

  patches::apply_delayed_actions();
  EXPECT_EQ(read_file(folder_ + "p2.pak"), bytes);
  EXPECT_FALSE(exists("p2.tmp"));
}

TEST_F(PatchesDownloaderTest, ANewPatchWhoseArchiveNameIsTakenIsSwappedAtTheNextStart) {
  const std::string bytes = "p7 as offered";
  // No record names this file, so the id counts as new and it is the taken name that leads to the
  // swap.
  write_file(folder_ + "p7.pak", "never recorded");
  Server file(ok(bytes));
  auto d = one_patch("p7", url(file, "/files/p7.pak"), digest_of(bytes));
  const QueueMark mark;
  d->download(0, nullptr);
  EXPECT_EQ(read_file(folder_ + "p7.tmp"), bytes);
  EXPECT_EQ(delayed(), actions_file({{"p7.pak", "", 0}, {"p7.tmp", "p7.pak", 1}}));
  EXPECT_TRUE(patches::installed_patches().empty());
  EXPECT_EQ(mark.values(), (std::vector<std::string>{"patch_p7&action=replaced"}));
}

TEST_F(PatchesDownloaderTest, ASecondOfferOfAJustInstalledPatchReplacesItsArchiveByName) {
  const std::string first = "first offer", second = "second offer";
  Server file_1(ok(first));
  Server file_2(ok(second));
  Server list(ok("<root><patches><patch id=\"p9\" languages=\"en\" url=\"" + url(file_1, "/1.pak") + "\" md5=\"" +
                 digest_of(first) + "\"/><patch id=\"p9\" languages=\"en\" url=\"" + url(file_2, "/2.pak") +
                 "\" md5=\"" + digest_of(second) + "\"/></patches></root>"));
  auto d = finished_downloader(url(list, "/list.xml"));
  ASSERT_EQ(d->patch_count(), 2u);
  d->download(0, nullptr);
  // By now the first download's record holds the id p9 and the first digest, so this offer differs
  // from it and counts as a new build.
  d->download(1, nullptr);
  // The record the first download added has no file name: its archive is "<id>.pak".
  EXPECT_EQ(delayed(), actions_file({{"p9.pak", "", 0}, {"p9.tmp", "p9.pak", 1}}));
  patches::apply_delayed_actions();
  EXPECT_EQ(read_file(folder_ + "p9.pak"), second);
}

TEST_F(PatchesDownloaderTest, AStalledListDoesNotHoldUpTheDestructor) {
  Server stalled({}, true);
  auto d = std::make_unique<patches::PatchesDownloader>(url(stalled, "/list.xml"), "PUB", "ne", "en");
  // Seeing the request first makes sure that the transfer is under way, so the destructor below
  // meets a running one.
  EXPECT_NE(stalled.request().find("GET /list.xml"), std::string::npos);  // the peer sits on it
  EXPECT_FALSE(d->is_finished());
  d.reset();
  // Gone while the peer still holds the list's transfer: the destructor did not wait it out.
  EXPECT_FALSE(stalled.closed());
}

TEST(PatchesDownloaderHelpers, TheOfferedPatchIsInstalledBySameIdAndEmptyOrEqualDigest) {
  // "a" has an empty digest and matches an offer whatever its digest; "b" has to match in the
  // digest as well. Ids compare with letter case, so "B" is unknown.
  patches::installed_patches() = {{"a", L"", L"", 0, "", "", ""}, {"b", L"", L"", 0, "", "1111", "b.pak"}};
  struct Row {
    const char* id;
    const char* md5;
    bool installed;
  } rows[] = {{"a", "9999", true}, {"b", "1111", true}, {"b", "2222", false}, {"B", "1111", false}, {"c", "", false}};
  for (const Row& row : rows) {
    patches::PatchInfo offered;
    offered.id = row.id;
    offered.md5 = row.md5;
    EXPECT_EQ(patches::is_patch_installed(offered), row.installed) << row.id << " " << row.md5;
  }
  patches::installed_patches().clear();
  // Besides separators, a colon and a tab, ".." is refused even inside a name, as in "x..y", while
  // single dots pass. The empty id passes too.
  for (const char* id : {"../x", "a/b", "a\\b", "c:x", "a\tb", "..", "x..y"}) EXPECT_FALSE(patches::is_safe_patch_id(id)) << id;
  for (const char* id : {"", "p1", "p.1", "patch-2_b"}) EXPECT_TRUE(patches::is_safe_patch_id(id)) << id;
}

}  // namespace
