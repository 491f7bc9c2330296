/*
 * Checks how exceptions, error infos, throw sites and allocators turn a failure into text and a
 * recorded place. Error infos render a system code or a text, with an optional detail and cause,
 * and an exception can be built from one. The throw helpers leave their site in last_throw_site
 * before throwing, and the allocator test reads that same global. The site, the assertion box and
 * its switch, and the current allocator are all process-wide, so a test that changes the box or
 * the allocator has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "q/allocator.h"
#include "q/exception.h"
#include "q/type_name.h"
#include "win32/errors.h"

namespace {

// Counts how often the text is built, while leaving the text itself to the base class.
class CountingException : public quern::Exception {
 public:
  // Mutable because format_message is const and still has to count.
  mutable int formats = 0;

 protected:
  void format_message(char* buffer) const override {
    ++formats;
    quern::Exception::format_message(buffer);
  }
};

}  // namespace

// Stands outside the unnamed namespace, whose members stay visible here. The string is what what()
// has to return for an exception without text.
QUERN_REGISTER_TYPE_NAME(CountingException, "class CountingException");

TEST(ExceptionTest, TextIsCopiedAndCutAt2047Characters) {
  EXPECT_STREQ(quern::Exception("disk full").what(), "disk full");
  EXPECT_STREQ(quern::Exception(std::string("from string")).what(), "from string");

  // 5000 characters are cut to 2047, which with the terminator makes 2048 bytes. The copy must
  // carry the whole cut text, so it is compared in full.
  std::string long_text(5000, 'x');
  quern::Exception e(long_text);
  EXPECT_EQ(std::strlen(e.what()), 2047u);
  quern::Exception copy(e);
  EXPECT_EQ(std::string(copy.what()), std::string(2047, 'x'));
}

TEST(ExceptionTest, EmptyTextReportsTheTypeNameAndFormatsOnce) {
  EXPECT_STREQ(quern::Exception().what(), "class quern::Exception");
  // The cast names the constructor: exceptions are also built from a std::string or an ErrorInfo
  // pointer, so a bare nullptr would not say which is meant.
  EXPECT_STREQ(quern::Exception(static_cast<const char*>(nullptr)).what(), "class quern::Exception");
  EXPECT_STREQ(quern::Exception("").what(), "class quern::Exception");

  // The derived name can't come from the base constructor, where virtual calls don't reach the
  // override yet. It is formed by the first what() and kept, so the second call leaves formats at
  // 1.
  CountingException e;
  EXPECT_STREQ(e.what(), "class CountingException");
  EXPECT_STREQ(e.what(), "class CountingException");
  EXPECT_EQ(e.formats, 1);
}

TEST(ExceptionTest, StandardExceptionsHaveTheirRegisteredNames) {
  EXPECT_EQ(quern::type_name(typeid(std::runtime_error)), "class std::runtime_error");
  EXPECT_EQ(quern::type_name(typeid(std::domain_error)), "class std::domain_error");
  EXPECT_EQ(quern::type_name(typeid(std::logic_error)), "class std::logic_error");
}

TEST(ErrorInfoTest, FormatsChainsWithinTheBuffer) {
  quern::SystemErrorInfo not_found(ERROR_FILE_NOT_FOUND);
  quern::ErrorInfo with_file("game.sav", &not_found);
  quern::TextualErrorInfo textual("Stream failed", "a.dat");
  quern::TextualErrorInfo textual_with_cause("Open: ", nullptr, &not_found);
  quern::SystemErrorInfo unknown_code(0x12345);
  quern::SystemErrorInfo unknown_with_detail(0x12345, "x");

  // Size counts the terminator: 16 leaves room for the 15 characters of "Stream failed (", and 1
  // leaves room for the terminator alone. A code without a system text contributes nothing, but
  // its detail is still added, hence the leading space in " ('x')".
  struct Case {
    const quern::ErrorInfo* info;
    int size;
    const char* expected;
  } cases[] = {
      {&with_file, 256, "The system cannot find the file specified. ('game.sav')"},
      {&not_found, 256, "The system cannot find the file specified."},
      {&textual, 256, "Stream failed ('a.dat')"},
      {&textual_with_cause, 256, "Open: The system cannot find the file specified."},
      {&unknown_code, 256, ""},
      {&unknown_with_detail, 256, " ('x')"},
      // Cut to size - 1 and terminated, however the parts fall.
      {&textual, 7, "Stream"},
      {&textual, 16, "Stream failed ("},
      {&with_file, 10, "The syste"},
      {&textual, 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[300];
    // The filler makes sure that a zero byte already in the buffer can't pass for the terminator
    // format has to write.
    std::memset(buffer, '#', sizeof buffer);
    int n = c.info->format(buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
  }
  // With a null buffer or size 0 nothing may be written, not even a terminator, which would turn
  // "keep" into an empty string.
  char buffer[8] = "keep";
  EXPECT_EQ(with_file.format(nullptr, 10), 0);
  EXPECT_EQ(with_file.format(buffer, 0), 0);
  EXPECT_STREQ(buffer, "keep");
}

TEST(ErrorInfoTest, SystemErrorTakesTheLastErrorAndStreamsItsText) {
  SetLastError(ERROR_ACCESS_DENIED);
  quern::SystemErrorInfo info;
  EXPECT_EQ(info.code, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetLastError(ERROR_PATH_NOT_FOUND);
  // Zero is not stored as a code: it means taking the thread's last error, as the default
  // constructor does. That is why the last error is changed just before.
  info.set_code(0);
  EXPECT_EQ(info.code, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  info.set_code(ERROR_FILE_NOT_FOUND);
  std::ostringstream s;
  s << info;
  EXPECT_EQ(s.str(), "The system cannot find the file specified.");

  quern::ErrorInfo chain("save.dat", &info);
  EXPECT_STREQ(quern::Exception(&chain).what(), "The system cannot find the file specified. ('save.dat')");
}

TEST(ThrowSiteTest, FunctionNamesAreQualifiedWithoutSignature) {
  // The signatures have the form GCC gives __PRETTY_FUNCTION__. Return type, parameters, trailing
  // const and the "[with ...]" part go; class template arguments stay, and the first parentheses
  // of operator() belong to the name.
  struct Case {
    const char* signature;
    const char* name;
  } cases[] = {
      {"void* quern::Allocator::allocate(size_t)", "quern::Allocator::allocate"},
      {"quern::File::File()", "quern::File::File"},
      {"static int quern::X::f(const std::map<int, int>&) const", "quern::X::f"},
      {"bool quern::X::operator()(int) const", "quern::X::operator()"},
      {"std::ostream& quern::operator<<(std::ostream&, const quern::ThrowSite&)", "quern::operator<<"},
      {"T quern::max_of(T, T) [with T = int]", "quern::max_of"},
      {"void quern::Box<T>::put(T) [with T = int]", "quern::Box<T>::put"},
      {"int main()", "main"},
  };
  for (const Case& c : cases) EXPECT_STREQ(quern::site_function_name(c.signature), c.name) << c.signature;
  // The line check below subtracts 2 from its own line, so these three statements must stay on
  // consecutive lines. The class name in the expected function is the one gtest builds from the
  // suite and test names.
  quern::ThrowSite site = QUERN_THROW_SITE;
  EXPECT_STREQ(site.function, "ThrowSiteTest_FunctionNamesAreQualifiedWithoutSignature_Test::TestBody");
  EXPECT_EQ(site.line, __LINE__ - 2);
}

TEST(ThrowHelpersTest, ReportWithTheSiteThenThrow) {
  // A site made by hand shows that the helpers record what they are given, not the place of the
  // call.
  quern::ThrowSite site{"config.cpp", 49, "quern::Config::to_int"};
  try {
    quern::throw_domain_error(site, "Cannot convert value to Int");
    FAIL();
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "Cannot convert value to Int");
  }
  EXPECT_STREQ(quern::last_throw_site.file, "config.cpp");
  EXPECT_EQ(quern::last_throw_site.line, 49);
  EXPECT_THROW(quern::throw_logic_error(site, "x"), std::logic_error);
  EXPECT_THROW(quern::throw_runtime_error(site, "x"), std::runtime_error);
  // The macro records its own line, so the check has to follow on the very next one.
  EXPECT_THROW(QUERN_THROW(quern::Exception("thrown")), quern::Exception);
  EXPECT_EQ(quern::last_throw_site.line, __LINE__ - 1);

  // Without a report: the last site stays.
  quern::ThrowSite before = quern::last_throw_site;
  // throw_exception takes no site and must leave the recorded one alone, so its line is compared
  // with the copy taken before.
  try {
    quern::throw_exception("NOT IMPLEMENTED");
  } catch (const quern::Exception& e) {
    EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
  }
  EXPECT_EQ(quern::last_throw_site.line, before.line);
}

namespace {
int g_box_answer = 1;
int g_box_calls = 0;
std::string g_box_message;
// Replaces the dialog: it keeps the message and gives the answer the test has set.
int scripted_box(const quern::ThrowSite&, const char* message) {
  ++g_box_calls;
  g_box_message = message;
  return g_box_answer;
}
}  // namespace

TEST(ReportHookTest, TheAssertionBoxIsAskedOnlyWhenEnabled) {
  quern::ThrowSite site{"a.cpp", 1, "f"};
  quern::set_assertion_box(&scripted_box);
  g_box_calls = 0;
  // With boxes disabled the result is false and the installed box isn't called.
  EXPECT_FALSE(quern::report_exception_(site, std::runtime_error("r")));
  EXPECT_EQ(g_box_calls, 0);

  quern::assertion_boxes_enabled = true;
  // Only answer 0 gives true. 1 and the unlisted 7 give false, and 2 aborts, which is tested
  // separately below.
  struct Case {
    int answer;
    bool result;
  } cases[] = {{0, true}, {1, false}, {7, false}};
  for (const Case& c : cases) {
    g_box_answer = c.answer;
    EXPECT_EQ(quern::report_exception_(site, std::runtime_error("boom")), c.result);
  }
  EXPECT_EQ(g_box_message, "boom");
  g_box_answer = 0;
  EXPECT_TRUE(quern::report_unknown_exception_(site));
  EXPECT_EQ(g_box_message, "Unknown Exception");
  g_box_answer = 2;
  // The abort happens in the child process gtest starts for EXPECT_EXIT, so this process goes on
  // to the clean-up.
  EXPECT_EXIT(quern::report_exception_(site, std::runtime_error("abort")), testing::KilledBySignal(SIGABRT), "");
  quern::assertion_boxes_enabled = false;
  quern::set_assertion_box(nullptr);
}

namespace {

// Becomes the current allocator when constructed and gives way to the previous one when destroyed.
// Memory comes from ::operator new, so deallocate_ has to pair it with ::operator delete.
class CountingAllocator : public quern::Allocator {
 public:
  int allocations = 0;
  bool fail = false;

 protected:
  void* allocate_(size_t size) override {
    ++allocations;
    return fail ? nullptr : ::operator new(size);
  }
  void deallocate_(void* p) override { ::operator delete(p); }
};

}  // namespace

TEST(AllocatorTest, AllocatorsStackLastInFirstOut) {
  quern::Allocator* base = &quern::Allocator::current();
  {
    CountingAllocator outer;
    EXPECT_EQ(&quern::Allocator::current(), &outer);
    {
      CountingAllocator inner;
      // Allocated and freed while inner is still current, so both calls reach the same allocator.
      quern::Allocator::deallocate(quern::Allocator::allocate(16));
      EXPECT_EQ(inner.allocations, 1);
      EXPECT_EQ(outer.allocations, 0);
    }
    EXPECT_EQ(&quern::Allocator::current(), &outer);
  }
  EXPECT_EQ(&quern::Allocator::current(), base);
  void* p = quern::Allocator::allocate(8);
  EXPECT_NE(p, nullptr);
  quern::Allocator::deallocate(p);
}

TEST(AllocatorTest, AFailedAllocationIsReportedAndThrown) {
  CountingAllocator failing;
  // allocate_ now returns null, which the static allocate has to turn into an exception; reaching
  // FAIL() means it handed the null back.
  failing.fail = true;
  try {
    quern::Allocator::allocate(32);
    FAIL();
  } catch (const quern::Exception& e) {
    EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
  }
  // 25 is the line of the throw inside Allocator::allocate, so this number has to follow when that
  // statement moves.
  EXPECT_EQ(quern::last_throw_site.line, 25);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::Allocator::allocate");
}
