#pragma once
// Windows version tests. Each asks the system once and keeps the answer; a failed query
// answers false and is asked again next time.
namespace Loom {

bool IsWindows9x();
bool IsWindowsVistaOrLater();

// Forgets the kept answers, so tests can change the version the system reports.
void ResetOsVersionCache();

}  // namespace Loom
