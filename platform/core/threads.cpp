#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "core/threads_internal.h"
#include "platform/threads.h"
#include "platform/waits.h"
#include "win32/errors.h"
#include "win32/threads.h"

namespace platform {

namespace {
// Thread ids are ours, multiples of 4 as on Windows, and never reused.
std::atomic<DWORD> g_next_id{4};
thread_local DWORD t_id = 0;
std::atomic<bool> g_creation_fails{false};
std::atomic<DWORD> g_priority_class{NORMAL_PRIORITY_CLASS};
// How late a timed wait may end: a few milliseconds for a thread below normal priority, so that
// the kernel folds its wakeups together, and the process's own at normal priority.
constexpr unsigned long kBackgroundTimerSlackNs = 4000000;
const unsigned long g_normal_timer_slack = [] {
  const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  return slack > 0 ? static_cast<unsigned long>(slack) : 50000UL;
}();

// A 32-bit process sees at most 32 processors.
DWORD_PTR process_affinity_() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) n = 1;
  if (n >= 32) return 0xFFFFFFFFu;
  return (DWORD_PTR{1} << n) - 1;
}

void finish_(ThreadObject* t, DWORD code) {
  std::lock_guard<std::mutex> g(wait_mutex());
  if (!t->finished) {
    t->finished = true;
    t->exit_code = code;
  }
  notify_waiters_locked();
}

// The calling thread's record; ending the thread releases it, and for threads started
// elsewhere also ends the record.
struct Self {
  ThreadObject* obj = nullptr;
  bool started_here = false;
  ~Self() {
    if (!obj) return;
    if (!started_here) {
      abandon_owned_mutexes();
      finish_(obj, 0);
    }
    obj->release();
  }
};
thread_local Self t_self;

// A process forked from this one (the helper that shows a message box, say) runs only the forking
// thread, and a lock another thread held at the fork stays held in it for ever. Its end must not
// run this process's bookkeeping, which takes such locks and writes this process's files (the
// thread records, the logs, the leak report): it is another process's. The exit handler is
// registered at each fork, so that in the child it is the last one and runs first; in this
// process it does nothing.
void end_forked_child_(int status, void* parent) {
  if (::getpid() != static_cast<pid_t>(reinterpret_cast<intptr_t>(parent))) ::_exit(status);
}

void before_fork_() { ::on_exit(end_forked_child_, reinterpret_cast<void*>(static_cast<intptr_t>(::getpid()))); }

// The forking thread's record is the parent's: the child's end leaves it alone.
void in_forked_child_() { t_self.obj = nullptr; }

struct ForkHandlers {
  ForkHandlers() { pthread_atfork(before_fork_, nullptr, in_forked_child_); }
} g_fork_handlers;

struct Start {
  ThreadObject* thread;  // one reference, the thread's own
  std::function<DWORD()> body;
  bool self_closing;     // _beginthread: the handle's reference goes when the thread ends
};

void* trampoline_(void* p) {
  std::unique_ptr<Start> start(static_cast<Start*>(p));
  ThreadObject* t = start->thread;
  t_id = t->id;
  t->native = pthread_self();
  t->has_native = true;
  // A new thread runs at normal priority, whatever its creator's.
  prctl(PR_SET_TIMERSLACK, g_normal_timer_slack, 0UL, 0UL, 0UL);
  t->add_ref();
  t_self.obj = t;
  t_self.started_here = true;
  bool run;
  {
    std::unique_lock<std::mutex> lock(wait_mutex());
    wait_locked(lock, [t] { return t->suspend_count == 0 || t->finished; }, INFINITE);
    // Terminated before it was resumed: the routine never runs.
    run = !t->finished;
  }
  DWORD code = run ? start->body() : 0;
  abandon_owned_mutexes();
  finish_(t, code);
  if (start->self_closing) t->close_handle();
  t->release();
  return nullptr;
}

ThreadObject* create_(std::function<DWORD()> body, size_t stack_size, DWORD flags, bool self_closing) {
  if (g_creation_fails) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ThreadObject* t = new ThreadObject(g_next_id.fetch_add(4), process_affinity_());
  if (flags & CREATE_SUSPENDED) t->suspend_count = 1;
  t->add_ref();  // the running thread's reference
  Start* start = new Start{t, std::move(body), self_closing};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stack_size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = stack_size < static_cast<size_t>(PTHREAD_STACK_MIN) ? PTHREAD_STACK_MIN : stack_size;
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  pthread_t native;
  const int rc = pthread_create(&native, &attr, trampoline_, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    t->release();
    t->release();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return t;
}
}  // namespace

ThreadObject* current_thread_object() {
  if (!t_self.obj) {
    ThreadObject* t = new ThreadObject(GetCurrentThreadId(), process_affinity_());
    // Only GetCurrentThread() names this record, so it keeps a reference and no handle.
    t->add_ref();
    t->close_handle();
    t->native = pthread_self();
    t->has_native = true;
    t_self.obj = t;
  }
  return t_self.obj;
}

ObjectRef<ThreadObject> thread_from_handle(HANDLE h) {
  if (is_current_thread_handle(h)) {
    ThreadObject* t = current_thread_object();
    t->add_ref();
    return ObjectRef<ThreadObject>(t);
  }
  return ref_handle<ThreadObject>(h);
}

bool thread_termination_requested() { return t_self.obj && t_self.obj->terminated; }

void set_thread_creation_fails(bool fails) { g_creation_fails = fails; }

}  // namespace platform

using platform::ObjectRef;
using platform::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ThreadObject* t = platform::create_([start, parameter] { return start(parameter); }, stack_size, flags, false);
  if (!t) return nullptr;
  if (thread_id) *thread_id = t->id;
  return platform::make_handle(t);
}

uintptr_t _beginthread(void (*start)(void*), unsigned stack_size, void* parameter) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<uintptr_t>(-1);
  }
  ThreadObject* t = platform::create_(
      [start, parameter] {
        start(parameter);
        return DWORD{0};
      },
      stack_size, 0, true);
  if (!t) return static_cast<uintptr_t>(-1);
  return reinterpret_cast<uintptr_t>(platform::make_handle(t));
}

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned(WINAPI* start)(void*), void* parameter,
                         unsigned flags, unsigned* thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ThreadObject* t = platform::create_([start, parameter] { return DWORD{start(parameter)}; }, stack_size, flags, false);
  if (!t) return 0;
  if (thread_id) *thread_id = t->id;
  return reinterpret_cast<uintptr_t>(platform::make_handle(t));
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
  ObjectRef<ThreadObject> t = platform::thread_from_handle(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!exit_code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(platform::wait_mutex());
  *exit_code = t->exit_code;
  return TRUE;
}

DWORD ResumeThread(HANDLE thread) {
  ObjectRef<ThreadObject> t = platform::thread_from_handle(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> g(platform::wait_mutex());
  const DWORD previous = t->suspend_count;
  if (previous > 0 && --t->suspend_count == 0) platform::notify_waiters_locked();
  return previous;
}

BOOL TerminateThread(HANDLE thread, DWORD exit_code) {
  ObjectRef<ThreadObject> t = platform::thread_from_handle(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(platform::wait_mutex());
  if (!t->finished) {
    t->terminated = true;
    t->finished = true;
    t->exit_code = exit_code;
    platform::notify_waiters_locked();
  }
  return TRUE;
}

DWORD GetCurrentThreadId() {
  if (platform::t_id == 0) platform::t_id = platform::g_next_id.fetch_add(4);
  return platform::t_id;
}

DWORD GetThreadId(HANDLE thread) {
  ObjectRef<ThreadObject> t = platform::thread_from_handle(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return t->id;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  ObjectRef<ThreadObject> t = platform::thread_from_handle(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const bool valid = priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
                     (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t->priority = priority;
  // Below normal, a thread's timed waits may end a few milliseconds late: a background thread
  // that polls every millisecond then costs an idle game a few hundred wakeups a second rather
  // than a thousand. Only the calling thread's can be set.
  if (t.get() == platform::current_thread_object()) {
    prctl(PR_SET_TIMERSLACK,
          priority < THREAD_PRIORITY_NORMAL ? platform::kBackgroundTimerSlackNs : platform::g_normal_timer_slack, 0UL,
          0UL, 0UL);
  }
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  ObjectRef<ThreadObject> t = platform::thread_from_handle(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return t->priority;
}

BOOL SetPriorityClass(HANDLE process, DWORD priority_class) {
  if (!platform::is_current_process_handle(process)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (priority_class) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS:
      // Recorded only: a real-time class is never applied.
      platform::g_priority_class = priority_class;
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

DWORD GetPriorityClass(HANDLE process) {
  if (!platform::is_current_process_handle(process)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return platform::g_priority_class;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  ObjectRef<ThreadObject> t = platform::thread_from_handle(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (mask == 0 || (mask & ~platform::process_affinity_()) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Pinning every process of a parallel test run to one processor would serialise it, so the
  // mask is applied only on request.
  const char* apply = std::getenv("PLATFORM_AFFINITY");
  if (apply && std::strcmp(apply, "1") == 0 && t->has_native) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 32; ++cpu) {
      if (mask & (DWORD_PTR{1} << cpu)) CPU_SET(cpu, &set);
    }
    pthread_setaffinity_np(t->native, sizeof(set), &set);
  }
  return t->affinity.exchange(mask);
}
