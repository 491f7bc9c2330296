#pragma once
// What a PakStore owns; shared by the store's source files only.
#include <list>
#include <map>
#include <string>

#include "framework/shell/pak_store.h"

struct PakStore::Impl {
  std::list<PakCollection> collections;     // registration order
  std::map<std::string, PakRecord> entries;  // key: upper-cased name
};
