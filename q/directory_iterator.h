#pragma once
// Iterates the matches of a search pattern ("data\\levels\\*.xml"), folders, files or both.
#include <string>

#include "win32/files.h"

namespace quern {

class DirectoryIterator {
 public:
  enum Mask { kFolders = 1, kFiles = 2 };

  // Starts the search at once.
  DirectoryIterator(const char* pattern, int mask);
  ~DirectoryIterator();
  DirectoryIterator(const DirectoryIterator&) = delete;
  DirectoryIterator& operator=(const DirectoryIterator&) = delete;

  // One match; advancing moves the search on, so entries of one search are used in turn.
  class Entry {
   public:
    const char* name() const { return data_.cFileName; }
    bool is_folder() const { return (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // The folder part of the pattern, with its separator ("" when the pattern has none).
    const std::string& folder() const { return folder_; }
    std::string path() const { return folder_ + data_.cFileName; }
    const WIN32_FIND_DATAA& data() const { return data_; }

    Entry& operator++();
    const Entry& operator*() const { return *this; }
    const Entry* operator->() const { return this; }
    bool operator==(const Entry& other) const { return valid_ == other.valid_; }
    bool operator!=(const Entry& other) const { return valid_ != other.valid_; }

   private:
    friend class DirectoryIterator;
    Entry() = default;
    bool accepted_() const;
    void skip_rejected_();

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string folder_;
    int mask_ = 0;
    WIN32_FIND_DATAA data_{};
    bool valid_ = false;
  };

  // The first accepted match, or end() when the search did not start or found nothing.
  Entry begin();
  Entry end() { return Entry(); }

 private:
  std::string pattern_;
  int mask_;
  HANDLE handle_;
  WIN32_FIND_DATAA first_;
};

}  // namespace quern
