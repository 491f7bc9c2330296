#pragma once
// The installed patches: what each one is, the process-wide list of those mounted or downloaded,
// and the digests of the archives in the user's patches folder.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quern::loom::patches {

struct PatchInfo {
  std::string id;
  std::wstring name;
  std::wstring desc;
  uint32_t patch_size = 0;
  std::string url;
  std::string md5;        // empty for a patch shipped with the game
  std::string file_name;  // the archive's name in the user's patches folder, when known
};

// In registration order; lives until the process ends.
std::vector<PatchInfo>& installed_patches();

// User archive path (as mounting builds it) -> digest text.
std::map<std::string, std::string>& patch_digests();

// Posts "patch_<id>" once (not for an empty id), then appends a copy to the installed list.
void register_installed_patch(const PatchInfo& patch);

// The file's MD5 as 16 lowercase hex digits: the first 8 digest bytes. Raises when the file
// cannot be read whole.
std::string file_digest_text(const std::string& path);

}  // namespace quern::loom::patches
