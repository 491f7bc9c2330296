#pragma once
// A library's function table shared by all its users in the process: made by the first, deleted
// by the one whose release brings the use count to 0 or below.
#include <atomic>

namespace Loom {

template <class Table>
Table* AcquireSharedTable(Table*& table, std::atomic<int>& uses) {
  ++uses;
  if (!table) table = new Table;
  return table;
}

template <class Table>
void ReleaseSharedTable(Table*& table, std::atomic<int>& uses) {
  if (--uses <= 0) {
    delete table;
    table = nullptr;
  }
}

}  // namespace Loom
