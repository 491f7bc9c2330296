#pragma once
// Thread controls beyond the Win32 names: termination requests and creation faults for tests.
namespace platform {

// True once TerminateThread has named the calling thread; long loops may end early on it.
bool thread_termination_requested();

// While set, CreateThread, _beginthread and _beginthreadex fail (ERROR_NOT_ENOUGH_MEMORY), so
// callers' no-thread paths can be driven.
void set_thread_creation_fails(bool fails);

}  // namespace platform
