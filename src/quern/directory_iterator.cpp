/*
 * Lists the files or folders that match a search pattern. The constructor starts the search,
 * begin() hands out the entry already found, and ++ fetches the next accepted one. Entries borrow
 * the search handle, so they must not outlive the iterator, and the handle's position allows one
 * pass.
 */
#include "q/directory_iterator.h"

namespace quern {

DirectoryIterator::DirectoryIterator(const char* pattern, int mask)
    : pattern_(pattern ? pattern : ""), mask_(mask), handle_(INVALID_HANDLE_VALUE), first_{} {
  handle_ = FindFirstFileA(pattern_.c_str(), &first_);
}

DirectoryIterator::~DirectoryIterator() {
  if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
}

DirectoryIterator::Entry DirectoryIterator::begin() {
  Entry e;
  if (handle_ == INVALID_HANDLE_VALUE) return e;
  size_t sep = pattern_.find_last_of("\\/");
  // Keeps the separator, so a name can be appended directly: "a\b\*.txt" gives "a\b\", and "*.txt"
  // gives an empty folder.
  e.folder_ = sep == std::string::npos ? std::string() : pattern_.substr(0, sep + 1);
  e.handle_ = handle_;
  e.mask_ = mask_;
  e.data_ = first_;
  e.valid_ = true;
  e.skip_rejected_();
  return e;
}

bool DirectoryIterator::Entry::accepted_() const {
  return is_folder() ? (mask_ & kFolders) != 0 : (mask_ & kFiles) != 0;
}

void DirectoryIterator::Entry::skip_rejected_() {
  while (valid_ && !accepted_()) valid_ = FindNextFileA(handle_, &data_) != FALSE;
}

DirectoryIterator::Entry& DirectoryIterator::Entry::operator++() {
  if (valid_) {
    valid_ = FindNextFileA(handle_, &data_) != FALSE;
    skip_rejected_();
  }
  return *this;
}

}  // namespace quern
