/*
 * Keeps the process-wide list of installed patches and the map of archive digests, and computes
 * the digest text of a file. Both containers are created on first use and handed out by reference,
 * so callers change them in place.
 */
#include "online/patch_info.h"

#include "online/web_statistics.h"
#include "q/crypt/calculate_hash.h"
#include "q/crypt/md5.h"
#include "q/exception.h"

namespace quern::loom::patches {

std::vector<PatchInfo>& installed_patches() {
  static std::vector<PatchInfo> patches;
  return patches;
}

std::map<std::string, std::string>& patch_digests() {
  static std::map<std::string, std::string> digests;
  return digests;
}

void register_installed_patch(const PatchInfo& patch) {
  if (!patch.id.empty()) WebStatistics::instance().post_once("patch_" + patch.id);
  installed_patches().push_back(patch);
}

std::string file_digest_text(const std::string& path) {
  quern::crypt::Md5 md5;
  // A short read would leave a digest of part of the file, which must not pass for the archive's.
  if (!quern::crypt::calculate_hash(path.c_str(), md5, 0))
    throw quern::Exception("Cannot read the whole file for its digest: " + path);
  static const char kDigits[] = "0123456789abcdef";
  const int size = md5.size();
  const unsigned char* digest = md5.value();
  std::string text(static_cast<size_t>(size), '\0');
  // Each byte takes two characters, so a text of size characters holds only the first size / 2
  // bytes: MD5's 16 bytes give 8 bytes in 16 digits.
  for (int i = 0; i < size / 2; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace quern::loom::patches
