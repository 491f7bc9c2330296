/*
 * Turns an strace log into a list of successful flushes and renames, and searches such lists for
 * renames and new folders that no flush makes lasting. The checks compare paths as plain strings
 * and go by position, so a list must keep the order of the calls and spell each path one way.
 * Renames therefore pass through canonical_path, since strace shows a descriptor's resolved path
 * but a rename's names as the program wrote them. The log parser yields no folders made, so
 * unflushed_folders has work only on lists from elsewhere.
 */
#include "support/disk_calls.h"

#include <filesystem>
#include <map>
#include <sstream>

namespace test_support {

namespace {

// The folder of a path as written, "." for a bare name.
std::string folder_of_(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the folder is "/", not the empty string the cut would leave.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The quoted strings of a call's arguments, unescaped, and "<path>" of a descriptor shown by -y.
std::vector<std::string> arguments_(const std::string& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      std::string value;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // string.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
      }
      found.push_back(value);
    } else if (text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end == std::string::npos) break;
      found.push_back(text.substr(i + 1, end - i - 1));
      i = end;
    }
  }
  return found;
}

}  // namespace

std::string canonical_path(const std::string& path) {
  // Only the folder is resolved: after a rename the source's name is gone, and a rename acts on a
  // link itself, not on its target. The lookup happens now, so for a log the folders must still
  // exist when it is read.
  std::error_code ec;
  const std::filesystem::path p(path);
  const std::filesystem::path folder =
      std::filesystem::canonical(p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path(), ec);
  return ec ? path : (folder / p.filename()).string();
}

std::vector<DiskCall> calls_in_strace_log(const std::string& log) {
  std::vector<DiskCall> calls;
  // A call another thread interrupted: its start, until it resumes.
  std::map<std::string, std::string> pending;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    // "PID  call(...) = result": strace pads the id to a width of its own.
    const size_t id_end = line.find(' ');
    if (id_end == std::string::npos) continue;
    const std::string pid = line.substr(0, id_end);
    // With only blanks after the id the search finds nothing, and min turns that into the line's
    // end, giving an empty rest instead of an exception.
    std::string rest = line.substr(std::min(line.size(), line.find_first_not_of(' ', id_end)));
    const size_t unfinished = rest.find(" <unfinished ...>");
    if (unfinished != std::string::npos) {
      pending[pid] = rest.substr(0, unfinished);
      continue;
    }
    if (rest.rfind("<... ", 0) == 0) {
      const size_t resumed = rest.find(" resumed>");
      if (resumed == std::string::npos || !pending.count(pid)) continue;
      // The 9 skips " resumed>". "fsync(3</d/a>" and "<... fsync resumed>) = 0" join to
      // "fsync(3</d/a>) = 0", listed where the call returned.
      rest = pending[pid] + rest.substr(resumed + 9);
      pending.erase(pid);
    }
    // The last " = " is the result's; an earlier one may belong to a file name.
    const size_t result = rest.rfind(" = ");
    if (result == std::string::npos || (rest.compare(result + 3, 2, "0 ") != 0 && rest.substr(result + 3) != "0"))
      continue;
    const std::string name = rest.substr(0, rest.find('('));
    const std::vector<std::string> args = arguments_(rest.substr(0, result));
    if ((name == "fsync" || name == "fdatasync") && args.size() == 1) {
      calls.push_back(DiskCall{DiskCall::flush, args[0], std::string()});
    } else if ((name == "rename" || name == "renameat" || name == "renameat2") && args.size() == 2) {
      // The target goes first in a DiskCall, the reverse of the call's arguments.
      calls.push_back(DiskCall{DiskCall::rename, canonical_path(args[1]), canonical_path(args[0])});
    } else if ((name == "renameat" || name == "renameat2") && args.size() == 4) {
      // Each name relative to a folder's descriptor, shown before it.
      const auto in = [](const std::string& folder, const std::string& path) {
        // An absolute name ignores the descriptor's folder, as the kernel does.
        return path.rfind('/', 0) == 0 ? path : folder + "/" + path;
      };
      calls.push_back(
          DiskCall{DiskCall::rename, canonical_path(in(args[2], args[3])), canonical_path(in(args[0], args[1]))});
    }
  }
  return calls;
}

std::vector<std::string> undurable_renames(const std::vector<DiskCall>& calls) {
  std::vector<std::string> faults;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != DiskCall::rename) continue;
    const DiskCall& moved = calls[i];
    // A new file under the source's name starts after the last rename away from it.
    size_t since = 0;
    // For flush t, rename t to a, rename t to b, the second rename searches from index 2, so the
    // flush of the earlier t does not count for it.
    for (size_t j = 0; j < i; ++j)
      if (calls[j].kind == DiskCall::rename && calls[j].from == moved.from) since = j + 1;
    bool data_flushed = false;
    for (size_t j = since; j < i && !data_flushed; ++j)
      data_flushed = calls[j].kind == DiskCall::flush && calls[j].path == moved.from;
    bool folder_flushed = false;
    for (size_t j = i + 1; j < calls.size() && !folder_flushed; ++j) {
      // A flush after the next rename onto this target is credited to that later rename only.
      if (calls[j].kind == DiskCall::rename && calls[j].path == moved.path) break;
      folder_flushed = calls[j].kind == DiskCall::flush && calls[j].path == folder_of_(moved.path);
    }
    if (!data_flushed) faults.push_back(moved.from + " renamed to " + moved.path + " unflushed");
    if (!folder_flushed) faults.push_back(moved.path + ": its folder not flushed after the rename");
  }
  return faults;
}

std::vector<std::string> unflushed_folders(const std::vector<DiskCall>& calls) {
  std::vector<std::string> faults;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != DiskCall::make) continue;
    const std::string& made = calls[i].path;
    bool flushed = false;
    for (size_t j = i + 1; j < calls.size() && !flushed; ++j) {
      // The added slash keeps "/d/ab/x" from passing as a file inside "/d/a".
      if (calls[j].kind == DiskCall::rename && calls[j].path.rfind(made + "/", 0) == 0) break;
      flushed = calls[j].kind == DiskCall::flush && calls[j].path == folder_of_(made);
    }
    if (!flushed) faults.push_back(made + ": not flushed into its folder");
  }
  return faults;
}

std::vector<std::string> renamed(const std::vector<DiskCall>& calls) {
  std::vector<std::string> targets;
  for (const DiskCall& call : calls) {
    if (call.kind != DiskCall::rename) continue;
    bool seen = false;
    // A linear search keeps first order: targets b, a, b give b, a.
    for (const std::string& t : targets) seen = seen || t == call.path;
    if (!seen) targets.push_back(call.path);
  }
  return targets;
}

int renames_onto(const std::vector<DiskCall>& calls, const std::string& path_end) {
  // The size test comes first so that the subtraction cannot wrap. The match is on plain text:
  // "users.id" would also count "/p/oldusers.id", which a leading slash prevents.
  int count = 0;
  for (const DiskCall& call : calls)
    if (call.kind == DiskCall::rename && call.path.size() >= path_end.size() &&
        call.path.compare(call.path.size() - path_end.size(), path_end.size(), path_end) == 0)
      ++count;
  return count;
}

}  // namespace test_support
