#pragma once
// The engine's way to the disk: a small file abstraction over the Windows file calls, the
// free functions for paths and folders, and the opener that falls back between folders.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "q/exception.h"
#include "win32/base.h"

namespace quern {

// Open-mode bits.
enum FileMode {
  kFileRead = 1,
  kFileWrite = 2,
  kFileAtEnd = 4,      // position at the end after opening
  kFileAppend = 8,     // position at the end before each write
  kFileTruncate = 16,
  kFileBinary = 32,    // no text conversion when reading
};

class AbstractFile {
 public:
  AbstractFile();
  AbstractFile(const AbstractFile&) = delete;
  AbstractFile& operator=(const AbstractFile&) = delete;
  virtual ~AbstractFile();

  // Opens and remembers the mode; false when already open or when opening fails.
  bool open(const char* path, int mode);
  // Closes when open and forgets the mode; false when not open.
  bool close();

  int mode() const { return mode_; }
  bool is_open() const { return mode_ != 0; }

  virtual uint64_t size() = 0;
  virtual bool flush() = 0;
  // Returns the count delivered (after text conversion unless binary).
  virtual int read(void* buffer, int count) = 0;
  // Returns the count written.
  virtual int write(const void* data, int count) = 0;
  // Origin 0 start, 1 current, 2 end; returns the new position or -1.
  virtual int64_t seek(int64_t offset, int origin) = 0;
  virtual ErrorInfo* last_error() = 0;

  // Bytes the text takes in the file: one more for each "\n" unless the mode is binary.
  int64_t text_size(const char* begin, const char* end) const;

  // The system page size, read once per process (4096 when the system reports 0).
  static int page_size();

 protected:
  virtual bool open_(const char* path, int mode) = 0;
  virtual bool close_() = 0;
  void set_mode_(int mode) { mode_ = mode; }

 private:
  int mode_ = 0;
};

class File : public AbstractFile {
 public:
  File();
  ~File() override;

  // Takes an already open handle without owning it.
  bool attach(HANDLE handle, int mode);
  HANDLE handle() const { return handle_; }

  uint64_t size() override;
  bool flush() override;
  int read(void* buffer, int count) override;
  int write(const void* data, int count) override;
  int64_t seek(int64_t offset, int origin) override;
  ErrorInfo* last_error() override { return error_.get(); }

 protected:
  bool open_(const char* path, int mode) override;
  bool close_() override;

 private:
  bool create_(const char* path, int mode);
  void refresh_error_();
  int convert_text_(char* data, int count);

  HANDLE handle_;
  bool owns_handle_ = false;
  std::unique_ptr<SystemErrorInfo> error_;
};

bool file_exists(const char* path);
bool file_exists(const std::string& path);
// Whether the file at the path (on the disk, not in an archive) holds exactly these bytes: a save
// that would write them may be left out.
bool file_holds(const std::string& path, std::string_view bytes);
// The last-write time as a FILETIME value; 0 when unavailable.
uint64_t file_write_time(const char* path);
// Creates every missing folder of the folder part of a file path.
bool create_file_directories(const char* path);
bool create_file_directories(const std::string& path);
// Creates the target's folders, then moves; fails when the target exists.
bool move_file(const char* from, const char* to);
bool delete_file(const char* path);
// Creates the target's folders, then copies; an existing target stays unless overwrite is set.
bool copy_file(const char* from, const char* to, bool overwrite);
// Deletes the folder with everything in it; returns whether the folder itself went.
bool delete_directory_tree(const char* path);

// The system's paths whole, whatever their length (never cut); each returns the length, 0 and an
// empty path when the system has none to give.
// The executable's full path.
int module_path(std::string& path);
int temp_path(std::string& path);
// A special folder (CSIDL), made or not; empty when not available.
int special_folder(std::string& path, int csidl);
int app_data_folder(std::string& path);
int short_path(std::string& path, const wchar_t* long_path);

// Folder (before the last "\" or "/"), name, and extension (from the last "." after it).
void split_path(std::string_view path, std::string_view& folder, std::string_view& name,
                std::string_view& extension);

// Opens a file that may land elsewhere than asked: the path's own folder, the executable's
// folder, an application-data subfolder named like the file, the temporary folder, the current
// folder. Reading looks only in the first of these that applies. A rewritten file's former
// version is kept as "<name>.prev<extension>"; when a folder refuses the name, numbered names
// are tried. `opened_path`, when given, receives the path that was opened.
// A file written under a bare name (logs, dumps) goes first to the output folder, when one is set.
bool open_file(File& file, const char* path, int mode, std::string* opened_path = nullptr);

// The folder where the run's own files written under a bare name go before the executable's
// folder: the player's, which an installed game's folder is not. Empty (the default): none.
void set_output_folder(const std::string& folder);
std::string output_folder();
// The named file in the output folder, its folders made; the bare name (for the current folder)
// when none is set.
std::string output_path(const char* name);

}  // namespace quern
