/*
 * Runs the Win32-style waits, events, mutexes, critical sections and interlocked operations
 * through their public calls and checks return codes, last errors and who owns what. Timed waits
 * run either under a VirtualScope, where time moves only when a test moves it, or against the real
 * clock. Where blocking or ownership matters, a second thread makes the call and stores its answer
 * in captured locals; the test joins that thread before it reads them. Last errors are read
 * straight after the call they belong to, since a later call may replace them. Many steps lean on
 * the state the step before left behind, so their order matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "support/wait.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/threads.h"
#include "win32/time.h"

namespace {

TEST(Waits, VirtualClockDrivesATimedWaitToItsTimeOut) {
  platform::clock::VirtualScope scope(5000);
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> done{false};
  DWORD result = 0, entered = 0, left = 0;
  // The three DWORDs need no atomics: they are written before the thread ends and read after join.
  // Only done is polled while the thread runs.
  std::thread waiter([&] {
    entered = GetTickCount();
    result = WaitForSingleObject(never, 500);
    left = GetTickCount();
    done = true;
  });
  // Only this loop moves time, so the wait can end no earlier than 500 virtual ms after it began.
  while (!done) {
    // Steps of 100 let the wait begin at some multiple of 100 past 5000. A waiter that enters at
    // 5200 has its deadline at 5700 and needs five more steps.
    platform::clock::advance_ms(100);
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_EQ(result, WAIT_TIMEOUT);
  // At least 500, not exactly: the loop may advance the clock again between the end of the wait
  // and the second GetTickCount.
  EXPECT_GE(left - entered, 500u);
  CloseHandle(never);
}

TEST(Waits, SleepOnAnotherThreadEndsAVirtualTimedWait) {
  platform::clock::VirtualScope scope;
  HANDLE never = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<DWORD> result{0};
  std::thread waiter([&] { result = WaitForSingleObject(never, 30); });
  // Time moves once the waiter has taken its deadline and waits; a Sleep reaching the deadline
  // ends the wait.
  const bool waits = test_support::eventually([] { return platform::clock::timed_virtual_waiters() > 0; });
  Sleep(30);
  waiter.join();
  // Checked after the join and with EXPECT, because leaving the test while the std::thread is
  // still joinable would terminate the process.
  EXPECT_TRUE(waits) << "the waiter never began its timed wait";
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
  CloseHandle(never);
}

TEST(Waits, SignalEndsAVirtualWaitWithoutTimePassing) {
  platform::clock::VirtualScope scope(100);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DWORD result = 0;
  std::thread waiter([&] { result = WaitForSingleObject(e, 1000); });
  // May run before or after the waiter reaches its wait. An auto-reset event stays set until a
  // wait takes it, so both orders give WAIT_OBJECT_0.
  SetEvent(e);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  // The clock began at 100 and nothing here advances it, so a wait that had used up any of its
  // 1000 ms would show.
  EXPECT_EQ(GetTickCount(), 100u);
  CloseHandle(e);
}

TEST(Waits, RealTimeOutsAndPolls) {
  // No VirtualScope in this test, so the 2 ms time-out below runs out in real time, while a
  // time-out of 0 only polls.
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(e, 2), WAIT_TIMEOUT);
  // The caller's own thread never ends while it waits for itself.
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Events, ManualStaysSetAndAutoIsTakenByOneWait) {
  HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  // The wait before this one took the initial set state and reset the event; the manual event
  // keeps its state until ResetEvent.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(automatic));
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  CloseHandle(manual);
  CloseHandle(automatic);
}

TEST(Waits, MultipleObjectsAnyAllAndBadArguments) {
  HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE c = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE abc[] = {a, b, c};
  // Any: the lowest signalled index, and only that one is taken.
  EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_OBJECT_0 + 1);
  // b was reset by the wait above, so the same call now finds c at index 2. With c taken as well,
  // the third call times out.
  EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_TIMEOUT);

  // All: nothing is taken until every object is signalled at once.
  SetEvent(a);
  SetEvent(b);
  // c is still reset from the any-waits above, so this fails although a and b are set.
  EXPECT_EQ(WaitForMultipleObjects(3, abc, TRUE, 0), WAIT_TIMEOUT);
  // Shows that the failed all-wait left a set. This wait takes it, so a must be set again below,
  // while b is still set from before.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  SetEvent(a);
  SetEvent(c);
  EXPECT_EQ(WaitForMultipleObjects(3, abc, TRUE, 0), WAIT_OBJECT_0);
  // The all-wait that succeeded reset all three auto-reset events, so nothing is left to take.
  EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_TIMEOUT);

  // The same handle twice in an all-wait is refused as a bad argument, whatever the state of the
  // event.
  HANDLE twice[] = {a, a};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(0, abc, FALSE, 0), WAIT_FAILED);
  // One handle over the limit; the count alone has to make the call fail.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, a);
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  CloseHandle(c);
  // One closed handle fails the whole call, even with live handles before it in the array.
  EXPECT_EQ(WaitForMultipleObjects(3, abc, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(c));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(c));
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Mutexes, NamedMutexSecondOpenReportsAlreadyExists) {
  // Seeds the very error a caller tests for. Creating a new mutex has to clear it, or the caller
  // would take a leftover code for a second open.
  SetLastError(ERROR_ALREADY_EXISTS);
  HANDLE first = CreateMutexW(nullptr, FALSE, u"PlatformCoreTestMutex");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  // Asks for initial ownership, which an open of an existing object ignores. The narrow name
  // reaches the object made with the wide one.
  HANDLE second = CreateMutexA(nullptr, TRUE, "PlatformCoreTestMutex");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The same object: the second open did not take ownership.
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  // Taken through first and released through second: ownership belongs to the thread and the
  // mutex, not to the handle used.
  ASSERT_TRUE(ReleaseMutex(second));

  // Names are case-sensitive; narrow names are windows-1251 ("Мьютекс").
  HANDLE other_case = CreateMutexA(nullptr, FALSE, "platformcoretestmutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE narrow = CreateMutexA(nullptr, FALSE, "\xCC\xFC\xFE\xF2\xE5\xEA\xF1");
  HANDLE wide = CreateMutexW(nullptr, FALSE, u"Мьютекс");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  // An event may not take a mutex's name.
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "PlatformCoreTestMutex"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // The name dies with its last handle.
  CloseHandle(first);
  CloseHandle(second);
  HANDLE fresh = CreateMutexA(nullptr, FALSE, "PlatformCoreTestMutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  for (HANDLE h : {fresh, other_case, narrow, wide}) CloseHandle(h);
}

TEST(Mutexes, OwnershipIsRecursiveAndOnlyTheOwnerReleases) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  // Created owned and then waited for once more, the mutex is held twice. It takes two releases to
  // free it, and a third has nothing to release.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  DWORD other_wait = 0;
  BOOL other_release = TRUE;
  DWORD other_error = 0;
  std::thread([&] {
    other_wait = WaitForSingleObject(m, 0);
    other_release = ReleaseMutex(m);
    // Read inside the thread, because the last error is kept per thread and would be lost to the
    // test otherwise.
    other_error = GetLastError();
  }).join();
  EXPECT_EQ(other_wait, WAIT_TIMEOUT);
  EXPECT_FALSE(other_release);
  EXPECT_EQ(other_error, static_cast<DWORD>(ERROR_NOT_OWNER));

  ASSERT_TRUE(ReleaseMutex(m));
  std::thread([&] { other_wait = WaitForSingleObject(m, 0); }).join();
  EXPECT_EQ(other_wait, WAIT_TIMEOUT);  // still held once
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  CloseHandle(m);
}

// Takes the mutex passed as its argument and returns without releasing it, so the thread ends as
// owner and leaves the mutex abandoned.
DWORD WINAPI take_and_quit(LPVOID m) {
  WaitForSingleObject(static_cast<HANDLE>(m), INFINITE);
  return 0;
}

TEST(Mutexes, AThreadEndingWhileOwningAbandonsTheMutex) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, take_and_quit, m, 0, nullptr);
  // The thread must have ended before the mutex is polled; until then the mutex could be free or
  // still owned.
  WaitForSingleObject(t, INFINITE);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  // Taken over: the next wait is an ordinary recursive one.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  // Two releases for two successful waits: WAIT_ABANDONED grants ownership just as WAIT_OBJECT_0
  // does.
  ReleaseMutex(m);
  ReleaseMutex(m);
  CloseHandle(t);

  // A thread the layer did not start abandons too; among several objects the index is kept.
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread([m] { WaitForSingleObject(m, INFINITE); }).join();
  HANDLE both[] = {e, m};
  // e is never set, so the answer can only come from m at index 1, and the code carries both the
  // index and the abandonment.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_ABANDONED_0 + 1);
  ReleaseMutex(m);
  CloseHandle(e);
  CloseHandle(m);
}

TEST(CriticalSections, AreRecursiveAndGuardAgainstMisuse) {
  // Zeroed but not initialized: entering must throw and not treat the zeros as a free section.
  CRITICAL_SECTION cs{};
  EXPECT_THROW(EnterCriticalSection(&cs), std::logic_error);
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_EQ(cs.RecursionCount, 2);
  EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());
  BOOL other_try = TRUE;
  bool other_leave_threw = false;
  std::thread([&] {
    other_try = TryEnterCriticalSection(&cs);
    // Caught within the thread, since an exception that escapes a std::thread's function ends the
    // whole process.
    try {
      LeaveCriticalSection(&cs);
    } catch (const std::logic_error&) {
      other_leave_threw = true;
    }
  }).join();
  EXPECT_FALSE(other_try);
  EXPECT_TRUE(other_leave_threw);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_EQ(cs.OwningThread, 0u);
  EXPECT_THROW(LeaveCriticalSection(&cs), std::logic_error);
  std::thread([&] {
    other_try = TryEnterCriticalSection(&cs);
    // Leaves again if it got in; otherwise the section would stay owned by a finished thread and
    // the contended loop below would block.
    if (other_try) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other_try);

  // Contended: every increment under the section survives.
  long total = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 5000; ++n) {
        EnterCriticalSection(&cs);
        // A plain long, so only the section keeps the sum right: 4 threads of 5000 steps give
        // 20000, and any lost update makes it less.
        ++total;
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(total, 20000);
  DeleteCriticalSection(&cs);
  // Deletion puts the section back among those that may not be entered, like the zeroed one at the
  // start.
  EXPECT_THROW(EnterCriticalSection(&cs), std::logic_error);
}

TEST(Interlocked, AnswersAsWindowsDoAndCountsUnderContention) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  // Returns the value before the addition, 5, while increment and decrement return the value after
  // it.
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 5);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(InterlockedExchange(&v, -1), 15);
  EXPECT_EQ(InterlockedCompareExchange(&v, 7, 0), -1);  // no match: unchanged
  EXPECT_EQ(v, -1);
  EXPECT_EQ(InterlockedCompareExchange(&v, 7, -1), -1);
  EXPECT_EQ(v, 7);
  volatile LONG top = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&top), static_cast<LONG>(0x80000000u));  // wraps as 32-bit
  void* volatile p = nullptr;
  int x;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &x, nullptr), nullptr);
  // Getting &x back shows that the compare-exchange above stored it; that call itself returned the
  // old null.
  EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &x);

  // volatile alone gives no atomicity. The total of 4 times 10000 holds only if each increment is
  // one indivisible step.
  volatile LONG counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 10000; ++n) InterlockedIncrement(&counter);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
