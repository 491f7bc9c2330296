#pragma once
// Mounting patches at start-up: every "*.pak" of the user's and the game's patches folders joins
// the process's pak store, each applicable patch is recorded as installed, and the XML files that
// patches bring (archives and plain patch folders) become overlays of the game's files of the
// same bare name.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quern::loom::patches {

// The patches folder, in the player's data folder and beside the game, and its archives' extension.
constexpr const char* kPatchesFolder = "patches/";
constexpr const char* kPatchArchiveExtension = ".pak";

// Bare file name (case kept) -> the paths found for it, in the order found.
using XmlFileMap = std::map<std::string, std::vector<std::string>>;

// The start-up step. A patch whose archive cannot be hashed or whose descriptor cannot be
// parsed is logged and left unrecorded, without overlays; the others mount.
void mount_patches(const std::string& language);

// The stored entry name of the archive's "patch.dat" (any case, blanks around it allowed); empty
// when there is none. The archive is read through a store of its own.
std::string find_patch_dat(const std::string& archive_path);

// The lowest game version the descriptor applies to; 0 without "game_version", 1e9 without a
// "root/patch" element (or without a descriptor). Raises when the descriptor cannot be parsed.
float patch_dat_game_version(const std::string& descriptor_path);

// Records the patch the descriptor describes; the digest key names the user-folder archive whose
// digest and file name it carries.
void read_patch_dat(const std::string& descriptor_path, const std::string& digest_key,
                    const std::string& language);

// The archive's XML entries, listed without their first path component.
void collect_pak_xml_files(const std::string& archive_path, XmlFileMap& files);
// The XML files below the folder (through the pak store's search), listed relative to root.
// Folders with ".svn" in their name are skipped.
void collect_xml_files(const std::string& folder, const std::string& root, XmlFileMap& files);
// The XML files of the applicable patch folders below the folder.
void collect_patch_folder_xml_files(const std::string& folder, XmlFileMap& files, float game_version);

// A number as the descriptors hold it, read in the "C" locale whatever the process's locale:
// leading blanks and a "+" allowed, trailing text ignored, 0 when there is no number.
float parse_descriptor_float(const std::string& text);
uint32_t parse_descriptor_unsigned(const std::string& text);

}  // namespace quern::loom::patches
