#pragma once
// Threads, their exit codes, priorities and affinity, and thread-local slots. A thread handle
// is waitable (win32/sync.h) and signalled once the thread has ended.
#include "win32/base.h"
#include "win32/handles.h"

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define IDLE_PRIORITY_CLASS 0x00000040u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define REALTIME_PRIORITY_CLASS 0x00000100u

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define TLS_MINIMUM_AVAILABLE 64

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id);
// The C run-time's forms. _beginthread's handle closes itself when the thread ends; it answers
// (uintptr_t)-1 on failure. _beginthreadex answers a handle to close, or 0.
uintptr_t _beginthread(void (*start)(void*), unsigned stack_size, void* parameter);
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned(WINAPI* start)(void*),
                         void* parameter, unsigned flags, unsigned* thread_id);

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
DWORD ResumeThread(HANDLE thread);
// Marks the thread ended with the code and releases its waiters; the code keeps running until
// it returns, and can see platform::thread_termination_requested().
BOOL TerminateThread(HANDLE thread, DWORD exit_code);

DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);

// Priorities and affinity are recorded and answered; affinity is applied for real only with
// PLATFORM_AFFINITY=1 in the environment.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL SetPriorityClass(HANDLE process, DWORD priority_class);
DWORD GetPriorityClass(HANDLE process);
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);

DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);
