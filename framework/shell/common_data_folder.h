#pragma once
// The common application-data folder of a maker's product: where the framework keeps what a run
// writes for itself (demo recordings, screenshots, logs, dumps, crash and leak reports), never
// beside the executable, whose folder an installed game cannot write to.
#include <cstddef>
#include <string>

namespace Loom {

// The common application-data folder, the company and the product, joined with '/'; empty where
// the system has no such folder.
std::string FindCommonDataFolder(const std::string& company, const std::string& product);

// The folder when the run's files can be written there (made when missing); otherwise, and when
// the system named none (empty), a folder of the user's alone in the temporary folder
// ("<name>-<uid>", platform::fs::own_temp_folder), which the error output names once. When neither
// can be written, the error output says the run's files are lost, and the answer is a folder they
// cannot go to (the one given, or the temporary one's that could not be made): never empty, which
// would send them to the current folder and beside the executable. A guest run makes and writes
// nothing to find out: the folder given, or the temporary one's path when none is given.
std::string WritableRunFilesFolder(const std::string& folder, const std::string& name);

// Sends the run's logs, dumps, crash and leak reports to the folder; empty: back to their
// places beside the executable and in the current folder.
void SendRunFilesTo(const std::string& folder);
// Room for the folder set, its terminator included: any path the system takes (PATH_MAX bytes) in
// the narrow form, where a letter beyond windows-1251 takes five bytes.
constexpr size_t kRunFilesFolderCapacity = 5 * 4096;
// The folder set, "" when none. Kept in a fixed buffer: the crash handler's signal path reads it
// without allocating, and the leak report at exit after static strings are gone.
const char* GetRunFilesFolder();
// The named file in that folder; the bare name (the current folder) when none is set.
std::string RunFilePath(const char* name);

}  // namespace Loom
