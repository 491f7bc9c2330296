/*
 * Wraps Windows file calls for testing, creating, moving, copying and deleting files and folders,
 * and for finding well-known paths. Failures come back as false, zero or an empty string, and a
 * null path counts as a failure. Moves and copies first create the target's folders through
 * create_file_directories. module_path, temp_path and short_path share whole_answer, which repeats
 * a call with a larger buffer until the text fits.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "q/file.h"
#include "q/text.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/folders.h"
#include "win32/modules.h"

namespace quern {

// Any attributes will do, so a folder counts as well as a file.
bool file_exists(const char* path) { return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool file_exists(const std::string& path) { return file_exists(path.c_str()); }

bool file_holds(const std::string& path, std::string_view bytes) {
  if (!file_exists(path)) return false;
  File file;
  // A size mismatch is settled here, before a buffer is made or a byte read.
  if (!file.open(path.c_str(), kFileRead | kFileBinary) || file.size() != bytes.size()) return false;
  // One byte more than expected: a file grown meanwhile does not pass.
  std::string held(bytes.size() + 1, '\0');
  const int got = file.read(held.data(), static_cast<int>(held.size()));
  return got == static_cast<int>(bytes.size()) && held.compare(0, bytes.size(), bytes) == 0;
}

// Gives the time in UTC as 100-nanosecond units since 1601, or 0 for a null path or a failed
// query.
uint64_t file_write_time(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Whatever follows the last separator is taken as a file name and not created: "a/b/c.txt" makes a
// and a/b, and so does "a/b/".
bool create_file_directories(const char* path) {
  if (!path) return false;
  std::string_view p(path);
  // Drive and folder part, as the run-time's path splitter gives them.
  std::string_view drive;
  if (p.size() >= 2 && p[1] == ':') {
    drive = p.substr(0, 2);
    p.remove_prefix(2);
  }
  size_t last = p.find_last_of("\\/");
  std::string_view folder = last == std::string_view::npos ? std::string_view() : p.substr(0, last + 1);

  std::string built(drive);
  size_t i = 0;
  if (folder.size() > 2 && is_separator(folder[0]) && is_separator(folder[1])) {
    // A network path: the server part is taken as it is.
    size_t end = folder.find_first_of("\\/", 2);
    if (end == std::string_view::npos) return true;
    built.append(folder.substr(0, end));
    i = end;
  } else if (!folder.empty() && is_separator(folder[0])) {
    // A rooted path keeps its root.
    built.push_back('/');
    i = 1;
  }
  while (i < folder.size()) {
    size_t end = folder.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = folder.size();
    std::string_view part = folder.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    if (!built.empty() && !is_separator(built.back())) built.push_back('/');
    built.append(part);
    // These stay in the path but name folders that need no making.
    if (part == "." || part == "..") continue;
    if (!file_exists(built.c_str()) && !CreateDirectoryA(built.c_str(), nullptr)) return false;
  }
  return true;
}

bool create_file_directories(const std::string& path) { return create_file_directories(path.c_str()); }

bool move_file(const char* from, const char* to) {
  if (!from || !to) return false;
  // The result is not needed: without the folder the move itself fails.
  create_file_directories(to);
  return MoveFileA(from, to) != FALSE;
}

bool delete_file(const char* path) { return path && DeleteFileA(path) != FALSE; }

bool copy_file(const char* from, const char* to, bool overwrite) {
  if (!from || !to) return false;
  create_file_directories(to);
  // The last argument asks to fail if the target exists, hence the inversion.
  return CopyFileA(from, to, overwrite ? FALSE : TRUE) != FALSE;
}

// Works depth first, since RemoveDirectoryA takes only empty folders. One failed item does not
// stop the others, but it makes the result false and leaves this folder in place.
bool delete_directory_tree(const char* path) {
  if (!path || !*path) return false;
  std::string folder(path);
  if (is_separator(folder.back())) folder.pop_back();
  // A link is removed as the link: what it points to lies outside the tree being deleted.
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return RemoveDirectoryA(folder.c_str()) != FALSE || DeleteFileA(folder.c_str()) != FALSE;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((folder + "/*.*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool files_deleted = true;
  do {
    std::string name = data.cFileName;
    // Following ".." would climb out of the tree.
    if (name == "." || name == "..") continue;
    std::string item = folder + "/" + name;
    // Tested before the directory bit because a folder link carries both; RemoveDirectoryA takes
    // folder links, DeleteFileA file links.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!RemoveDirectoryA(item.c_str()) && !DeleteFileA(item.c_str())) files_deleted = false;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!delete_directory_tree(item.c_str())) files_deleted = false;
    } else {
      // DeleteFileA refuses a read-only file.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(item.c_str(), data.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
      if (!DeleteFileA(item.c_str())) files_deleted = false;
    }
  } while (FindNextFileA(search, &data));
  // Closed before the removal, as an open search keeps the folder in use.
  FindClose(search);
  return files_deleted && RemoveDirectoryA(folder.c_str()) != FALSE;
}

namespace {

// The calls' answer whatever its length: grown until the answer fits, never cut.
template <class Unit, class Call>
bool whole_answer(std::basic_string<Unit>& text, Call call) {
  text.assign(MAX_PATH, Unit());
  for (;;) {
    const DWORD n = call(&text[0], static_cast<DWORD>(text.size()));
    // Zero means failure; the text is emptied, so callers that ignore the result still see length
    // 0.
    if (n == 0) break;
    // Enough room: the length, the terminator not counted.
    if (n < text.size()) {
      text.resize(n);
      return true;
    }
    // Some calls answer with the size they need, others just with the full buffer's size. A needed
    // 600 gives 601; a cut answer of 260 gives 520.
    text.assign(std::max<size_t>(n + 1, text.size() * 2), Unit());
  }
  text.clear();
  return false;
}

}  // namespace

int module_path(std::string& path) {
  path.clear();
  HMODULE module = GetModuleHandleA(nullptr);
  if (!module) return 0;
  whole_answer(path, [module](char* buffer, DWORD size) { return GetModuleFileNameA(module, buffer, size); });
  return static_cast<int>(path.size());
}

int temp_path(std::string& path) {
  whole_answer(path, [](char* buffer, DWORD size) { return GetTempPathA(size, buffer); });
  return static_cast<int>(path.size());
}

int short_path(std::string& path, const wchar_t* long_path) {
  path.clear();
  if (!long_path) return 0;
  std::wstring wide;
  if (!whole_answer(wide, [long_path](wchar_t* buffer, DWORD size) { return GetShortPathNameW(long_path, buffer, size); }))
    return 0;
  if (to_narrow(wide.c_str(), static_cast<int>(wide.size()), path, 0) < 0) path.clear();
  return static_cast<int>(path.size());
}

int special_folder(std::string& path, int csidl) {
  // A folder not made yet (a fresh account's) is named as it is, for the writer to make.
  if (platform::fs::special_folder_path(csidl, false, path) != S_OK) path.clear();
  return static_cast<int>(path.size());
}

int app_data_folder(std::string& path) { return special_folder(path, CSIDL_APPDATA); }

// The results are views into path, so its text must outlive them. The folder loses its closing
// separator and the extension keeps its dot: "a/b.tar.gz" splits into "a", "b.tar" and ".gz".
void split_path(std::string_view path, std::string_view& folder, std::string_view& name,
                std::string_view& extension) {
  size_t sep = path.find_last_of("\\/");
  std::string_view rest = path;
  if (sep == std::string_view::npos) {
    folder = path.substr(0, 0);
  } else {
    folder = path.substr(0, sep);
    rest = path.substr(sep + 1);
  }
  // Searching only after the last separator keeps a dot in a folder name from counting.
  size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    name = rest;
    extension = rest.substr(rest.size());
  } else {
    name = rest.substr(0, dot);
    extension = rest.substr(dot);
  }
}

}  // namespace quern
