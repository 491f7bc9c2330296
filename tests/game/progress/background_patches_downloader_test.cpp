// The background patch check over a game session on the real game application, with the
// session's working downloader fetching from scripted loopback servers: what it downloads, the
// one message it hands to the main thread, and how it stops.
#include "game/screens/background_patches_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/progress/game_session.h"
#include "game/screens/paths.h"
#include "game/screens/screen_system_access.h"
#include "game/support/game_harness.h"
#include "game/support/screen_harness.h"
#include "online/patch_info.h"
#include "online/patches_downloader.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_managers.h"
#include "support/loopback_http.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace patches = quern::loom::patches;
using Server = test_support::LoopbackHttpServer;

// Content-Length is taken from the body's size, so any bytes can be served, and a short or binary
// archive still arrives with a matching length.
std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Stands in for the message popup and keeps only the property path it was made for, so messages()
// can pick it out of the requested screens by its type.
class NoteScreen : public quern::screens::Screen {
 public:
  explicit NoteScreen(std::string path) : path(std::move(path)) {}
  std::string path;
};

// Each test sets up its servers, calls serve_list() and then starts the check, which reads the
// list address through the session. The switch, the installed patches, the message maker and the
// running check are shared by the whole process, so SetUp and TearDown both put them into a known
// state.
class BackgroundPatchesTest : public game_test::ScreenHarness {
 protected:
  void SetUp() override {
    game_test::ScreenHarness::SetUp();
    // A proxy named in the environment could otherwise take the requests meant for the loopback
    // servers.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    fh::set_screen_system(&recording_);
    fh::set_publisher_folder("BackgroundPatchesTest");
    // The language file is written before the remembered id is reset, so that the next reading
    // gives "en", the language entry() puts on every patch.
    std::ofstream(std::string(fh::xml_folder()) + "/language_id.xml") << "<language lang=\"en\"/>";
    fh::GameSession::reset_language_id();
    // clean() joins its names to this folder, so it has to be set first: with an empty folder_ the
    // names would be relative to the current folder.
    folder_ = quern::loom::user_path("patches/");
    clean();
    patches::installed_patches().clear();
    set_switch(true);
    // The lambda holds the fixture's pointer, so TearDown must remove it before the fixture is
    // gone.
    fh::patches_message_maker().install([this](quern::loom::App& app, const std::string& path) {
      EXPECT_EQ(&app, static_cast<quern::loom::App*>(&this->app()));
      return boost::shared_ptr<quern::screens::Screen>(new NoteScreen(path));
    });
    session_ = std::make_unique<fh::GameSession>(&app());
  }
  void TearDown() override {
    // The check works through the session, so it is ended while the session still exists. The
    // session in turn was built over app(), so the harness is torn down last.
    fh::stop_background_patches();
    session_.reset();
    // The holder's property manager goes with the application.
    url_holder_.reset();
    fh::patches_message_maker().remove();
    patches::set_patches_downloader_maker(nullptr);
    patches::installed_patches().clear();
    clean();
    fh::GameSession::reset_language_id();
    fh::set_screen_system(nullptr);
    game_test::ScreenHarness::TearDown();
  }

  // Only the files these tests make: the user folder is the harness's.
  void clean() const {
    // Removing a file that is absent is not an error, so this can run both before and after a
    // test. A new patch id used by a test needs its files added here.
    for (const char* name : {"a.tmp", "a.pak", "b.tmp", "b.pak", "want.tmp", "want.pak", "slow.tmp", "slow.pak",
                             "delayed_actions.bin"})
      fs::remove(folder_ + name);
  }
  static void set_switch(bool on) {
    quern::loom::app_config().set_bool("game/@use_auto_patches_updates", on);
    quern::loom::app_config().apply_defaults();
  }
  // The session's patch address, as the common data would give it.
  void serve_list(const Server& list) {
    // The holder is kept in a member so that it lasts through the test, until TearDown lets it go
    // ahead of the application.
    url_holder_ = std::make_unique<quern::loom::LoomPropertyHolder>("root/common/url_for_patches",
                                                                    quern::loom::kCommonPropertyManagerId);
    url_holder_->find_or_add_property("url", "", nullptr)->set_value("http://" + list.url("/list.xml"));
  }
  // The values go into the XML unescaped, so they must not contain quotes, ampersands or angle
  // brackets.
  static std::string entry(const std::string& id, const std::string& url, const std::string& md5) {
    return "<patch id=\"" + id + "\" languages=\"en\" url=\"" + url + "\" md5=\"" + md5 + "\"/>";
  }
  // The digest comes from the same patches code that works on files, so the bytes go through a
  // scratch file. The unnamed stream closes at the end of its statement, which flushes the file
  // before it is read.
  std::string digest_of(const std::string& bytes) {
    const std::string path = std::string(fh::xml_folder()) + "/digest.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return patches::file_digest_text(path);
  }
  // Needs a started check: the pointer is used without a test, and it is null when the switch is
  // off or after a stop.
  static bool wait_done() {
    return test_support::eventually([] { return fh::background_patches()->is_done(); });
  }
  // Paths come out in the order the screens were requested; a screen of another type is left out.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& screen : recording_.requested) {
      if (auto note = boost::dynamic_pointer_cast<NoteScreen>(screen)) out.push_back(note->path);
    }
    return out;
  }

  game_test::RecordingScreenSystem recording_;
  std::unique_ptr<fh::GameSession> session_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> url_holder_;
  // Ends with a slash, as file names are appended to it directly.
  std::string folder_;
};

TEST_F(BackgroundPatchesTest, WithTheSwitchOffNothingStarts) {
  set_switch(false);
  fh::start_background_patches(*session_);
  EXPECT_EQ(fh::background_patches(), nullptr);
}

TEST_F(BackgroundPatchesTest, WhenEverythingIsInstalledNothingIsFetchedOrShown) {
  // Both archives are served and would verify: only the comparison keeps them from being fetched.
  const std::string bytes = "archive";
  const std::string digest = digest_of(bytes);
  // "a" is recorded with the listed digest, while "b" has neither digest nor file name. Both must
  // count as installed, so an empty digest does not cause a new download.
  patches::installed_patches() = {{"a", L"", L"", 0, "", digest, "a.pak"}, {"b", L"", L"", 0, "", "", ""}};
  Server file_a({{ok(bytes)}});
  Server file_b({{ok(bytes)}});
  Server list({{ok("<root><patches>" + entry("a", "http://" + file_a.url("/a.pak"), digest) +
                   entry("b", "http://" + file_b.url("/b.pak"), digest) + "</patches></root>")}});
  serve_list(list);
  fh::start_background_patches(*session_);
  fh::BackgroundPatchesDownloader* running = fh::background_patches();
  ASSERT_NE(running, nullptr);
  fh::start_background_patches(*session_);
  EXPECT_EQ(fh::background_patches(), running) << "a second start does nothing";
  ASSERT_TRUE(wait_done());
  // A message would appear only once the main thread steps, so checking without these steps would
  // prove nothing.
  step(2);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(patches::installed_patches().size(), 2u);
  EXPECT_FALSE(fs::exists(folder_ + "a.tmp"));
  EXPECT_FALSE(fs::exists(folder_ + "b.pak"));
}

TEST_F(BackgroundPatchesTest, AMissingPatchIsDownloadedAndOneMessageComesOnTheMainThread) {
  const std::string bytes(4000, 'm');
  // The list gives "have" the same digest as here and an address on port 1, where this test serves
  // nothing; only "want" should be fetched.
  patches::installed_patches() = {{"have", L"", L"", 0, "", "0123456789abcdef", "have.pak"}};
  Server file({{ok(bytes)}});
  Server list({{ok("<root><patches>" + entry("have", "http://127.0.0.1:1/have.pak", "0123456789abcdef") +
                   entry("want", "http://" + file.url("/want.pak"), digest_of(bytes)) + "</patches></root>")}});
  serve_list(list);
  fh::start_background_patches(*session_);
  ASSERT_TRUE(wait_done());
  EXPECT_TRUE(messages().empty()) << "the worker queues nothing itself";
  step(3);
  EXPECT_EQ(messages(), (std::vector<std::string>{"root/@patches_download_successful"}));
  ASSERT_EQ(recording_.pushes.size(), 1u);
  EXPECT_EQ(recording_.pushes[0].substr(0, 6), "popup ");
  // The message was taken when it was shown, so later steps cannot show it again.
  EXPECT_EQ(fh::background_patches()->take_message(), "");

  std::ifstream archive(folder_ + "want.pak", std::ios::binary);
  std::ostringstream got;
  got << archive.rdbuf();
  EXPECT_EQ(got.str(), bytes);
  ASSERT_EQ(patches::installed_patches().size(), 2u);
  // The new patch is added after the one already there.
  EXPECT_EQ(patches::installed_patches()[1].id, "want");
}

TEST_F(BackgroundPatchesTest, StoppingDuringASlowDownloadEndsItWithoutAMessage) {
  const std::string bytes(2000, 's');
  // A tenth of the archive, then nothing until the server is stopped.
  Server file({{"HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n"}, {bytes.substr(0, 200), 20}}, true);
  Server list({{ok("<root><patches>" + entry("slow", "http://" + file.url("/slow.pak"), digest_of(bytes)) +
                   "</patches></root>")}});
  serve_list(list);
  fh::start_background_patches(*session_);
  // Waiting for the partial file makes sure the stop lands in the middle of the archive's
  // transfer, not before it began.
  ASSERT_TRUE(test_support::eventually([&] { return fs::exists(folder_ + "slow.tmp"); }));
  fh::stop_background_patches();
  // Stopped while the archive's server still holds the download: the stop did not wait it out.
  EXPECT_FALSE(file.closed());
  EXPECT_EQ(fh::background_patches(), nullptr);
  step(2);
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(fs::exists(folder_ + "slow.tmp"));
  EXPECT_FALSE(fs::exists(folder_ + "slow.pak"));
  EXPECT_TRUE(patches::installed_patches().empty());
}

TEST_F(BackgroundPatchesTest, AStalledPeerLetsTheProgramEndPromptly) {
  Server stalled({}, true);
  serve_list(stalled);
  fh::start_background_patches(*session_);
  // Seeing the request first proves that the check is already waiting on the peer when it is
  // stopped.
  EXPECT_NE(stalled.request().find("GET /list.xml"), std::string::npos);  // the peer sits on it
  EXPECT_FALSE(fh::background_patches()->is_done());
  // The exit order: the check ends, then the session takes its downloader with it.
  fh::stop_background_patches();
  // TearDown repeats the stop and this reset, so both have to bear being called a second time.
  session_.reset();
  // Both gone while the peer still holds the list's transfer: neither waited it out.
  EXPECT_FALSE(stalled.closed());
}

TEST_F(BackgroundPatchesTest, WithoutADownloaderTheCheckEndsQuietly) {
  patches::set_patches_downloader_maker(nullptr);
  fh::start_background_patches(*session_);
  ASSERT_TRUE(wait_done());
  step(2);
  EXPECT_TRUE(messages().empty());
}

TEST_F(BackgroundPatchesTest, TheSessionEndsTheCheckWorkingThroughIt) {
  // There is no explicit stop here and no wait for the request, so destroying the session must end
  // the check at whatever point it has reached.
  Server stalled({}, true);
  serve_list(stalled);
  fh::start_background_patches(*session_);
  session_.reset();
  EXPECT_EQ(fh::background_patches(), nullptr);
}

}  // namespace
