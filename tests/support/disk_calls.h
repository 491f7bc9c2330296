#pragma once
// The calls a program makes to have its writes last, as a trace of its own or strace shows them:
// the data flushes (fsync, fdatasync) with the path of the file or folder flushed, the renames
// and the folders made, in their order; and what they leave undone.
#include <string>
#include <vector>

namespace test_support {

struct DiskCall {
  enum Kind { flush, rename, make } kind;
  std::string path;  // what was flushed, the rename's target, or the folder made
  std::string from;  // the rename's source
};

// The replacements that are not durable, one line each: a rename whose source was not flushed
// before it, or whose target's folder was not flushed after it (before the next rename of the
// same target or the end of the trace). Empty when each was.
std::vector<std::string> undurable_renames(const std::vector<DiskCall>& calls);
// The folders made whose making is not on the disk, one line each: no flush of the folder holding
// it after the making and before a file was renamed into it (or the end of the trace). Empty when
// each was.
std::vector<std::string> unflushed_folders(const std::vector<DiskCall>& calls);
// The targets of the renames, once each, in first order.
std::vector<std::string> renamed(const std::vector<DiskCall>& calls);
// How many renames landed on a path that ends so ("/profiles/users.id"): the times a file written
// whole replaced it.
int renames_onto(const std::vector<DiskCall>& calls, const std::string& path_end);

// A path as the kernel names an open file: its folder's links resolved (the path as it is when
// the folder is missing).
std::string canonical_path(const std::string& path);

// The calls that succeeded in a log of `strace -f -y -e trace=fsync,fdatasync,rename,renameat,
// renameat2`, in the order they returned. Renames are named as the kernel names an open file:
// their folders' links resolved.
std::vector<DiskCall> calls_in_strace_log(const std::string& log);

}  // namespace test_support
