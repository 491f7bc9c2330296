/*
 * Tests the call stack written as text and the minidumps that go with it. Several tests walk a
 * FakeStack, a frame chain built by hand with made-up registers, with FakeSymbols supplying names
 * and types where parameters matter; another walks the real stack of its own thread. The logger's
 * time limit runs on a virtual clock, so it passes only when a test advances it. The dump tests
 * write from the same fake registers, read the file back and compare. Their path and suffix are
 * process-wide settings that have to be cleared after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quern/crash/fake_symbols.h"
#include "platform/clock.h"
#include "platform/debug_dump.h"
#include "q/minidump.h"
#include "win32/handles.h"
#include "win32/threads.h"
#include "quern/quern_test_support.h"
#include "support/scratch_folder.h"
#include "support/wait.h"

namespace crash_test {
// A frame the walk can name: the test binary exports its symbols.
int named_frame(int x) { return x * 3 + 1; }
}  // namespace crash_test

namespace {

using crash_test::FakeSymbols;
using platform::debug::FrameSymbol;

// Pads to at least eight digits like the logger's addresses, so 0xABC is 0x00000ABC; a longer
// address simply takes more digits.
std::string hex(const void* p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%08llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buffer;
}

// A stack laid out by hand: frame 0 at slot 0 (its parameters in slots 2 to 15), frame 1 at
// slot 16 with a return address into named_frame, and the chain's end after it.
struct FakeStack {
  // Zero-filled, which is what ends the chain: the last frame finds no saved frame pointer and no
  // return address.
  alignas(16) uint64_t slot[32] = {};
  CONTEXT context{};

  // With false, slots 0 and 1 stay zero and frame 0 is the only one.
  explicit FakeStack(bool two_frames = true) {
    if (two_frames) {
      // The usual frame layout: the caller's frame pointer where Rbp points, and the return
      // address in the next eight bytes.
      slot[0] = reinterpret_cast<uint64_t>(&slot[16]);
      // One byte past the start, so the address is still inside the function if a walker takes one
      // off to get back into the call.
      slot[1] = reinterpret_cast<uint64_t>(&crash_test::named_frame) + 1;
    }
    // Not the address of any real function. The symbol table of the first test is keyed by it, and
    // the dump tests expect it as the crash address.
    context.Rip = 0xABC;
    context.Rbp = reinterpret_cast<uint64_t>(&slot[0]);
    context.Rsp = reinterpret_cast<uint64_t>(&slot[0]);
  }
  // Bytes from slot 0, where Rbp points, at eight per slot: slot 5 is at offset 40.
  uint64_t offset_of(int i) const { return 8u * static_cast<unsigned>(i); }
};

TEST(CallStack, FramesWithTypedParameters) {
  FakeSymbols symbols;
  FakeStack stack;
  static const char abc[] = "abc";
  static const char hello[] = "hello";
  static const char16_t wide[] = u"wide";
  const float v[3] = {1.5f, 2.0f, -3.0f};
  stack.slot[2] = reinterpret_cast<uint64_t>(abc);
  stack.slot[3] = reinterpret_cast<uint64_t>(hello);  // the string object's first word
  stack.slot[4] = 42;
  // An address that cannot be read, so the pointer is printed with <bad ptr> in place of the value
  // behind it.
  stack.slot[5] = 0x10;
  // Three floats take 12 bytes, all of slot 6 and half of slot 7, which is why the next parameter
  // starts at slot 8.
  std::memcpy(&stack.slot[6], v, sizeof v);
  stack.slot[8] = reinterpret_cast<uint64_t>(wide);
  stack.slot[9] = 0;
  stack.slot[10] = 'x';
  stack.slot[11] = 1;
  // A pointer to a pointer: slot 12 points to slot 13, which holds the address of slot 4. The log
  // shows the address of slot 13 and, in brackets, that of slot 4; it does not go on to the 42
  // stored there.
  stack.slot[12] = reinterpret_cast<uint64_t>(&stack.slot[13]);
  stack.slot[13] = reinterpret_cast<uint64_t>(&stack.slot[4]);
  // All 32 bits set, so the unsigned type must print 4294967295 where a signed reading would give
  // -1.
  stack.slot[14] = 0xFFFFFFFFu;

  const ULONG char_t = symbols.basic(2), int_t = symbols.basic(6);
  // The full library name, which the log is expected to shorten to "string", just as
  // Vector3<float> becomes Vector3F.
  const ULONG str_t =
      symbols.class_named(u"_STL::basic_string<char,_STL::char_traits<char>,_STL::allocator<char> >");
  // The local tmp shares slot 4 with n and must be missing from the output, because only
  // parameters are listed. The last entry has a class the logger cannot print, so its type and
  // name appear without a value.
  symbols.frames[0xABC] = {
      {"p", symbols.pointer_to(char_t), SYMFLAG_PARAMETER, stack.offset_of(2)},
      {"s", str_t, SYMFLAG_PARAMETER, stack.offset_of(3)},
      {"n", int_t, SYMFLAG_PARAMETER, stack.offset_of(4)},
      {"tmp", int_t, SYMFLAG_LOCAL, stack.offset_of(4)},
      {"bad", symbols.pointer_to(int_t), SYMFLAG_PARAMETER, stack.offset_of(5)},
      {"v", symbols.class_named(u"quern::math::Vector3<float>"), SYMFLAG_PARAMETER, stack.offset_of(6)},
      {"w", symbols.pointer_to(symbols.basic(3)), SYMFLAG_PARAMETER, stack.offset_of(8)},
      {"nul", symbols.pointer_to(char_t), SYMFLAG_PARAMETER, stack.offset_of(9)},
      {"c", char_t, SYMFLAG_PARAMETER, stack.offset_of(10)},
      {"flag", symbols.basic(10), SYMFLAG_PARAMETER, stack.offset_of(11)},
      {"pp", symbols.pointer_to(symbols.pointer_to(int_t)), SYMFLAG_PARAMETER, stack.offset_of(12)},
      {"u", symbols.basic(14), SYMFLAG_PARAMETER, stack.offset_of(14)},
      {"o", symbols.class_named(u"Other"), SYMFLAG_PARAMETER, stack.offset_of(15)},
  };

  // On the virtual clock the walk's five-second cut-off never comes, however slow the machine.
  platform::clock::VirtualScope clock(1000);
  quern::CallStackLogger logger;
  logger.context = &stack.context;
  std::ostringstream out;
  logger.log_call_stack(out);
  // Put together from pieces because the two slot addresses differ from run to run. The second
  // frame's name already carries "(int)"; the empty brackets after it are the logger's own list,
  // as no parameters are registered for that frame.
  EXPECT_EQ(out.str(), "\nCallStack:\n\n"
                       "0x00000ABC(char* p = \"abc\", string s = \"hello\", int n = 42, int* bad = 0x00000010(<bad ptr>), "
                       "Vector3F v = {1.5, 2, -3}, WCHAR* w = \"wide\", char* nul = <bad string>, char c = 'x', "
                       "bool flag = true, int** pp = " +
                           hex(&stack.slot[13]) + "(" + hex(&stack.slot[4]) +
                           "), ULONG u = 4294967295, Other o);\n"
                           "crash_test::named_frame(int)();\n"
                           "\n");
}

// Two codes have no name: 4 lies in a gap of the table and 32 just past its end. Both must give
// unknown_type.
TEST(CallStack, BasicTypeNames) {
  const std::pair<ULONG, const char*> table[] = {{0, "no_type"},   {1, "void"},    {2, "char"},     {3, "WCHAR"},
                                                 {6, "int"},       {7, "UINT"},    {8, "float"},    {9, "BCD"},
                                                 {10, "bool"},     {13, "long"},   {14, "ULONG"},   {25, "currency"},
                                                 {26, "date"},     {27, "variant"}, {28, "complex"}, {29, "bit"},
                                                 {30, "BSTR"},     {31, "HRESULT"}, {4, "unknown_type"}, {32, "unknown_type"}};
  for (const auto& row : table) EXPECT_STREQ(quern::TypeAndValue::basic_type_name(row.first), row.second) << row.first;
}

TEST(CallStack, WalkThatHangsIsCutOffAfterFiveSeconds) {
  // Lives on after the test: the cut-off walker may still be inside it. Each run has its own, so
  // a repeat never meets the last run's promise or release.
  struct Hang {
    FakeSymbols symbols;
    std::promise<void> entered;
    std::atomic<bool> release{false};
  };
  // Never deleted, so the entries also survive the destruction of statics at exit, when a cut-off
  // walker could still be using one.
  static std::vector<std::unique_ptr<Hang>>* runs = new std::vector<std::unique_ptr<Hang>>;
  Hang* hang = runs->emplace_back(new Hang).get();
  FakeSymbols* symbols = &hang->symbols;
  std::promise<void>& entered = hang->entered;
  std::atomic<bool>& release = hang->release;
  // Stands for a symbol query that never returns: it reports that the walk has arrived, then
  // sleeps in real time until released, whatever the virtual clock says.
  symbols->on_query = [hang] {
    hang->entered.set_value();
    while (!hang->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  platform::clock::VirtualScope clock(1000);
  FakeStack stack(false);
  std::ostringstream out;
  std::thread logging([&] {
    quern::CallStackLogger logger;
    logger.context = &stack.context;
    logger.log_call_stack(out);
  });
  // Time may move only once the walk is stuck in the query; before that the logger might still
  // finish normally.
  entered.get_future().wait();
  // The logger must be inside its timed wait before time moves, or its deadline starts late.
  EXPECT_TRUE(test_support::eventually([] { return platform::clock::timed_virtual_waiters() > 0; }))
      << "the logger never began its timed wait";
  // Read before the clock moves. Taken afterwards, the count could already include the logger's
  // new wait, and the check for a rise would then fail.
  const uint64_t waits = platform::clock::timed_virtual_waits_begun();
  // One millisecond short of the 5000 ms limit, so the logger must wake, see that time is left and
  // wait again.
  platform::clock::advance_ms(4999);
  // The logger has looked at the new time and gone back to waiting.
  EXPECT_TRUE(test_support::eventually([&] { return platform::clock::timed_virtual_waits_begun() > waits; }));
  // Even the heading is held back until the wait is over.
  EXPECT_EQ(out.str(), "");  // still waiting
  platform::clock::advance_ms(1);
  logging.join();
  // The hook goes before the release, so that a further query by the freed walker does not fulfil
  // the promise a second time, which would throw.
  symbols->on_query = nullptr;
  release = true;
  platform::debug::set_symbol_provider(nullptr);
  EXPECT_EQ(out.str(), "\nCallStack:\n\n\nCallStack - log timeout error ( 5000 ms )\n");
}

// Runs each dump test with a scratch folder as the current directory, and feeds the dump writer
// the registers and slots of a FakeStack, so the contents expected in the file are known exactly.
class MinidumpTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  }
  void TearDown() override {
    quern::minidump_path.clear();
    quern::minidump_suffix.clear();
    // The old directory is restored here, before the members, the scratch folder among them, are
    // destroyed.
    ASSERT_EQ(chdir(old_cwd_), 0);
  }

  // The result points into the fixture, which has one record: a second call overwrites what the
  // first result points to. Each dump must therefore be written before the next call, as the
  // two-dump test does.
  EXCEPTION_POINTERS pointers_for(DWORD code) {
    record_ = EXCEPTION_RECORD{};
    record_.ExceptionCode = code;
    record_.ExceptionAddress = reinterpret_cast<void*>(stack_.context.Rip);
    return EXCEPTION_POINTERS{&record_, &stack_.context};
  }

  static platform::debug::Dump read(const std::string& path) {
    platform::debug::Dump dump;
    EXPECT_TRUE(platform::debug::read_dump(quern_test::read_bytes(path), &dump)) << path;
    return dump;
  }

  test_support::ScratchFolder folder_{"fh-minidump"};
  // The dump's walk of the call stack is never cut off by a slow machine.
  platform::clock::VirtualScope clock_{1000};
  FakeStack stack_;
  EXCEPTION_RECORD record_{};
  char old_cwd_[4096];
};

TEST_F(MinidumpTest, DumpHoldsTheExceptionAndTheStackAndTheLogTheCallStack) {
  EXCEPTION_POINTERS p = pointers_for(EXCEPTION_ACCESS_VIOLATION);
  const std::string path = folder_ / "crash.dmp";
  EXPECT_TRUE(quern::write_minidump_to(path.c_str(), &p));
  // The walk goes into the main log as it stands, continuing its last record.
  quern::main_log_stream()->flush();
  const std::string logged =
      quern_test::read_bytes(quern_test::linux_path(quern::main_log_stream()->buffer()->opened_path()));
  // Finds the last walk in the log, and the searches below start there, so frames from earlier
  // walks cannot satisfy them.
  const size_t at = logged.rfind("CallStack:");
  ASSERT_NE(at, std::string::npos) << logged;
  // No fake symbols are set up here, so the made-up address is printed in place of a name, while
  // named_frame is found through the exported symbols.
  EXPECT_NE(logged.find("0x00000ABC();", at), std::string::npos) << logged;
  EXPECT_NE(logged.find("crash_test::named_frame(int)();", at), std::string::npos) << logged;

  platform::debug::Dump dump = read(path);
  EXPECT_TRUE(dump.has_exception);
  EXPECT_EQ(dump.code, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(dump.address, 0xABCu);
  // In the dump's register list entry 6 is Rbp and entry 8 is Rip.
  EXPECT_EQ(dump.registers[6], stack_.context.Rbp);
  EXPECT_EQ(dump.registers[8], 0xABCu);
  EXPECT_EQ(dump.stack_address, stack_.context.Rsp);
  // Must stop the test if it fails, as the comparison reads all 256 bytes of the slots and would
  // run past a shorter copy.
  ASSERT_GE(dump.stack.size(), sizeof stack_.slot);
  EXPECT_EQ(std::memcmp(dump.stack.data(), stack_.slot, sizeof stack_.slot), 0);
  EXPECT_EQ(dump.process_id, static_cast<uint32_t>(getpid()));
  EXPECT_FALSE(dump.modules.empty());
  EXPECT_NE(dump.maps.find("[stack]"), std::string::npos);
}

TEST_F(MinidumpTest, SecondDumpKeepsTheFirstAsPrev) {
  EXCEPTION_POINTERS first = pointers_for(EXCEPTION_ACCESS_VIOLATION);
  // Both dumps go to this one path. The different exception codes show which is which: the newer
  // keeps the name, and the older moves to a name with ".prev" before the extension.
  quern::minidump_path = folder_ / "game.dmp";
  ASSERT_TRUE(quern::write_minidump(&first));
  EXCEPTION_POINTERS second = pointers_for(EXCEPTION_INT_DIVIDE_BY_ZERO);
  ASSERT_TRUE(quern::write_minidump(&second));
  EXPECT_EQ(read(folder_ / "game.dmp").code, EXCEPTION_INT_DIVIDE_BY_ZERO);
  EXPECT_EQ(read(folder_ / "game.prev.dmp").code, EXCEPTION_ACCESS_VIOLATION);
}

TEST_F(MinidumpTest, NamedAfterTheExecutableWithTheSuffix) {
  EXCEPTION_POINTERS p = pointers_for(EXCEPTION_ACCESS_VIOLATION);
  // The process's own suffix: a second run of this program beside it writes a dump of its own.
  const std::string suffix = "_late" + std::to_string(getpid());
  // With the path left empty the name is built from the executable's: for process 1234 it ends in
  // quern_crash_tests_late1234.dmp.
  quern::minidump_suffix = suffix;
  ASSERT_TRUE(quern::write_minidump(&p));
  // Beside the executable, the opener's first folder for a bare name.
  const std::string dump = quern_test::exe_folder() + "/quern_crash_tests" + suffix + ".dmp";
  EXPECT_EQ(read(dump).code, EXCEPTION_ACCESS_VIOLATION);
  // This dump lies beside the executable and not in the scratch folder, so it is removed by hand.
  std::filesystem::remove(dump);
}

}  // namespace

namespace crash_test {
// Walks three frames from its own, while they are all still live.
__attribute__((noinline)) void walk_here(void* out) {
  // The void* parameter keeps the printed signature at walk_here(void*), the text the test
  // compares, with no long vector type in it.
  auto* names = static_cast<std::vector<std::string>*>(out);
  CONTEXT context{};
  GetThreadContext(GetCurrentThread(), &context);
  STACKFRAME64 frame = platform::debug::frame_of(context);
  for (int i = 0; i < 3; ++i) {
    // A walk that ends early leaves fewer than three names, which makes the comparison in the test
    // fail.
    if (!StackWalk64(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &frame, &context, nullptr,
                     nullptr, nullptr, nullptr))
      return;
    // The name is written straight behind the structure, hence the 256 extra bytes, and
    // MaxNameLength tells the call how much room there is.
    alignas(IMAGEHLP_SYMBOL64) char buffer[sizeof(IMAGEHLP_SYMBOL64) + 256] = {};
    auto* symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(buffer);
    symbol->MaxNameLength = 256;
    DWORD64 displacement = 0;
    names->push_back(SymGetSymFromAddr64(GetCurrentProcess(), frame.AddrPC.Offset, &displacement, symbol) ? symbol->Name
                                                                                                          : "?");
  }
}
__attribute__((noinline)) void inner_frame(void* names) {
  walk_here(names);
  // Keeps work to do after the call, so that the compiler cannot turn it into a jump that reuses
  // this frame; the walk would then miss inner_frame.
  asm volatile("");
}
__attribute__((noinline)) void outer_frame(void* names) {
  inner_frame(names);
  asm volatile("");
}
}  // namespace crash_test

namespace {

// The innermost function comes first, and each caller follows the function it called.
TEST(CallStack, WalksAndNamesRealFrames) {
  std::vector<std::string> names;
  crash_test::outer_frame(&names);
  EXPECT_EQ(names, (std::vector<std::string>{"crash_test::walk_here(void*)", "crash_test::inner_frame(void*)",
                                             "crash_test::outer_frame(void*)"}));
}

TEST(CallStack, UnreadableMemoryIsToldApart) {
  static const char text[] = "abc";
  EXPECT_FALSE(IsBadReadPtr(text, sizeof text));
  EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
  // Not null, but in the lowest page, which is not mapped, so a check for null alone would let it
  // through.
  EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<const void*>(16), 4));
  // The limit is the largest there is, so the check has to stop at the terminator and not try the
  // whole range.
  EXPECT_FALSE(IsBadStringPtrA(text, ~UINT_PTR(0)));
  EXPECT_TRUE(IsBadStringPtrA(reinterpret_cast<const char*>(16), ~UINT_PTR(0)));
  EXPECT_FALSE(IsBadStringPtrW(u"wide", 2));  // bounded before the terminator
}

}  // namespace
