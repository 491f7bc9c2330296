/*
 * Opens files by trying a series of folders, and holds the process-wide output folder. A path that
 * names a folder is tried there first; a bare name that is not for reading goes to the output
 * folder alone when one is set. Otherwise the executable's folder, application data, the temporary
 * folder and the current directory follow in that order. A failed read ends at the named folder or
 * the executable's folder, while a write moves on.
 */
#include <mutex>
#include <string>

#include "q/file.h"
#include "q/log.h"

namespace quern {
namespace {

struct OutputFolder {
  std::mutex lock;
  std::string folder;
};

// Never destroyed, so calls made during static destruction still find the lock.
OutputFolder& output_folder_() {
  static OutputFolder* o = new OutputFolder;
  return *o;
}

// The do loop gives "0" for zero; 36 gives "10" and 101 gives "2t".
std::string base36(unsigned n) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[n % 36]);
    n /= 36;
  } while (n);
  return s;
}

bool open_in(File& file, std::string folder, std::string_view name, std::string_view extension, int mode,
             std::string* opened_path) {
  // An empty folder gets no separator, since that would turn a relative path into one from the
  // drive's root.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder.push_back('\\');
  const std::string path = folder + std::string(name) + std::string(extension);
  if ((mode & (kFileWrite | kFileTruncate)) && file_exists(path)) {
    // The former version survives as its ".prev" copy.
    const std::string prev = folder + std::string(name) + ".prev" + std::string(extension);
    // An older ".prev" is removed first, so one former version is kept at most.
    delete_file(prev.c_str());
    move_file(path.c_str(), prev.c_str());
  }
  if (file.open(path.c_str(), mode)) {
    if (opened_path) *opened_path = path;
    return true;
  }
  // A numbered name would be a different file, so reading stops here.
  if (mode & kFileRead) return false;
  for (unsigned counter = 1; counter <= 101; ++counter) {
    if (counter > 1) log_info.record() << "can't create unique file, trying again" << std::endl;
    const std::string unique = folder + std::string(name) + "_" + base36(counter) + std::string(extension);
    if (file.open(unique.c_str(), mode)) {
      if (opened_path) *opened_path = unique;
      return true;
    }
  }
  return false;
}

}  // namespace

bool open_file(File& file, const char* path, int mode, std::string* opened_path) {
  if (!path || file.is_open()) return false;
  std::string_view folder, name, extension;
  split_path(path, folder, name, extension);
  const bool reading = (mode & kFileRead) != 0;

  if (!folder.empty()) {
    // When a write fails here, the places below use just the name and extension; the folder asked
    // for is dropped.
    if (open_in(file, std::string(folder), name, extension, mode, opened_path)) return true;
    if (reading) return false;
  } else if (!reading) {
    const std::string output = output_folder();
    if (!output.empty()) {
      create_file_directories(output + "/" + std::string(name) + std::string(extension));
      // A run's own files go there or nowhere: the places below include the executable's folder,
      // which a run never writes, and the folder was chosen over the temporary one already.
      return open_in(file, output, name, extension, mode, opened_path);
    }
  }
  std::string exe;
  if (module_path(exe) > 0) {
    std::string_view exe_folder, exe_name, exe_extension;
    split_path(exe, exe_folder, exe_name, exe_extension);
    if (open_in(file, std::string(exe_folder), name, extension, mode, opened_path)) return true;
    if (reading) return false;
  }
  std::string app_data;
  if (app_data_folder(app_data) > 0) {
    std::string sub = app_data;
    if (sub.back() != '\\' && sub.back() != '/') sub.push_back('\\');
    // The file gets a subfolder of its own name: "run.log" ends up as "run\run.log".
    sub.append(name).push_back('\\');
    create_file_directories(sub);
    if (open_in(file, sub, name, extension, mode, opened_path)) return true;
  }
  std::string temp;
  if (temp_path(temp) > 0 && open_in(file, temp, name, extension, mode, opened_path)) return true;
  if (open_in(file, ".\\", name, extension, mode, opened_path)) return true;
  return file.is_open();
}

void set_output_folder(const std::string& folder) {
  OutputFolder& o = output_folder_();
  std::lock_guard<std::mutex> g(o.lock);
  o.folder = folder;
}

std::string output_folder() {
  OutputFolder& o = output_folder_();
  std::lock_guard<std::mutex> g(o.lock);
  return o.folder;
}

// Without an output folder the name comes back unchanged; otherwise the folders leading to the
// file are created as well.
std::string output_path(const char* name) {
  std::string path = output_folder();
  if (path.empty()) return name;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  create_file_directories(path);
  return path;
}

}  // namespace quern

