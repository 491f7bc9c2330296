#include "win32/exceptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

// Says what it was given on stderr, where the death test reads it.
LONG WINAPI say_code(EXCEPTION_POINTERS* p) {
  std::fprintf(stderr, "filter: code %08X eip %08X\n", p->ExceptionRecord->ExceptionCode, p->ContextRecord->Eip);
  return EXCEPTION_CONTINUE_SEARCH;
}

void write_nowhere() {
  volatile uintptr_t nowhere = 16;
  *reinterpret_cast<volatile int*>(nowhere) = 1;
}

void divide_by_zero() {
  // Through the instruction itself: the compiler's own check would stop it first.
  int64_t quotient = 7, zero = 0;
  asm volatile("cqto\n\tidivq %1" : "+a"(quotient) : "r"(zero) : "rdx");
}

void illegal_instruction() { asm volatile("ud2"); }

TEST(UnhandledExceptionFilter, FaultsReachTheFilterWithTheirWindowsCodes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    void (*fault)();
    int signal;
    const char* said;
  } rows[] = {
      {write_nowhere, SIGSEGV, "filter: code C0000005 eip "},
      {divide_by_zero, SIGFPE, "filter: code C0000094 eip "},
      {illegal_instruction, SIGILL, "filter: code C000001D eip "},
  };
  for (const Row& r : rows) {
    EXPECT_EXIT(
        {
          SetUnhandledExceptionFilter(say_code);
          r.fault();
        },
        testing::KilledBySignal(r.signal), r.said);
  }
}

TEST(UnhandledExceptionFilter, EscapedExceptionsAndRaisedOnesEndWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(say_code);
        std::thread([] { throw std::logic_error("escapes"); }).join();
      },
      testing::ExitedWithCode(0x63), "filter: code E06D7363");
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(say_code);
        RaiseException(0xC0000017, EXCEPTION_NONCONTINUABLE, 0, nullptr);
      },
      testing::ExitedWithCode(0x17), "filter: code C0000017");
}

TEST(UnhandledExceptionFilter, ReplacingAnswersTheFormerFilter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child: the handlers, once installed, stay for the process's life.
  EXPECT_EXIT(
      {
        const bool first = SetUnhandledExceptionFilter(say_code) == nullptr;
        const bool replaced = SetUnhandledExceptionFilter(nullptr) == say_code;
        SetErrorMode(SEM_NOGPFAULTERRORBOX);
        const bool mode = SetErrorMode(0) == SEM_NOGPFAULTERRORBOX;
        std::fprintf(stderr, "%d %d %d\n", first, replaced, mode);
        // Without a filter a fault ends the process as the signal would.
        write_nowhere();
      },
      testing::KilledBySignal(SIGSEGV), "1 1 1");
}

}  // namespace
