#include "framework/shell/crash_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/crash/recording_crash_app.h"
#include "quern/quern_test_support.h"
#include "platform/modules.h"
#include "platform/sysinfo.h"
#include "support/scratch_folder.h"
#include "win32/dbghelp.h"
#include "win32/threads.h"

namespace crash_test {
// A frame the stack walk can name: the test binary exports its symbols. It stays a frame of its
// own in an optimised build too: not inlined, and the capture returns into it rather than being
// its tail call, so the captured return address lies inside it.
__attribute__((noinline)) void capture_here(CONTEXT* context) {
  GetThreadContext(GetCurrentThread(), context);
  asm volatile("" ::: "memory");
}
}  // namespace crash_test

namespace {

std::string format(const char* pattern, unsigned long long a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, a);
  return buffer;
}

// A hand-made crash: registers with known values, a two-frame chain outside every module.
struct SyntheticCrash {
  alignas(16) uint64_t slot[8] = {};
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};

  explicit SyntheticCrash(DWORD code) {
    record.ExceptionCode = code;
    record.ExceptionAddress = reinterpret_cast<void*>(0x10);
    slot[0] = reinterpret_cast<uint64_t>(&slot[4]);
    slot[1] = 0x20;
    context.Rip = 0x10;
    context.Rbp = reinterpret_cast<uint64_t>(&slot[0]);
    context.Eax = 0x1;
    context.Ebx = 0xB;
    context.Ecx = 0xC;
    context.Edx = 0xD;
    context.Esi = 0x51;
    context.Edi = 0xD1;
    context.Eip = 0x10;
    context.Esp = 0x5000;
    context.Ebp = 0x6000;
    context.SegCs = 0x33;
    context.SegSs = 0x2B;
    context.EFlags = 0x246;
  }

  std::string frames() const {
    return format("00000010  %08llX  0000:00000000 \r\n", reinterpret_cast<uint64_t>(&slot[0])) +
           format("00000020  %08llX  0000:00000000 \r\n", reinterpret_cast<uint64_t>(&slot[4]));
  }
};

// The system line names the system the test runs on (the platform's own table of cases).
const std::string kTail =
    "EAX:00000001 EBX:0000000B ECX:0000000C EDX:0000000D ESI:00000051 EDI:000000D1\r\n"
    "EIP:00000010 ESP:00005000  EBP:00006000\r\n"
    "CS:0033 SS:002B DS:0000 ES:0000 FS:0000 GS:0000\r\n"
    "Flags:00000246\r\n"
    "\r\n"
    "System: " + platform::system_description() + "\r\n";

// Runs without the debug-help library unless a test puts it back.
class CrashReportTest : public testing::Test {
 protected:
  CrashReportTest() { platform::unregister_module("IMAGEHLP.DLL"); }
  ~CrashReportTest() override {
    platform::debug::register_imagehlp_module();
    platform::set_os_version(platform::OsVersion{});
  }
  std::string thread() const { return format("%llX", GetCurrentThreadId()); }
};

TEST_F(CrashReportTest, AccessViolationWithoutDebugHelpOrApplication) {
  SyntheticCrash crash(0xC0000005);
  bool usable = true;
  EXPECT_EQ(Loom::BuildCrashReport(&crash.pointers, &usable),
            "Exception: Access Violation (code 0xc0000005) at address 00000010 in thread " + thread() +
                "\r\n"
                "Module: \r\n"
                "Logical Address: 0000:00000000\r\n"
                "\r\n" +
                crash.frames() + "\r\n" + kTail);
  EXPECT_FALSE(usable);
}

TEST_F(CrashReportTest, UnlistedCodeTakesTheUnnamedLine) {
  SyntheticCrash crash(0xE06D7363);
  platform::OsVersion nine;
  nine.platform_id = 1;
  nine.major = 4;
  nine.minor = 10;
  nine.build = 2222;
  nine.service_pack = "A";
  platform::set_os_version(nine);
  const std::string report = Loom::BuildCrashReport(&crash.pointers, nullptr);
  EXPECT_EQ(report.substr(0, report.find("\r\n") + 2),
            "Unknown exception: (code 0xe06d7363) at address 00000010 in thread " + thread() + "\r\n");
  // Whatever version the platform answers the program with, the report names the real system.
  EXPECT_EQ(report.substr(report.rfind("System: ")), "System: " + platform::system_description() + "\r\n");
  EXPECT_EQ(report.find("Windows"), std::string::npos) << report;
}

TEST_F(CrashReportTest, ApplicationPartAndClipboard) {
  crash_test::RecordingCrashApp app;
  app.report_info = "Level: 3\r\n";
  SyntheticCrash crash(0xC0000094);
  const std::string report = Loom::BuildCrashReport(&crash.pointers, nullptr);
  EXPECT_EQ(report.substr(report.size() - kTail.size() - 12), kTail + "\r\nLevel: 3\r\n");
  EXPECT_EQ(app.clipboard, report);

  // The application's extra text follows its report info.
  app.extra_text = "Fields: 4\r\n";
  const std::string extended = Loom::BuildCrashReport(&crash.pointers, nullptr);
  EXPECT_EQ(extended.substr(extended.size() - kTail.size() - 23), kTail + "\r\nLevel: 3\r\nFields: 4\r\n");
}

TEST_F(CrashReportTest, StackWalkNamesFramesWithTheDebugHelp) {
  platform::debug::register_imagehlp_module();
  SyntheticCrash crash(0xC0000005);
  crash_test::capture_here(&crash.context);
  bool usable = false;
  const std::string report = Loom::BuildCrashReport(&crash.pointers, &usable);
  EXPECT_TRUE(usable);
  const std::string first = format("%08llX ", crash.context.Rbp) + format("%08llX crash_test::capture_here(CONTEXT*)+", crash.context.Rip);
  EXPECT_NE(report.find(first), std::string::npos) << report;
  EXPECT_NE(report.find("\r\nParams: "), std::string::npos) << report;
}

TEST_F(CrashReportTest, ExceptionNameTable) {
  EXPECT_STREQ(Loom::CrashExceptionName(0xC0000005), "Access Violation");
  EXPECT_STREQ(Loom::CrashExceptionName(0x00000000), "Wait 0");
  EXPECT_STREQ(Loom::CrashExceptionName(0xC000013A), "Ctrl+C Exit");
  EXPECT_STREQ(Loom::CrashExceptionName(0xC00000FD), "Stack Overflow");
  EXPECT_EQ(Loom::CrashExceptionName(0xE06D7363), nullptr);
  EXPECT_EQ(Loom::CrashExceptionName(0xFFFFFFFF), nullptr);
}

TEST(CrashMapNames, SymbolsAndLinesFromAHandMadeMap) {
  const std::string map = quern_test::read_bytes(std::string(std::getenv("FH_SOURCE_DIR")) + "/tests/fixtures/crash/game.map");
  ASSERT_FALSE(map.empty());
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"Logical Address: 0001:00000234\r\n",
       "Logical Address: world::draw(int)+0x34\r\n    world.obj line 13 +0x4\r\n"},
      {"x 0001:00000100 y", "x world::tick()\r\n    world.obj line 10 +0x0 y"},
      {"0002:00000012", "_main+0x2"},
      {"0002:00000020", "_helper_again"},  // a later line for the same address wins
      {"0003:00000010", "0003:00000010"},  // no symbols in that section
      {"0002:00000005", "0002:00000005"},  // below the section's first symbol
      {"00g1:00000100", "00g1:00000100"},  // not hexadecimal
      {"tail 0001:0000010", "tail 0001:0000010"},  // fewer than 13 characters left
  };
  for (const Row& r : rows) {
    std::string report = r.in;
    Loom::ResolveMapNamesFrom(map, report);
    EXPECT_EQ(report, r.out) << r.in;
  }
}

TEST(CrashMapNames, TheMapFileOfTheCurrentFolder) {
  test_support::ScratchFolder folder("fh-map");
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  std::string report = "Logical Address: 0001:00000100\r\n";
  Loom::ResolveMapNames(report);
  EXPECT_EQ(report, "Logical Address: 0001:00000100\r\n");  // no map file: unchanged
  std::ofstream(folder / "fernhollow.map", std::ios::binary)
      << quern_test::read_bytes(std::string(std::getenv("FH_SOURCE_DIR")) + "/tests/fixtures/crash/game.map");
  Loom::ResolveMapNames(report);
  EXPECT_EQ(report, "Logical Address: world::tick()\r\n    world.obj line 10 +0x0\r\n");
  ASSERT_EQ(chdir(old_cwd), 0);
}

}  // namespace
