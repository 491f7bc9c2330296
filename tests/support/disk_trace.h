#pragma once
// What a program asks of the disk to make its writes last: the data flushes (fsync, fdatasync)
// with the path of the file or folder flushed, the renames and the folders made (mkdir), in the
// order they were made by any thread. The calls themselves go on to the system; a flush of a chosen file can be made to
// fail as a dying disk fails it, a close of one written to as a network file system fails it, and
// its removal or rename as an undeletable file refuses it, and a folder made as a full disk refuses
// it, whoever runs the test.
// A test program that links this sees every such call its code makes.
#include <string>
#include <vector>

#include "support/disk_calls.h"

namespace test_support {

class DiskTrace {
 public:
  // Records from now until the object goes.
  DiskTrace();
  ~DiskTrace();
  DiskTrace(const DiskTrace&) = delete;
  DiskTrace& operator=(const DiskTrace&) = delete;

  std::vector<DiskCall> calls() const;
  // Flushes of files whose path ends so fail with EIO (and flush nothing); empty: none.
  void fail_flushes_of(const std::string& suffix);
  // Closes of descriptors open for writing on files whose path ends so release the descriptor and
  // fail with ENOSPC, as a network file system reports a write it could not finish; empty: none.
  void fail_closes_of(const std::string& suffix);
  // Removals (unlink) of files whose path ends so fail with EPERM and remove nothing; empty: none.
  void fail_removals_of(const std::string& suffix);
  // Renames of files or folders whose path ends so fail with EPERM, as an immutable one refuses
  // them; empty: none.
  void fail_renames_of(const std::string& suffix);
  // Folders made (mkdir) whose path ends so fail with ENOSPC, as a full disk refuses them; empty:
  // none.
  void fail_makes_of(const std::string& suffix);
};

}  // namespace test_support
