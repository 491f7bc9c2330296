#include "src/quern/loom/file_exists.h"

#include "framework/shell/pak_store.h"
#include "q/file.h"

namespace quern::loom {

bool file_exists(const std::string& path) {
  if (PakStore* store = GetPakStore()) return store->FileExists(path.c_str());
  return quern::file_exists(path);
}

}  // namespace quern::loom
