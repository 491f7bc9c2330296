/*
 * Loads property sets from an XML tree and writes them back. Loading walks the elements depth
 * first, joins their names with slashes into set names and numbers the list entries; saving turns
 * each set name back into an element path, with numbers as positions, and adds the values as
 * attributes. The finished document goes to a temporary file first, and only a complete one takes
 * the place of the old file.
 */
#include "src/quern/loom/loom_property_manager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "q/file.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/pugi_text.h"
#include "src/quern/loom/pugi_xml_node_reader.h"
#include "src/quern/loom/xml_path.h"
#include "win32/files.h"
#include "win32/msgbox.h"

namespace quern::loom {

namespace {

// One switch for all managers in the process, read while a set is being written.
bool save_defaults_on = true;

using Counters = std::map<std::string, int>;

std::string ansi(const char* utf8) { return platform::utf8_to_cp1251(utf8); }

// The counters are shared by the whole walk and keyed by full path, so lists under different
// parents count separately. The second "item." under "list" gets index 2, and its children carry
// that number in their own prefix.
void read_sets(properties::PropertyManager& manager, const pugi::xml_node& node, const std::string& prefix,
               Counters& counters) {
  for (pugi::xml_node element = node.first_child(); element; element = element.next_sibling()) {
    if (element.type() != pugi::node_element) continue;
    const std::string element_name = ansi(element.name());
    std::string name = prefix.empty() ? element_name : prefix + "/" + element_name;
    // The number is taken before the attribute test, so an entry without attributes still uses up
    // its position and the entries after it keep theirs.
    if (!name.empty() && name.back() == '.') name += properties::index_to_string(++counters[name]);
    // Of two elements with one path the first wins.
    if (element.first_attribute() && !manager.find_properties(name)) {
      properties::Properties* set = manager.create_properties(name);
      for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
        set->add_property(std::make_shared<properties::Property>(ansi(attribute.name()), ansi(attribute.value())));
    }
    // Children are read even when the element itself made no set, because a plain container still
    // contributes its name to their paths.
    read_sets(manager, element, name, counters);
  }
}

// "item.00003" gives "item.[3]". Anything but five digits from 00001 up stays a plain name: a
// position of 0 never matches and would make list entries without end.
bool to_position(std::string& component) {
  // For "item.00003" the dot is at 4 and the size is 10, so 10 - 4 - 1 = 5 digits follow. Five
  // digits reach 99999 at most, which std::stoi can hold.
  const size_t dot = component.rfind('.');
  if (dot == std::string::npos || component.size() - dot - 1 != 5) return false;
  const std::string digits = component.substr(dot + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits == "00000") return false;
  component = component.substr(0, dot + 1) + "[" + std::to_string(std::stoi(digits)) + "]";
  return true;
}

// The element a set is written to; null for a name with an empty component.
pugi::xml_node set_element(xml::PugiXmlNodeReader& document, const std::string& set_name) {
  std::vector<std::string> components = xml::split_path(set_name);
  bool indexed = false;
  for (std::string& component : components) {
    if (component.empty()) return pugi::xml_node();
    if (set_name.find('.') != std::string::npos && to_position(component)) indexed = true;
  }
  // Only names with a list position need the rebuilt path: "list/item.00002/icon" becomes
  // "list/item.[2]/icon".
  if (!indexed) return xml::add_element_by_path(document.root(), set_name);
  std::string path;
  for (const std::string& component : components) path += (path.empty() ? "" : "/") + component;
  return xml::find_or_add_indexed_element(document, path);
}

void write_set(xml::PugiXmlNodeReader& document, const properties::Properties& set) {
  // The element is made before the values are filtered, so a set whose values are all skipped
  // still leaves its element.
  pugi::xml_node element = set_element(document, set.name());
  if (!element) return;
  for (const properties::Property* value : set.order()) {
    if (value->is_transient() || (!save_defaults_on && value->is_default())) continue;
    element.append_attribute(xml::pugi_name(value->name()).c_str())
        .set_value(xml::pugi_name(value->value()).c_str());
  }
}

}  // namespace

LoomPropertyManager::LoomPropertyManager() = default;
LoomPropertyManager::~LoomPropertyManager() = default;

void LoomPropertyManager::load_file_(const char* path) {
  xml::PugiXmlNodeReader document;
  document.load(path);
  Counters counters;
  read_sets(*this, document.root(), std::string(), counters);
}

void LoomPropertyManager::save_file_(const char* path) {
  const std::string file = path;
  const DWORD attributes = GetFileAttributesA(file.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would look
  // read-only. The flag is cleared because this file becomes the backup, and DeleteFileA refuses
  // read-only files at the next save.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  const std::string temporary = file + ".tmp";
  const std::string backup = file + ".bak";
  DeleteFileA(temporary.c_str());
  create_file_directories(file);

  xml::PugiXmlNodeReader document;
  for (const auto& entry : property_sets())
    if (!entry.second->order().empty()) write_set(document, *entry.second);

  bool saved = xml::save_document(document, temporary);
  if (!saved) {
    // Nothing was moved: the file and its backup stay as they were.
    DeleteFileA(temporary.c_str());
  } else {
    // MoveFileA does not replace an existing file, so the old backup must go before the current
    // file can take its name.
    DeleteFileA(backup.c_str());
    // The first save of a new file has nothing to back up. A failed move keeps the ".tmp", which
    // holds the edits.
    const bool had_file = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The second move runs only if the old file was moved away or never existed.
    saved = (!had_file || MoveFileA(file.c_str(), backup.c_str())) && MoveFileA(temporary.c_str(), file.c_str());
  }
  if (saved) return;
  set_modified();
  MessageBoxA(nullptr, ("Properties was not saved: " + file).c_str(), "Error", MB_ICONINFORMATION);
}

bool save_defaults() { return save_defaults_on; }
void set_save_defaults(bool on) { save_defaults_on = on; }

}  // namespace quern::loom
