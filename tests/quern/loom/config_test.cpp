// The configuration registry: conversions, the file format, registered values and the values
// a demo carries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "q/exception.h"
#include "quern/loom/xml_files.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/config_value.h"
#include "support/disk_trace.h"

using quern::loom::ConfigAttribute;
using quern::loom::ConfigRegistry;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies a section's entries in their stored order, entries of the same name included, so tests
// can compare both order and repeats. An unknown section gives an empty list.
Entries entries_of(const ConfigRegistry& registry, const std::string& section) {
  Entries out;
  const auto found = registry.sections().find(section);
  if (found == registry.sections().end()) return out;
  for (const auto& entry : found->second) out.emplace_back(entry.first, entry.second.text());
  return out;
}

// The names come in the order in which the registry keeps its sections, which is sorted: "app"
// before "debug", whichever was added first.
std::vector<std::string> section_names(const ConfigRegistry& registry) {
  std::vector<std::string> out;
  for (const auto& section : registry.sections()) out.push_back(section.first);
  return out;
}

TEST(ConfigAttributeTest, ReadsFollowTheConversionTable) {
  // Only the exact texts "1" and "true" count as true. Another case, a leading blank or an empty
  // text gives false and, unlike the number conversions, raises nothing.
  struct BoolCase {
    const char* text;
    bool value;
  } bools[] = {{"1", true}, {"true", true}, {"True", false}, {"TRUE", false}, {"yes", false},
               {"", false}, {"0", false},   {"false", false}, {" 1", false}};
  for (const BoolCase& c : bools) EXPECT_EQ(static_cast<bool>(ConfigAttribute(c.text)), c.value) << c.text;

  EXPECT_EQ(static_cast<int>(ConfigAttribute("-17")), -17);
  EXPECT_EQ(static_cast<int>(ConfigAttribute("+5")), 5);
  // A minus sign is accepted for unsigned values and wraps around: -1 becomes 2^32 - 1.
  EXPECT_EQ(static_cast<unsigned>(ConfigAttribute("-1")), 4294967295u);
  EXPECT_EQ(static_cast<unsigned>(ConfigAttribute("+7")), 7u);
  EXPECT_EQ(static_cast<unsigned>(ConfigAttribute("4294967295")), 4294967295u);
  EXPECT_EQ(static_cast<float>(ConfigAttribute("0.032")), 0.032f);
  EXPECT_EQ(static_cast<float>(ConfigAttribute("-2.5e3")), -2500.0f);
}

TEST(ConfigAttributeTest, TextsThatDoNotConvertRaiseWithTheirSite) {
  // The number conversions take the whole text or nothing: blanks at either end raise, and so does
  // a value one past the range, such as 2147483648 for int or 4294967296 for unsigned.
  struct Case {
    const char* text;
    int kind;  // 0 int, 1 unsigned, 2 float
    const char* message;
    // The line and function are what the throw site records about itself. They are part of the
    // checked behaviour and do not follow the layout of the source.
    int line;
    const char* function;
  } cases[] = {
      {"abc", 0, "Cannot convert value to Int", 49, "quern::loom::ConfigAttribute::operator int"},
      {" 5", 0, "Cannot convert value to Int", 49, "quern::loom::ConfigAttribute::operator int"},
      {"5 ", 0, "Cannot convert value to Int", 49, "quern::loom::ConfigAttribute::operator int"},
      {"", 0, "Cannot convert value to Int", 49, "quern::loom::ConfigAttribute::operator int"},
      {"2147483648", 0, "Cannot convert value to Int", 49, "quern::loom::ConfigAttribute::operator int"},
      {"--1", 1, "Cannot convert value to UInt", 61, "quern::loom::ConfigAttribute::operator unsigned int"},
      {"-", 1, "Cannot convert value to UInt", 61, "quern::loom::ConfigAttribute::operator unsigned int"},
      {"4294967296", 1, "Cannot convert value to UInt", 61, "quern::loom::ConfigAttribute::operator unsigned int"},
      {"1.5x", 2, "Cannot convert value to float", 73, "quern::loom::ConfigAttribute::operator float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ConfigAttribute attribute(c.text);
    // Caught by hand instead of with EXPECT_THROW, because the message and the recorded site are
    // checked as well.
    try {
      if (c.kind == 0) (void)static_cast<int>(attribute);
      if (c.kind == 1) (void)static_cast<unsigned>(attribute);
      if (c.kind == 2) (void)static_cast<float>(attribute);
      // Reached only when the conversion returned. The failure is noted without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const quern::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\quern\\loom\\ConfigAttribute");
      EXPECT_EQ(quern::last_throw_site.line, c.line);
      EXPECT_STREQ(quern::last_throw_site.function, c.function);
    }
  }
}

TEST(ConfigAttributeTest, WritesKeepNineDigitsAndPlainDecimals) {
  ConfigAttribute a;
  // 0.032 has no exact float. Nine significant digits are enough to read the same float back, at
  // the price of the visible tail; 0.5 is exact and stays short.
  EXPECT_EQ((a = 0.032f).text(), "0.0320000015");
  EXPECT_EQ((a = 0.5f).text(), "0.5");
  EXPECT_EQ((a = -1).text(), "-1");
  // All seven digits are kept and no exponent appears, as the reading side has to take the text
  // back as an int.
  EXPECT_EQ((a = 1234567).text(), "1234567");
  EXPECT_EQ((a = 4294967295u).text(), "4294967295");
  EXPECT_EQ((a = true).text(), "true");
  EXPECT_EQ((a = false).text(), "false");
  // A string literal converts to bool more readily than to std::string, so without an assignment
  // of its own for C strings this would store "true".
  EXPECT_EQ((a = "yes").text(), "yes");
  // Bytes above 0x7F are stored as they come, with no change of encoding.
  EXPECT_EQ((a = std::string("\xcf\xf0")).text(), "\xcf\xf0");
}

class ConfigRegistryTest : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"config"};
};

TEST_F(ConfigRegistryTest, SavesTheHandWrittenFileByteForByte) {
  ConfigRegistry registry;
  // The options section is filled before app, while the sections are kept sorted, so the file's
  // order does not follow the calls.
  registry.set_int("options/@music_volume", 50);
  registry.set_bool("options/@full_screen", true);
  registry.add("options/@music_volume", ConfigAttribute("7"));  // a second entry of one name
  registry.set_float("app/@dt", 0.032f);
  // The text holds bytes above 0x7F and an ampersand, which XML cannot carry bare, so both the
  // encoding and the escaping are covered.
  registry.add("app/@title", ConfigAttribute("\xcf\xf0\xe8\xe2\xe5\xf2 & co"));
  const std::string path = scratch_ / "out.cfg.xml";
  EXPECT_TRUE(registry.save(path));
  // The expected file is a fixture and not a second save, so a change of format in the writer
  // cannot hide.
  EXPECT_EQ(xml_test::read_bytes(path), xml_test::read_bytes(xml_test::fixture("config_expected.cfg.xml")));
}

TEST_F(ConfigRegistryTest, ReadingTakesTheFirstOfTwoEntriesAndSavingKeepsBoth) {
  ConfigRegistry registry;
  // Present before the load so that its absence afterwards shows that loading replaces the
  // contents and does not merge.
  registry.set_int("stale/@x", 1);
  ASSERT_TRUE(registry.load(xml_test::fixture("config_dup.cfg.xml")));
  EXPECT_EQ(section_names(registry), (std::vector<std::string>{"debug", "game", "game/deep"}));
  EXPECT_EQ(entries_of(registry, "debug"),
            (Entries{{"cheats_enabled", "1"}, {"debug_quests", "true"}, {"cheats_enabled", "0"}}));
  // The file gives cheats_enabled as "1" and later as "0"; the lookup stops at the first, so the
  // answer is true.
  EXPECT_TRUE(registry.get_bool("debug/@cheats_enabled"));
  EXPECT_EQ(registry.get_int("game/deep/@level"), 2);
  EXPECT_FALSE(registry.has_value("stale/@x"));

  // The first entry is the one a write replaces, too.
  registry.set_bool("debug/@cheats_enabled", false);
  registry.set_bool("game/@use_patches", true);
  // The write changes the first entry in its place. The second keeps "0" and the order stays, so a
  // later read returns the written value.
  EXPECT_EQ(entries_of(registry, "debug"),
            (Entries{{"cheats_enabled", "false"}, {"debug_quests", "true"}, {"cheats_enabled", "0"}}));

  const std::string path = scratch_ / "dup.cfg.xml";
  ASSERT_TRUE(registry.save(path));
  // The format in full: CRLF line ends, one attribute per line, and the section name, slash
  // included, as the element's name.
  EXPECT_EQ(xml_test::read_bytes(path),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n"
            "  <debug\r\n    cheats_enabled=\"false\"\r\n    debug_quests=\"true\"\r\n    cheats_enabled=\"0\"/>\r\n"
            "  <game\r\n    use_patches=\"true\"/>\r\n"
            "  <game/deep\r\n    level=\"2\"/>\r\n"
            "</root>\r\n");
}

TEST_F(ConfigRegistryTest, MissingKeysFilesAndFoldersAnswerPlainly) {
  ConfigRegistry registry;
  registry.set_int("a/@x", 1);
  // A load that fails still empties the registry, so the value set just before is gone. Callers
  // that want defaults have to apply them afterwards.
  EXPECT_FALSE(registry.load(scratch_ / "none.cfg.xml"));
  EXPECT_TRUE(registry.sections().empty());

  const int three = 3;
  const float half = 0.5f;
  const bool yes = true;
  // The fallback is passed by pointer and used only for a missing key. Without one, a missing
  // number reads as 0.
  EXPECT_EQ(registry.get_int("a/@x", &three), 3);
  EXPECT_EQ(registry.get_float("a/@x", &half), 0.5f);
  EXPECT_TRUE(registry.get_bool("a/@x", &yes));
  EXPECT_EQ(registry.get_int("a/@x"), 0);

  // A key splits at its last "@"; the section name may hold slashes.
  registry.set_int("a/b/@c", 4);
  EXPECT_EQ(entries_of(registry, "a/b"), (Entries{{"c", "4"}}));
  EXPECT_EQ(registry.get_int("a/b/@c"), 4);
  // Names are matched with their case.
  EXPECT_FALSE(registry.has_value("a/b/@C"));

  // Text that does not read raises, as the table says; nothing in the registry catches it.
  registry.add("a/@bad", ConfigAttribute("x"));
  EXPECT_THROW(registry.get_int("a/@bad"), quern::Exception);

  // A file that cannot be made: false, its path in the log, and the registry stays as it was.
  std::ofstream(scratch_ / "a_file") << "x";
  // A plain file stands where the path needs a folder, so the save fails whatever rights the user
  // has.
  const std::string unwritable = scratch_ / "a_file/x.cfg.xml";
  const std::string log = quern_test::main_log_text_of([&] { EXPECT_FALSE(registry.save(unwritable)); });
  EXPECT_NE(log.find("Cannot save configuration file " + unwritable), std::string::npos) << log;
  EXPECT_EQ(registry.get_int("a/b/@c"), 4);
}

// A save on a full disk (a child whose files cannot grow past a few bytes) keeps the earlier
// settings byte for byte and leaves nothing of its own behind.
TEST_F(ConfigRegistryTest, ASaveThatFailsKeepsTheEarlierFile) {
  const std::string path = scratch_ / "user.cfg.xml";
  ConfigRegistry earlier;
  earlier.set_int("options/@music_volume", 50);
  ASSERT_TRUE(earlier.save(path));
  const std::string before = xml_test::read_bytes(path);
  ConfigRegistry registry;
  registry.set_int("options/@music_volume", 89);
  registry.set_int("options/@sound_volume", 23);
  // The size limit applies to a whole process, so it is set in a child and the test run itself
  // keeps writing freely.
  const pid_t child = fork();
  if (child == 0) {
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write return an error, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
    // 16 bytes are fewer than the XML declaration alone takes, so no version of the file fits.
    // Only the soft limit is lowered.
    limit.rlim_cur = 16;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
    // _exit() skips destructors, so the child does not clean up the scratch folder it shares with
    // the parent. Its code is 0 for a save that reported failure, 2 for one that claimed success
    // and 1 if the limit could not be set.
    _exit(registry.save(path) ? 2 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so WIFEXITED is asked before the code is looked
  // at.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save said it was written: " << status;
  EXPECT_EQ(xml_test::read_bytes(path), before);
  // The temporary file beside the target must be removed when the save fails.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A save writes the file only when its bytes would change: the file as the registry would write it
// is left alone; a missing, edited, longer or shorter one, or a changed value, is written, and the
// file then holds the registry's bytes.
TEST_F(ConfigRegistryTest, ASaveWritesOnlyWhenTheFileWouldChange) {
  const std::string path = scratch_ / "user.cfg.xml";
  const std::string fresh = scratch_ / "fresh.cfg.xml";
  const struct {
    const char* what;
    // Gets the registry and the bytes just saved, so a case can alter either the file or the
    // values.
    std::function<void(ConfigRegistry&, const std::string& saved)> change;
    // The number of renames onto the file expected from the second save.
    int writes;
  } cases[] = {
      {"as written", [](ConfigRegistry&, const std::string&) {}, 0},
      {"missing", [&](ConfigRegistry&, const std::string&) { std::filesystem::remove(path); }, 1},
      {"edited",
       [&](ConfigRegistry&, const std::string& saved) {
         // The same length with other bytes: comparing sizes alone would take the file as
         // unchanged. The stream is a temporary, so it is closed, and its bytes written, before
         // the next save.
         std::ofstream(path, std::ios::binary) << std::string(saved.size(), 'x');
       },
       1},
      {"longer",
       [&](ConfigRegistry&, const std::string& saved) { std::ofstream(path, std::ios::binary) << saved << " "; },
       1},
      {"shorter",
       [&](ConfigRegistry&, const std::string& saved) { std::ofstream(path, std::ios::binary) << saved.substr(1); },
       1},
      {"a value changed",
       [](ConfigRegistry& registry, const std::string&) { registry.set_int("options/@music_volume", 51); },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRegistry registry;
    registry.set_int("options/@music_volume", 50);
    // Brings the file to a known state, whatever the case before left there.
    ASSERT_TRUE(registry.save(path));
    c.change(registry, xml_test::read_bytes(path));
    // Tracing starts after the preparation, so the first save and the case's own changes are not
    // counted.
    test_support::DiskTrace trace;
    EXPECT_TRUE(registry.save(path));
    // A save puts its finished file in place by renaming it, so one rename onto the path is one
    // write, and none means that the file was left alone.
    EXPECT_EQ(test_support::renames_onto(trace.calls(), "/user.cfg.xml"), c.writes);
    // Removed first so that this save has to write everything, which makes it the measure of what
    // the registry would produce.
    std::filesystem::remove(fresh);
    ASSERT_TRUE(registry.save(fresh));
    EXPECT_EQ(xml_test::read_bytes(path), xml_test::read_bytes(fresh));
  }
}

TEST(ConfigValueTest, DefaultsArriveInRegistrationOrderAndSectionsSort) {
  ConfigRegistry registry;
  // A value registers its key and default with the registry when it is constructed, so the order
  // of these declarations is the order that the defaults arrive in.
  quern::loom::ConfigValueReadOnly<bool> shown("debug/@show_load_progress", true, registry);
  quern::loom::DemoConfigValueReadOnly<int> hover("app/@hover", -1, registry);
  quern::loom::ConfigValueReadOnly<bool> quests("debug/@debug_quests", false, registry);
  // The key is registered twice on purpose: the section below holds debug_quests once.
  quern::loom::ConfigValueReadOnly<bool> quests_again("debug/@debug_quests", false, registry);
  quern::loom::DemoConfigValueReadOnly<float> dt("app/@dt", 0.032f, registry);
  ConfigRegistry users;
  quern::loom::UserConfigValue<int> volume("options/@music_volume", 50, users);
  quern::loom::UserConfigValue<bool> full("options/@full_screen", true, users);

  // Read before any load: nothing yet, not the default.
  EXPECT_FALSE(shown.value());
  EXPECT_EQ(hover.value(), 0);
  EXPECT_EQ(dt.value(), 0.0f);

  // True means that something had to be added. The second call below, with every key present,
  // returns false.
  EXPECT_TRUE(registry.apply_defaults());
  EXPECT_EQ(section_names(registry), (std::vector<std::string>{"app", "debug"}));
  EXPECT_EQ(entries_of(registry, "debug"), (Entries{{"show_load_progress", "true"}, {"debug_quests", "false"}}));
  EXPECT_EQ(entries_of(registry, "app"), (Entries{{"hover", "-1"}, {"dt", "0.0320000015"}}));
  EXPECT_TRUE(shown.value());
  EXPECT_EQ(dt.value(), 0.032f);  // the defaults still reach a value read before them

  // Values present already: nothing added, the file's value read once and kept.
  registry.set_bool("debug/@show_load_progress", false);
  EXPECT_FALSE(registry.apply_defaults());
  EXPECT_FALSE(shown.value());
  // The change reaches the registry but not the value object, which has already read its text
  // since the defaults were last applied.
  registry.set_bool("debug/@show_load_progress", true);
  EXPECT_FALSE(shown.value());

  // Player options keep no value of their own, and always count as applied.
  users.set_int("options/@music_volume", 20);
  EXPECT_TRUE(users.apply_defaults());
  // The player's 20 stays and only the missing full_screen gets its default, so defaults never
  // overwrite a choice.
  EXPECT_EQ(entries_of(users, "options"), (Entries{{"music_volume", "20"}, {"full_screen", "true"}}));
}

TEST(ConfigValueTest, TheApplicationConfigurationHoldsItsOwnKeys) {
  test_support::ScratchFolder scratch("config");
  // The registry is shared by the whole process, and other tests may have written to it.
  ConfigRegistry& config = quern::loom::app_config();
  // The file does not exist. The failed load empties the registry, so what follows comes from the
  // defaults alone.
  EXPECT_FALSE(config.load(scratch / "config.cfg.xml"));
  config.apply_defaults();
  EXPECT_EQ(section_names(config), (std::vector<std::string>{"app", "debug"}));
  // The list is in order of registration and complete: a new application key, or a changed
  // default, has to be entered here.
  EXPECT_EQ(entries_of(config, "app"), (Entries{{"dt", "0.0320000015"},
                                                {"dt_fixed", "false"},
                                                {"allow_sleep", "true"},
                                                {"use_visual_property_holders", "false"},
                                                {"mouse_hover_time", "-1"},
                                                {"save_window_pos", "false"},
                                                {"grm_create", "false"}}));
  // Other linked modules (the skins' texts) may add debug keys of their own beside it.
  EXPECT_THAT(entries_of(config, "debug"), ::testing::Contains(Entries::value_type{"can_edit_text", "false"}));
  // The global value objects read the same registry, so they show the defaults just applied.
  EXPECT_TRUE(quern::loom::config_allow_sleep.value());
  EXPECT_FALSE(quern::loom::config_can_edit_text.value());
  EXPECT_FALSE(quern::loom::config_grm_create.value());
}

// The application object's demo state, as the framework's recorder keeps it.
class DemoValueTest : public ::testing::Test {
 protected:
  // 250 differs from the default of -1 used below, so a result tells whether it came from the
  // configuration or from the default.
  DemoValueTest() { registry_.set_int("app/@mouse_hover_time", 250); }

  // The registered value as a new process would have it: read from the file, not synced.
  template <class T>
  T first_read(const char* key, T default_value, Loom::LoomAppBase& app) {
    // A new object for each call, because a value keeps its first reading and would otherwise hide
    // what the demo holds.
    quern::loom::DemoConfigValueReadOnly<T> value(key, default_value, registry_);
    // Adds the default only where the key is missing; a configured value stays in place.
    value.register_default();
    const T first = value.value();
    // A wrong text is planted in the demo's map, so a second look at the map would return
    // something else than the first reading.
    app.mDemoConfigValues[key] = "999";  // later reads never look again
    EXPECT_EQ(value.value(), first);
    return first;
  }

  ConfigRegistry registry_;
  test_support::ScratchFolder scratch_{"config-demo"};
};

TEST_F(DemoValueTest, ARecordedDemoCarriesTheValuesToItsPlayback) {
  const std::string path = scratch_ / "values.dmo";
  registry_.set_float("app/@dt", 0.032f);
  {
    // The recording application lives only in this block, so it is gone before the one that plays
    // the demo is made.
    Loom::LoomAppBase app;
    app.mRecording = true;
    app.mDemoFileName = path;
    quern::loom::DemoConfigValueReadOnly<int> hover("app/@hover_default", -1, registry_);
    quern::loom::DemoConfigValueReadOnly<float> dt("app/@dt", 1.0f, registry_);
    quern::loom::DemoConfigValueReadOnly<bool> fixed("app/@dt_fixed", true, registry_);
    registry_.apply_defaults();
    // Reading the values is what enters them in the demo's map, and so it comes before the
    // comparison below.
    EXPECT_EQ(hover.value(), -1);
    EXPECT_EQ(dt.value(), 0.032f);  // recording never changes the value itself
    EXPECT_TRUE(fixed.value());
    // The demo holds the float with two decimals: 0.032 is written as "0.03", though the running
    // application goes on with 0.032.
    EXPECT_EQ(app.mDemoConfigValues,
              (std::map<std::string, std::string>{{"app/@dt", "0.03"}, {"app/@dt_fixed", "true"}, {"app/@hover_default", "-1"}}));
    app.WriteDemoFile();
    app.mRecording = false;
  }
  // From here on the configuration differs from the recording in each value, so agreement with the
  // recording can only come from the demo file.
  registry_.set_int("app/@hover_default", 40);
  registry_.set_float("app/@dt", 0.5f);
  registry_.set_bool("app/@dt_fixed", false);
  Loom::LoomAppBase app;
  app.mDemoFileName = path;
  std::string error;
  ASSERT_TRUE(app.OpenDemoFile(&error)) << error;
  app.mPlaying = true;
  // The demo says -1, the configuration 40 and the default 7, so the three sources cannot be
  // mistaken for each other.
  EXPECT_EQ(first_read("app/@hover_default", 7, app), -1);
  // 0.03 and not 0.032: playback gets the rounded text, not the value that the recording session
  // used.
  EXPECT_EQ(first_read("app/@dt", 1.0f, app), 0.03f);
  EXPECT_TRUE(first_read("app/@dt_fixed", false, app));
  app.mPlaying = false;
}

TEST_F(DemoValueTest, APlaybackWithoutAReadableTextKeepsTheConfiguredValue) {
  Loom::LoomAppBase app;
  app.mPlaying = true;
  struct Case {
    // An empty text and one without a number count like a missing key. "  12xyz" does read:
    // leading blanks are skipped and the number ends at the x. This is looser than
    // ConfigAttribute, which raises for such a text.
    const char* text;  // null: the key is missing
    int expected;
  } cases[] = {{nullptr, 250}, {"", 250}, {"abc", 250}, {"  12xyz", 12}, {"-1", -1}};
  for (const Case& c : cases) {
    // first_read() leaves "999" under the key it was given, so the map is emptied before the next
    // case.
    app.mDemoConfigValues.clear();
    if (c.text) app.mDemoConfigValues["app/@mouse_hover_time"] = c.text;
    EXPECT_EQ(first_read("app/@mouse_hover_time", -1, app), c.expected) << (c.text ? c.text : "(missing)");
  }
  app.mDemoConfigValues["app/@flag"] = "yes";
  registry_.set_bool("app/@flag", true);
  // By the configuration's own rule "yes" would read as false. The configured true comes back, so
  // a text that is not a bool is passed over.
  EXPECT_TRUE(first_read("app/@flag", false, app));
  app.mPlaying = false;

  // Neither recording nor playing: the configured value, and the map stays untouched.
  app.mDemoConfigValues.clear();
  EXPECT_EQ(first_read("app/@mouse_hover_time", -1, app), 250);
}

}  // namespace
