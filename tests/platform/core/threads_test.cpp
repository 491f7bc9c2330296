/*
 * Starts, suspends, ends and inspects threads through the Win32-style and C runtime calls, then
 * checks priorities, affinity and thread-local slots. Most tests hand a Job to wait_then_return,
 * which blocks on the job's event, so the test decides when the thread may finish. Jobs live on
 * the test's stack and must outlast the thread's last use of them, so each test waits for the
 * thread's handle or for the run count. Settings of the process or the main thread are put back,
 * since later tests share them.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <thread>

#include "platform/threads.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace {

// Shared by a test and its thread. go and result are plain because the test sets them before it
// creates the thread; seen_id and runs are atomic because the thread writes them while the test
// may be reading.
struct Job {
  HANDLE go = nullptr;
  std::atomic<DWORD> seen_id{0};
  std::atomic<int> runs{0};
  DWORD result = 0;
};

DWORD WINAPI wait_then_return(LPVOID p) {
  Job* job = static_cast<Job*>(p);
  job->seen_id = GetCurrentThreadId();
  WaitForSingleObject(job->go, INFINITE);
  // Copied out first, because the job may be gone as soon as runs goes up.
  const DWORD result = job->result;
  // The last touch of the job: a test that saw the run may end, and the job with it.
  ++job->runs;
  return result;
}

TEST(Threads, ExitCodeIsStillActiveUntilTheThreadEnds) {
  Job job;
  job.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  job.result = 7;
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, wait_then_return, &job, 0, &id);
  ASSERT_NE(t, nullptr);
  DWORD code = 0;
  // go is not set yet, so the thread cannot have returned, whether or not it has started running.
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);

  SetEvent(job.go);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(job.seen_id.load(), id);
  EXPECT_EQ(GetThreadId(t), id);
  EXPECT_NE(id, GetCurrentThreadId());
  // Thread ids are multiples of 4, as on Windows.
  EXPECT_EQ(id % 4, 0u);
  EXPECT_TRUE(CloseHandle(t));
  EXPECT_TRUE(CloseHandle(job.go));
}

TEST(Threads, SuspendedThreadStartsOnResume) {
  Job job;
  // Already set, so the suspension is the one thing that keeps the thread from running through.
  job.go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  job.result = 3;
  HANDLE t = CreateThread(nullptr, 64 * 1024, wait_then_return, &job, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  EXPECT_EQ(job.runs.load(), 0);
  // Returns the suspend count before the call: 1 for the thread created suspended, and 0 below
  // once it has run.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(job.runs.load(), 1);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
  CloseHandle(job.go);
}

TEST(Threads, TerminateReleasesWaitersAndFlagsTheThread) {
  // Terminated before it ever ran: the routine is skipped.
  Job never;
  // Already set, so the routine would not block if it ran; it would return 0 and not the 99
  // expected below.
  never.go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE suspended = CreateThread(nullptr, 0, wait_then_return, &never, CREATE_SUSPENDED, nullptr);
  ASSERT_TRUE(TerminateThread(suspended, 99));
  EXPECT_EQ(WaitForSingleObject(suspended, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(suspended, &code);
  EXPECT_EQ(code, 99u);
  CloseHandle(suspended);

  // A running thread keeps running, sees the request and ends; its exit code stays the one given.
  struct Spin {
    std::atomic<bool> started{false};
    HANDLE done;
  } spin;
  spin.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        Spin* s = static_cast<Spin*>(p);
        s->started = true;
        while (!platform::thread_termination_requested()) std::this_thread::yield();
        // Tells the test that the routine is finished with spin; nothing after this touches it.
        SetEvent(s->done);
        return 5;
      },
      &spin, 0, nullptr);
  while (!spin.started) std::this_thread::yield();
  ASSERT_TRUE(TerminateThread(t, static_cast<DWORD>(-1)));
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  // A signalled thread handle does not show that the routine has finished. spin and its event must
  // stay alive until done is set.
  EXPECT_EQ(WaitForSingleObject(spin.done, INFINITE), WAIT_OBJECT_0);
  GetExitCodeThread(t, &code);
  // The code given to TerminateThread, -1 as a DWORD, wins over the 5 the routine returns later.
  EXPECT_EQ(code, 0xFFFFFFFFu);
  CloseHandle(t);
  CloseHandle(spin.done);
}

TEST(Threads, RuntimeFormsRunAndAHandleClosedEarlyLeavesTheThreadRunning) {
  // Static so that the lambda can use it without a capture; only a captureless lambda converts to
  // the plain function pointer _beginthread takes.
  static HANDLE ran;
  ran = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // A handle from _beginthread is closed by the runtime when the thread ends, so the test only
  // compares it with -1 and neither waits on it nor closes it.
  uintptr_t self_closing = _beginthread([](void*) { SetEvent(ran); }, 0, nullptr);
  ASSERT_NE(self_closing, static_cast<uintptr_t>(-1));
  EXPECT_EQ(WaitForSingleObject(ran, INFINITE), WAIT_OBJECT_0);

  unsigned id = 0;
  uintptr_t ex = _beginthreadex(nullptr, 0, [](void*) -> unsigned { return 42; }, nullptr, 0, &id);
  ASSERT_NE(ex, 0u);
  // _beginthreadex leaves the handle to the caller, who may wait on it and must close it.
  HANDLE h = reinterpret_cast<HANDLE>(ex);
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(GetThreadId(h), id);
  CloseHandle(h);

  Job job;
  job.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE early = CreateThread(nullptr, 0, wait_then_return, &job, 0, nullptr);
  ASSERT_TRUE(CloseHandle(early));
  DWORD unused;
  // The thread is still blocked on go, but the closed handle no longer leads to it.
  EXPECT_FALSE(GetExitCodeThread(early, &unused));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetEvent(job.go);
  while (job.runs.load() == 0) std::this_thread::yield();
  // Without a thread handle, the run count is what shows that the thread has finished with go and
  // the job.
  CloseHandle(job.go);
  CloseHandle(ran);
}

TEST(Threads, TheCurrentThreadDuplicatesIntoARealHandle) {
  HANDLE main_thread = nullptr;
  DWORD seen_code = 0, seen_id = 0, seen_wait = 0;
  std::thread([&] {
    // GetCurrentThread yields a pseudo-handle that means whichever thread uses it. The duplicate
    // names this thread for good, so another thread can ask about it.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                                FALSE, 0));
    DWORD code = 0;
    // Read from another thread while the first one still runs.
    std::thread([&] {
      GetExitCodeThread(main_thread, &code);
      seen_id = GetThreadId(main_thread);
      seen_wait = WaitForSingleObject(main_thread, 0);
    }).join();
    seen_code = code;
  }).join();
  // The outer thread was blocked in the inner join while these were read, so it was certainly
  // still running.
  EXPECT_EQ(seen_code, STILL_ACTIVE);
  EXPECT_NE(seen_id, 0u);
  EXPECT_EQ(seen_wait, WAIT_TIMEOUT);
  // A thread the layer did not start ends with code 0 and signals its handle.
  EXPECT_EQ(WaitForSingleObject(main_thread, INFINITE), WAIT_OBJECT_0);
  // Starts at 1 so that the 0 expected below must have been written by the call.
  DWORD code = 1;
  GetExitCodeThread(main_thread, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(CloseHandle(main_thread));
  EXPECT_FALSE(CloseHandle(main_thread));
}

TEST(Threads, CreationFailureCanBeInjected) {
  platform::set_thread_creation_fails(true);
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, wait_then_return, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The two runtime calls report failure differently: _beginthread with -1, _beginthreadex with 0.
  EXPECT_EQ(_beginthread([](void*) {}, 0, nullptr), static_cast<uintptr_t>(-1));
  EXPECT_EQ(_beginthreadex(nullptr, 0, [](void*) -> unsigned { return 0; }, nullptr, 0, nullptr), 0u);
  // Switched off before the null routine is tried; otherwise the injected failure could hide the
  // argument check, and later tests could start no threads.
  platform::set_thread_creation_fails(false);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Threads, PrioritiesAndAffinityAreRecorded) {
  HANDLE self = GetCurrentThread();
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
  ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_HIGHEST);
  // 3 and -3 lie just outside the range from lowest to highest, -2 to 2, and 14 just below the
  // time-critical 15.
  for (int bad : {3, -3, 14, 0x10000}) {
    EXPECT_FALSE(SetThreadPriority(self, bad)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_NORMAL));

  // Below normal, the thread's timed waits may end 4 ms late, so its wakeups fold together; back
  // at normal they are on time again. A thread it starts runs at normal priority, on time.
  const int on_time = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  // The slack is in nanoseconds, so 4000000 is the 4 ms above. If the thread began with that much,
  // the change could not be seen.
  ASSERT_LT(on_time, 4000000);
  ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 4000000);
  static std::atomic<int> started_slack{0};
  auto report_slack = [](void*) -> DWORD {
    started_slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    return 0;
  };
  // Created while this thread still has the long slack. Linux passes a creator's slack on to a new
  // thread, so an on-time value shows that it was reset.
  HANDLE started = CreateThread(nullptr, 0, report_slack, nullptr, 0, nullptr);
  ASSERT_NE(started, nullptr);
  ASSERT_EQ(WaitForSingleObject(started, INFINITE), WAIT_OBJECT_0);
  CloseHandle(started);
  EXPECT_EQ(started_slack.load(), on_time);
  ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), on_time);

  // Returns the mask it replaces, which is kept to restore the affinity. The restoring call in
  // turn returns the 1 set here, and 0 means failure.
  const DWORD_PTR all = SetThreadAffinityMask(self, 1);
  ASSERT_NE(all, 0u);
  EXPECT_EQ(all & 1, 1u);
  EXPECT_EQ(SetThreadAffinityMask(self, all), 1u);
  EXPECT_EQ(SetThreadAffinityMask(self, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A processor beyond the 32 a 32-bit process can see.
  EXPECT_EQ(SetThreadAffinityMask(self, DWORD_PTR{1} << 40), 0u);

  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
  ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), REALTIME_PRIORITY_CLASS);
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x1234));
  // The class belongs to the whole process, so it goes back to normal for the tests that follow.
  ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
}

TEST(Threads, ThreadLocalSlotsArePerThreadAndFreshAfterReallocation) {
  const DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1, theirs = 2;
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  // Starts non-null so that the null expected from a thread that has stored nothing must come from
  // TlsGetValue.
  void* seen_before = &mine;
  void* seen_after = nullptr;
  std::thread([&] {
    seen_before = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    seen_after = TlsGetValue(slot);
  }).join();
  EXPECT_EQ(seen_before, nullptr);
  EXPECT_EQ(seen_after, &theirs);
  // Null may be a stored value or a failure, and only the last error tells them apart. A
  // successful read therefore has to clear this leftover code.
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  ASSERT_TRUE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(TlsFree(slot));
  EXPECT_FALSE(TlsSetValue(slot, &mine));
  // The next allocation of the same index starts empty for every thread.
  const DWORD again = TlsAlloc();
  // The checks after this rely on the freed index being handed out again: the old &mine must not
  // show through in the new slot.
  ASSERT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
  EXPECT_EQ(TlsGetValue(5000), nullptr);
}

}  // namespace
