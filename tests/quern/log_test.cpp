/*
 * Tests the log from its level rules up to the main log file. A channel opens a record if its rule
 * allows the verbosity, the record's text gathers in a stream buffer, and the buffer adds the tag
 * and indentation, turns the text into UTF-8 and opens the file at the first write-out. Most
 * stream tests use a private log in a scratch folder, while the last tests go through the shared
 * main log and the exception hooks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "q/exception.h"
#include "platform/text.h"
#include "q/log.h"
#include "quern_test_support.h"
#include "win32/debug.h"

using quern_test::read_bytes;

namespace {

// A log of its own over a file in a scratch folder.
class LogTest : public testing::Test {
 protected:
  // The order of these members matters: path needs folder, and stream needs buffer and path.
  // Destruction runs backwards, so the stream goes before the buffer and folder it uses.
  test_support::ScratchFolder folder;
  quern_test::LogRulesGuard rules;
  std::string path = folder / "test.log";
  quern::LogFileBuf buffer;
  quern::LogStream stream{&buffer, path, quern::kFileTruncate};

  std::string written() {
    // Text without a line end may still wait in the buffer, so it is written out before the file
    // is read.
    stream.flush();
    return read_bytes(path);
  }
};

TEST(LogLevelsTest, RaiseLowerAndCopy) {
  quern::LogLevels l;
  EXPECT_TRUE(l.inherited);
  EXPECT_EQ(l.limit[0], INT_MAX);
  // The first argument is a bit mask: 1 selects limit[0], 2 limit[1] and 4 limit[2]. Lowering to n
  // leaves at most n - 1 allowed, so 4 gives a limit of 3.
  l.lower(1, 4);
  EXPECT_EQ(l.limit[0], 3);
  EXPECT_EQ(l.limit[1], INT_MAX);
  EXPECT_FALSE(l.inherited);
  // Mask 3 selects the first two limits. The first rises from 3 to 10, while the second is already
  // higher and stays.
  l.raise(3, 10);
  EXPECT_EQ(l.limit[0], 10);
  EXPECT_EQ(l.limit[1], INT_MAX);
  // This value is INT_MIN + 1, so n - 1 lands exactly on INT_MIN, the lowest limit there is.
  l.lower(4, static_cast<int>(0x80000001u));
  EXPECT_EQ(l.limit[2], INT_MIN);
  l.lower(4, INT_MIN);  // no wrap to INT_MAX
  EXPECT_EQ(l.limit[2], INT_MIN);
  EXPECT_FALSE(l.passes(2, INT_MIN + 1));
  EXPECT_TRUE(l.passes(0, 10));
  EXPECT_FALSE(l.passes(0, 11));
  quern::LogLevels copy(l);
  // A copy takes over the limits but counts as inherited again, although its source no longer
  // does.
  EXPECT_TRUE(copy.inherited);
  EXPECT_EQ(copy.limit[0], 10);
  // Any suppress count above zero refuses even verbosity 0, whatever the limits say.
  ++copy.suppress;
  EXPECT_FALSE(copy.passes(0, 0));
}

TEST_F(LogTest, RecordsArePrefixedAndContinuationLinesIndented) {
  // The third argument is the kind: 0 info, 1 error, 2 warning. It is not an index into limit,
  // where info is 2 and error is 0.
  quern::LogChannel warn(&stream, "x", 2, 0);
  quern::LogChannel info(&stream, "", 0, 0);
  quern::LogChannel err(&stream, "quern.io", 1, 0);
  // The second line is indented by the width of the prefix, here the 13 characters of "[x]
  // warning: ".
  warn.record() << "a\nb" << std::endl;
  info.record() << "main" << std::endl;
  err.log("n=") << 42 << std::endl;
  EXPECT_EQ(written(),
            "[x] warning: a\n"
            "             b\n"
            "[] main\n"
            "[quern.io] error: n=42\n");
}

TEST_F(LogTest, TextWithoutLineEndWaitsAndSharesTheLineWithTheSameTag) {
  quern::LogChannel x(&stream, "x", 0, 0);
  quern::LogChannel y(&stream, "y", 0, 0);
  x.record() << std::flush;  // nothing pending to write is no failure
  EXPECT_TRUE(stream.good());
  // Each record ends with its statement, yet its text stays pending. The next one has the same
  // tag, so it continues the line without a second prefix.
  x.record() << "one ";
  x.record() << "two";
  EXPECT_EQ(read_bytes(path), "");  // not opened before the first write-out
  EXPECT_FALSE(std::filesystem::exists(path));
  y.record() << "three" << std::endl;  // another tag writes the pending text out first
  EXPECT_EQ(written(), "[x] one two[y] three\n");
}

TEST_F(LogTest, LongRecordsSpanSeveralWriteOuts) {
  quern::LogChannel x(&stream, "x", 0, 0);
  // Three pages force write-outs in the middle of a line, which must add neither a prefix nor
  // indentation there.
  std::string line(3 * quern::AbstractFile::page_size(), 'z');
  x.record() << line << "\nend" << std::endl;
  EXPECT_EQ(written(), "[x] " + line + "\n    end\n");
}

// The file is UTF-8 throughout: each record's narrow text (windows-1251 and the file names'
// escapes) becomes UTF-8 once, whole, even where a long record's escape spans two write-outs.
TEST_F(LogTest, TheFileIsUtf8AndNamesReadAsThePlayerWroteThem) {
  // An escape is byte 0x98 and four hex digits that give one UTF-16 unit. 00E9 becomes C3 A9, and
  // the pair D83D, DE00 joins into a single character of four bytes.
  struct Case {
    std::string narrow;
    std::string utf8;
  } cases[] = {
      {"\xC4\xE0\xED\xED\xFB\xE5 jos\x98" "00E9", "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 jos\xC3\xA9"},
      // Letters whose UTF-8 ends in byte 0x98, then four hex digits: no escape among them.
      {"\xC8" "BEEF", "\xD0\x98" "BEEF"},
      {"\x98" "0158EDACE", "\xC5\x98" "EDACE"},
      {"\x98" "03981234", "\xCE\x98" "1234"},
      {"\x98" "D83D\x98" "DE00 \x97 \x98" "0098", "\xF0\x9F\x98\x80 \xE2\x80\x94 \xC2\x98"},
      // A byte of a name that is no UTF-8 shows as the replacement character.
      {"caf\x98" "DCE9", "caf\xEF\xBF\xBD"},
  };
  quern::LogChannel x(&stream, "x", 0, 0);
  std::string expected;
  for (const Case& c : cases) {
    x.record() << c.narrow << std::endl;
    expected += "[x] " + c.utf8 + "\n";
  }
  const size_t room = static_cast<size_t>(quern::AbstractFile::page_size()) - 2;
  for (size_t cut = 0; cut <= 5; ++cut) {
    // The filler is room - 4 to room + 1 bytes long. Prefix aside, the five-byte escape thus has
    // 4, 3, 2, 1 and then 0 bytes before room, so each way of splitting it is tried.
    const std::string filler(room - 4 + cut, 'z');
    x.record() << filler << "\x98" "00E9" << std::endl;
    expected += "[x] " + filler + "\xC3\xA9\n";
  }
  const std::string text = written();
  EXPECT_TRUE(platform::is_valid_utf8(text));
  EXPECT_EQ(text, expected);
}

TEST_F(LogTest, FilteredRecordsWriteNothing) {
  quern::LogChannel quiet(&stream, "quiet", 0, 0);
  quern::LogChannel loud(&stream, "loud", 0, 3);
  // Lowering info to 0 leaves a limit of -1, which refuses even verbosity 0.
  quern::log_levels_for("quiet")->lower(4, 0);
  quern::log_levels_for("loud")->lower(4, 3);  // verbosity up to 2
  EXPECT_FALSE(quiet.record());
  quiet.record() << "dropped" << std::endl;
  EXPECT_FALSE(loud.record());
  // The channel's own verbosity is 3, above the limit of 2, so a plain record() is refused while
  // record(2) passes.
  EXPECT_TRUE(loud.record(2));
  loud.record(2) << "kept" << std::endl;

  // A named record is filtered by its tag's rule, which is not created for it.
  quern::LogChannel any(&stream, "any", 0, 0);
  any.record_named("quiet", 0) << "dropped too" << std::endl;
  any.record_named("tag.without.rule", 0) << "default rule" << std::endl;
  EXPECT_EQ(quern::find_log_levels("tag.without.rule"), nullptr);

  // suppress is a counter, so the increment needs its matching decrement, or later records would
  // be lost too.
  ++quern::master_log_levels.suppress;
  any.record() << "suppressed" << std::endl;
  --quern::master_log_levels.suppress;
  EXPECT_EQ(written(), "[loud] kept\n[tag.without.rule] default rule\n");
}

TEST_F(LogTest, ALogWithoutFileDiscardsItsText) {
  quern::LogFileBuf no_file_buffer;
  quern::LogStream no_file(&no_file_buffer);
  quern::LogChannel c(&no_file, "x", 0, 0);
  c.record() << "gone" << std::endl;
  EXPECT_STREQ(c.file_path(), "");
  EXPECT_TRUE(no_file.bad());
}

TEST_F(LogTest, AFileThatCannotBeOpenedAnywhereStillReachesTheDebugger) {
  // A name too long for any folder the opener tries.
  const std::string unusable = folder / (std::string(300, 'n') + ".log");
  quern::LogFileBuf dbg_buffer;
  dbg_buffer.set_debugger_(true);
  quern::LogStream with_debugger(&dbg_buffer, unusable, quern::kFileTruncate);
  quern::LogChannel err(&with_debugger, "e", 1, 0);
  quern::LogChannel info(&with_debugger, "i", 0, 0);
  platform::debug::capture_output(true);
  // Taking the output once empties it, so the later check sees only the two records below.
  platform::debug::take_output();
  info.record() << "info text" << std::endl;
  err.record() << "error text" << std::endl;
  platform::debug::capture_output(false);
  // Only the error reaches the debugger; the info record leaves no text there.
  EXPECT_EQ(platform::debug::take_output(), "[e] error: error text\n");
  EXPECT_TRUE(with_debugger.good());
  EXPECT_STREQ(err.file_path(), "");  // no second attempt

  quern::LogFileBuf plain_buffer;
  plain_buffer.set_debugger_(false);
  quern::LogStream without_debugger(&plain_buffer, unusable, quern::kFileTruncate);
  quern::LogChannel c(&without_debugger, "x", 0, 0);
  c.record() << "lost" << std::endl;
  // With neither a file nor a debugger to take the text, the stream turns bad.
  EXPECT_TRUE(without_debugger.bad());
}

TEST_F(LogTest, RecordsOfTwoThreadsNeverInterleave) {
  quern::LogChannel a(&stream, "a", 0, 0);
  quern::LogChannel b(&stream, "b", 0, 0);
  auto writer = [](quern::LogChannel* c, char ch) {
    // The record lives until the end of the statement, so both lines belong to it and the other
    // thread must not get between them.
    for (int i = 0; i < 200; ++i) c->record() << std::string(50, ch) << "\n" << std::string(50, ch) << std::endl;
  };
  std::thread t1(writer, &a, 'A');
  std::thread t2(writer, &b, 'B');
  t1.join();
  t2.join();
  std::string text = written();
  std::string a_record = "[a] " + std::string(50, 'A') + "\n    " + std::string(50, 'A') + "\n";
  std::string b_record = "[b] " + std::string(50, 'B') + "\n    " + std::string(50, 'B') + "\n";
  // The file must split into whole records from start to end. The count of 2 * 200 = 400 then
  // shows that none was lost.
  size_t pos = 0, records = 0;
  while (pos < text.size()) {
    if (text.compare(pos, a_record.size(), a_record) == 0) pos += a_record.size();
    else if (text.compare(pos, b_record.size(), b_record) == 0) pos += b_record.size();
    else FAIL() << "interleaved at " << pos;
    ++records;
  }
  EXPECT_EQ(records, 400u);
}

TEST_F(LogTest, NestedRecordsOnOneThread) {
  quern::LogChannel outer(&stream, "outer", 0, 0);
  quern::LogChannel inner(&stream, "inner", 0, 0);
  {
    quern::LogRecord r = outer.record();
    r << "first" << std::endl;
    // The outer record is still open here, so a new record must not wait for an open one of its
    // own thread.
    inner.record() << "nested" << std::endl;
  }
  EXPECT_EQ(written(), "[outer] first\n[inner] nested\n");
}

TEST_F(LogTest, TheFormerLogSurvivesAsPrev) {
  // The stream already exists, but its file is opened only at the first write-out, so this text
  // still counts as the former log.
  quern_test::write_bytes(path, "last run\n");
  quern::LogChannel c(&stream, "x", 0, 0);
  c.record() << "this run" << std::endl;
  EXPECT_EQ(written(), "[x] this run\n");
  EXPECT_EQ(read_bytes(folder / "test.prev.log"), "last run\n");
}

TEST(MainLogTest, TheReportHookWritesTypeSiteAndText) {
  quern_test::LogRulesGuard rules;
  EXPECT_EQ(quern::log_file_name(), "quern_core_tests.log");
  std::string text = quern_test::main_log_text_of([] {
    // The three calls cover a full site, one with only a function name and one with nothing, which
    // leaves an empty line in the report.
    quern::report_exception_(quern::ThrowSite{"src/config.cpp", 49, "quern::ConfigValue::to_int"},
                             std::domain_error("Cannot convert value to Int"));
    quern::report_unknown_exception_(quern::ThrowSite{nullptr, 0, "quern::ResourceManager::load"});
    quern::report_exception_(quern::ThrowSite{nullptr, 0, nullptr}, std::runtime_error("no site"));
  });
  EXPECT_EQ(text,
            "[exception] error: class std::domain_error\n"
            "                       src/config.cpp(49) : quern::ConfigValue::to_int : \n"
            "                       Cannot convert value to Int\n"
            "[exception] error: Unknown Exception:     quern::ResourceManager::load : ...\n"
            "[exception] error: class std::runtime_error\n"
            "                       \n"
            "                       no site\n");
  // file_path() gives the bare name, while opened_path() tells where the file really lies, beside
  // the executable.
  EXPECT_EQ(quern::log_info.file_path(), std::string("quern_core_tests.log"));
  EXPECT_EQ(quern_test::linux_path(quern::main_log_stream()->buffer()->opened_path()),
            quern_test::exe_folder() + "/quern_core_tests.log");
}

TEST(MainLogTest, AFilteredExceptionChannelOnlySuppressesTheRecord) {
  quern_test::LogRulesGuard rules;
  quern::log_levels_for("exception")->lower(1, 0);
  std::string text = quern_test::main_log_text_of([] {
    // The hook returns false when its record is filtered out, but it still stores the throw site,
    // as the check on last_throw_site shows.
    EXPECT_FALSE(quern::report_exception_(quern::ThrowSite{"a", 1, "f"}, std::runtime_error("quiet")));
  });
  EXPECT_EQ(text, "");
  EXPECT_STREQ(quern::last_throw_site.file, "a");
}

TEST(MainLogTest, ThrowRuntimeErrorReportsItsSiteBeforeItThrows) {
  quern_test::LogRulesGuard rules;
  std::string text = quern_test::main_log_text_of([] {
    // The exception is swallowed here, so the text in the log can only come from the report made
    // before the throw.
    EXPECT_THROW(quern::throw_runtime_error(quern::ThrowSite{"src/grm.cpp", 12, "quern::load"}, "no state"),
                 std::runtime_error);
  });
  EXPECT_EQ(text,
            "[exception] error: class std::runtime_error\n"
            "                       src/grm.cpp(12) : quern::load : \n"
            "                       no state\n");
  EXPECT_EQ(quern::last_throw_site.line, 12);
}

}  // namespace
