/*
 * Mounts the game's patches and lays their XML files over the game's own. mount_patches collects
 * the XML files of the executable's folder first, then those of the archives in the user's folder,
 * the archives in the game's folder and the loose patch folders. They all go into one map from
 * bare file name to paths, from which the overlays are registered at the end. A patch's
 * descriptor, patch.dat, decides by game version whether its files take part.
 */
#include "online/patch_mounting.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <exception>
#include <memory>

#include "framework/shell/pak_store.h"
#include "online/patch_info.h"
#include "q/file.h"
#include "q/log.h"
#include "q/text.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/pugi_xml_node_reader.h"
#include "src/quern/loom/version_block.h"
#include "win32/files.h"

namespace quern::loom::patches {

namespace patch_mounting_detail {

// Higher than a real game version, so a patch without a root/patch element fails the version test
// and is left out.
constexpr float kNoDescriptorVersion = 1e9f;
constexpr const char* kPatchElement = "root/patch";
constexpr DWORD kDirectoryBit = 0x10;

quern::LogChannel& mount_log() {
  static quern::LogChannel* channel = new quern::LogChannel("quern.patches", 1, 0);
  return *channel;
}

void log_skipped(const std::string& what, const std::string& path, const char* reason) {
  if (quern::LogRecord record = mount_log().log("Patch skipped (" + what + "): ")) {
    record << path << ": " << reason << std::endl;
  }
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trimmed(const std::string& text) {
  size_t first = 0;
  size_t end = text.size();
  while (first < end && is_blank(text[first])) ++first;
  while (end > first && is_blank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

// ASCII letters only, whatever the process's locale.
std::string lowered(std::string text) {
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') c = static_cast<char>(u - 'A' + 'a');
  }
  return text;
}

std::string after_last(const std::string& text, char separator) {
  const size_t cut = text.rfind(separator);
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The text from the last "." on, lower-cased and trimmed; empty without a ".".
std::string extension_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : trimmed(lowered(name.substr(dot)));
}

// The name of the record a store makes for the archive file itself.
std::string own_record_name(const std::string& archive_path) {
  // Cutting twice copes with mixed separators: C:\a/b.pak becomes a/b.pak and then b.pak.
  return after_last(after_last(archive_path, '\\'), '/');
}

// The stored names of the archive's entries, read through a store of their own (the archive's
// own record left out); empty when it cannot be mapped.
std::vector<std::string> archive_entry_names(const std::string& archive_path) {
  std::vector<std::string> names;
  // A separate store lists this archive alone; the process's store would add the names of other
  // mounted archives. It is destroyed on return, so the names are moved out.
  auto store = std::make_unique<PakStore>();
  store->RegisterPakFile(archive_path);
  const std::string own = own_record_name(archive_path);
  for (std::string& name : store->GetRecordNames()) {
    if (name != own) names.push_back(std::move(name));
  }
  return names;
}

std::string narrow_attribute(const quern::loom::xml::PugiXmlNodeReader& reader, const std::string& name) {
  std::wstring value;
  // The caller cannot tell a missing attribute from an empty one.
  if (!quern::loom::xml::read_attribute(reader, kPatchElement, name, value)) return std::string();
  std::string narrow;
  quern::to_narrow(value.c_str(), static_cast<int>(value.size()), narrow);
  return narrow;
}

std::wstring wide_attribute(const quern::loom::xml::PugiXmlNodeReader& reader, const std::string& name) {
  std::wstring value;
  quern::loom::xml::read_attribute(reader, kPatchElement, name, value);
  return value;
}

// Where the number of a descriptor value begins, past blanks and a "+".
const char* number_start(const std::string& text) {
  // std::from_chars accepts neither leading blanks nor a plus sign, so they are passed here. The
  // terminating NUL is not blank, which ends the loop on empty text.
  const char* p = text.c_str();
  while (is_blank(*p)) ++p;
  if (*p == '+') ++p;
  return p;
}

// Lists "<folder>\*.*" through the process's pak store, leaving out "." and "..".
template <class Visit>
void search_folder(const std::string& folder, Visit visit) {
  PakStore* store = GetPakStore();
  if (!store) return;
  WIN32_FIND_DATAA found;
  HANDLE search = store->FindFirstFile((folder + "\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    visit(name, (found.dwFileAttributes & kDirectoryBit) != 0);
  } while (store->FindNextFile(search, &found));
  store->FindClose(search);
}

// The "*.pak" files of a folder on disk, sorted and matched without regard to letter case.
std::vector<std::string> pak_files_in(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  // The folder has to end in a separator, because the pattern and later the file names are simply
  // appended to it.
  HANDLE search = ::FindFirstFileA((folder + "*" + kPatchArchiveExtension).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & kDirectoryBit) == 0) names.push_back(found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return names;
}

// Registers one archive with the process's store and, when its descriptor applies, records the
// patch and gathers its XML files. A broken descriptor skips the patch alone.
void mount_archive(const std::string& path, const std::string& digest_key, const std::string& language,
                   float game_version, XmlFileMap& files, bool hashed) {
  // Registration comes before the checks, so an archive without a digest or for a later game
  // version stays registered with the store but adds no patch record and no XML files.
  if (PakStore* store = GetPakStore()) store->RegisterPakFile(path);
  if (!hashed) return;
  try {
    const std::string descriptor = find_patch_dat(path);
    if (patch_dat_game_version(descriptor) > game_version) return;
    read_patch_dat(descriptor, digest_key, language);
    collect_pak_xml_files(path, files);
  } catch (const std::exception& e) {
    log_skipped("descriptor", path, e.what());
  }
}

}  // namespace patch_mounting_detail

namespace pmd = patch_mounting_detail;

float parse_descriptor_float(const std::string& text) {
  const char* start = pmd::number_start(text);
  double value = 0.0;
  // Parsing stops at the first character that does not fit, so "1.5 beta" is 1.5, and the decimal
  // point does not depend on the locale.
  const std::from_chars_result result = std::from_chars(start, text.c_str() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // As the C library reads it: too small is 0, too large is infinite (so no game accepts it).
    const std::string_view number(start, static_cast<size_t>(result.ptr - start));
    // from_chars leaves value alone on a range error, so the text decides: 1e-400 gives 0, 1e400
    // infinity and -1e400 minus infinity.
    const size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos && number.substr(exponent + 1, 1) == "-") return 0.0f;
    value = number.substr(0, 1) == "-" ? -HUGE_VAL : HUGE_VAL;
  } else if (result.ec != std::errc()) {
    // Text without a number, a missing attribute included, is 0, which passes the version test for
    // any game version of 0 or more.
    return 0.0f;
  }
  // Out of single precision's range counts as infinite rather than undefined.
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

uint32_t parse_descriptor_unsigned(const std::string& text) {
  const char* start = pmd::number_start(text);
  uint32_t value = 0;
  const std::from_chars_result result = std::from_chars(start, text.c_str() + text.size(), value);
  // 4294967296 is one too many for 32 bits and becomes the maximum; "-5" is no unsigned number and
  // becomes 0.
  if (result.ec == std::errc::result_out_of_range) return 0xFFFFFFFFu;
  return result.ec == std::errc() ? value : 0u;
}

std::string find_patch_dat(const std::string& archive_path) {
  for (const std::string& name : pmd::archive_entry_names(archive_path)) {
    // Folders, letter case and surrounding blanks do not count in the comparison, so a\Patch.DAT
    // matches, but the name is returned as stored because it is the path to open.
    if (pmd::trimmed(pmd::lowered(pmd::after_last(name, '\\'))) == "patch.dat") return name;
  }
  return std::string();
}

float patch_dat_game_version(const std::string& descriptor_path) {
  const quern::loom::xml::PugiXmlNodeReader reader(descriptor_path);
  if (!quern::loom::xml::element_by_path(reader, pmd::kPatchElement)) return pmd::kNoDescriptorVersion;
  return parse_descriptor_float(pmd::narrow_attribute(reader, "game_version"));
}

void read_patch_dat(const std::string& descriptor_path, const std::string& digest_key, const std::string& language) {
  const quern::loom::xml::PugiXmlNodeReader reader(descriptor_path);
  if (!quern::loom::xml::element_by_path(reader, pmd::kPatchElement)) return;
  PatchInfo patch;
  patch.id = pmd::narrow_attribute(reader, "id");
  patch.patch_size = parse_descriptor_unsigned(pmd::narrow_attribute(reader, "patch_size"));
  patch.url = pmd::narrow_attribute(reader, "url");
  // The language is part of the attribute name: "en" reads name_en and desc_en.
  patch.name = pmd::wide_attribute(reader, "name_" + language);
  patch.desc = pmd::wide_attribute(reader, "desc_" + language);
  if (!digest_key.empty()) {
    // Looked up with find(), since operator[] would insert an empty digest for an unknown archive.
    // Without a digest, md5 and file_name stay empty.
    const auto digest = patch_digests().find(digest_key);
    if (digest != patch_digests().end()) {
      patch.md5 = digest->second;
      std::string_view folder, name, extension;
      quern::split_path(digest_key, folder, name, extension);
      patch.file_name = std::string(name) + std::string(extension);
    }
  }
  register_installed_patch(patch);
}

void collect_pak_xml_files(const std::string& archive_path, XmlFileMap& files) {
  for (const std::string& name : pmd::archive_entry_names(archive_path)) {
    const std::string key = pmd::after_last(name, '\\');
    if (pmd::extension_of(key) != ".xml") continue;
    const size_t first = name.find('\\');
    files[key].push_back(first == std::string::npos ? name : name.substr(first + 1));
  }
}

void collect_xml_files(const std::string& folder, const std::string& root, XmlFileMap& files) {
  pmd::search_folder(folder, [&](const std::string& name, bool is_folder) {
    if (is_folder) {
      if (name.find(".svn") == std::string::npos) collect_xml_files(folder + "\\" + name, root, files);
      return;
    }
    if (pmd::extension_of(name) != ".xml") return;
    const size_t at = folder.find(root);
    const size_t cut = at == std::string::npos ? root.size() : at + root.size() + 1;
    const std::string relative = cut < folder.size() ? folder.substr(cut) : std::string();
    files[name].push_back(relative + "\\" + name);
  });
}

void collect_patch_folder_xml_files(const std::string& folder, XmlFileMap& files, float game_version) {
  pmd::search_folder(folder, [&](const std::string& name, bool is_folder) {
    if (!is_folder || name.find(".svn") != std::string::npos) return;
    try {
      // Only the version is read here: a loose folder adds XML files but no entry to the installed
      // patches.
      if (patch_dat_game_version(folder + "/" + name + "/" + "patch.dat") > game_version) return;
    } catch (const std::exception& e) {
      pmd::log_skipped("descriptor", folder + name, e.what());
      return;
    }
    collect_xml_files(folder + "\\" + name, folder, files);
  });
}

void mount_patches(const std::string& language) {
  const float game_version = parse_descriptor_float(quern::loom::game_version());
  XmlFileMap files;

  // Trailing separators are removed because collect_xml_files counts exactly one between the root
  // and the rest.
  std::string executable_folder = quern::loom::process_folder();
  while (!executable_folder.empty() && (executable_folder.back() == '/' || executable_folder.back() == '\\'))
    executable_folder.pop_back();
  // Has to come first: the overlay step takes the first path of each name as the file to cover.
  collect_xml_files(executable_folder + "\\" + "xml", executable_folder, files);

  const std::string base = quern::loom::user_path(kPatchesFolder);
  for (const std::string& name : pmd::pak_files_in(base)) {
    const std::string path = base + name;
    bool hashed = true;
    try {
      // Stored before mounting, because read_patch_dat looks the digest up under this same path.
      patch_digests()[path] = file_digest_text(path);
    } catch (const std::exception& e) {
      pmd::log_skipped("digest", path, e.what());
      hashed = false;
    }
    pmd::mount_archive(path, path, language, game_version, files, hashed);
  }

  const std::string game_folder = kPatchesFolder;
  for (const std::string& name : pmd::pak_files_in(game_folder)) {
    // The digest key names a file in the user's folder, so a game archive gets a digest only if an
    // archive of the same name was hashed there.
    pmd::mount_archive(game_folder + name, base + name, language, game_version, files, true);
  }

  collect_patch_folder_xml_files(game_folder, files, game_version);

  for (const auto& entry : files) {
    const std::vector<std::string>& paths = entry.second;
    // A name with one path has nothing to lay over it. With the paths a, b and c, b and then c are
    // registered as overlays of a.
    for (size_t i = 1; i < paths.size(); ++i) quern::loom::xml::register_overlay(paths.front(), game_folder + paths[i]);
  }
}

}  // namespace quern::loom::patches
