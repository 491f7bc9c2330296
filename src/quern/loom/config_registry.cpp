/*
 * Holds configuration entries in memory, grouped by section, and carries them to and from an XML
 * file. A typed read or write splits its key into section and attribute, looks for the first
 * matching entry and converts through ConfigAttribute. load() begins by clearing the entries, so
 * apply_defaults() belongs after it: the registered values then add the keys that the file lacked.
 * save() writes the sections in map order, which gives equal contents equal bytes and lets an
 * unchanged file be left alone.
 */
#include "src/quern/loom/config_registry.h"

#include "framework/shell/xml_parser.h"
#include "q/file.h"
#include "q/io/file_stream.h"
#include "q/log.h"
#include "src/quern/loom/config_value.h"
#include "src/quern/loom/parser_text.h"

namespace quern::loom {

namespace {

constexpr char kLineEnd[] = "\r\n";

// "options/@music_volume" gives "options" and "music_volume": the character before the last
// "@" is the separator.
std::pair<std::string, std::string> split_key(const std::string& key) {
  // In "options/@music_volume" the "@" is at 8, so the section is the first 7 characters and the
  // attribute starts at 9. A key that begins with "@" or has none falls into the section with the
  // empty name.
  const size_t at = key.rfind('@');
  if (at == std::string::npos) return {std::string(), key};
  return {key.substr(0, at == 0 ? 0 : at - 1), key.substr(at + 1)};
}

}  // namespace

void ConfigRegistry::register_value(BasicConfigValue* value) { values_.push_back(value); }

bool ConfigRegistry::apply_defaults() {
  bool added = false;
  // The |= does not short-circuit, so every value registers itself even after an earlier one has
  // added its key.
  for (BasicConfigValue* value : values_) added |= value->register_default();
  return added;
}

const ConfigAttribute* ConfigRegistry::find_(const std::string& key) const {
  const auto [section, attribute] = split_key(key);
  const auto found = sections_.find(section);
  if (found == sections_.end()) return nullptr;
  for (const Entry& entry : found->second)
    if (entry.first == attribute) return &entry.second;
  return nullptr;
}

ConfigAttribute* ConfigRegistry::find_(const std::string& key) {
  return const_cast<ConfigAttribute*>(static_cast<const ConfigRegistry*>(this)->find_(key));
}

bool ConfigRegistry::has_value(const std::string& key) const { return find_(key) != nullptr; }

bool ConfigRegistry::get_bool(const std::string& key, const bool* default_value) const {
  const ConfigAttribute* found = find_(key);
  if (found) return static_cast<bool>(*found);
  return default_value ? *default_value : false;
}

int ConfigRegistry::get_int(const std::string& key, const int* default_value) const {
  const ConfigAttribute* found = find_(key);
  // The default stands in only for a missing key; an entry whose text does not convert raises
  // instead.
  if (found) return static_cast<int>(*found);
  return default_value ? *default_value : 0;
}

float ConfigRegistry::get_float(const std::string& key, const float* default_value) const {
  const ConfigAttribute* found = find_(key);
  if (found) return static_cast<float>(*found);
  return default_value ? *default_value : 0.0f;
}

template <class T>
void ConfigRegistry::set_(const std::string& key, T value) {
  // Only the first of several equal entries is rewritten, the same one that the lookups read.
  if (ConfigAttribute* found = find_(key)) {
    *found = value;
  } else {
    ConfigAttribute attribute;
    attribute = value;
    add(key, attribute);
  }
}

void ConfigRegistry::set_bool(const std::string& key, bool value) { set_(key, value); }
void ConfigRegistry::set_int(const std::string& key, int value) { set_(key, value); }
void ConfigRegistry::set_float(const std::string& key, float value) { set_(key, value); }

void ConfigRegistry::add(const std::string& key, const ConfigAttribute& value) {
  const auto [section, attribute] = split_key(key);
  sections_[section].emplace_back(attribute, value);
}

bool ConfigRegistry::save(const std::string& path) const {
  std::string text = std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") + kLineEnd + "<root>" + kLineEnd;
  for (const auto& [section, entries] : sections_) {
    text += "  <" + section + kLineEnd;
    for (size_t i = 0; i < entries.size(); ++i) {
      text += "    " + entries[i].first + "=\"" + entries[i].second.text() + "\"";
      // The last entry closes the element, so a section needs at least one entry; add() and load()
      // create a section only together with one.
      if (i + 1 == entries.size()) text += "/>";
      text += kLineEnd;
    }
  }
  text += std::string("</root>") + kLineEnd;

  // Each write costs a trip to the disk, and a run saves the user configuration at its start and
  // at its end, where nothing may have changed.
  if (quern::file_holds(path, text)) return true;
  // Whole or not at all: a full disk keeps the earlier settings.
  const bool ok = io::write_file_whole(path, kFileTruncate, 0, io::Stream::raw, [&](io::OStream& out) {
    out.write_bytes(text.data(), static_cast<unsigned>(text.size()));
  });
  if (!ok) log_error.record() << "Cannot save configuration file " << path << std::endl;
  return ok;
}

bool ConfigRegistry::load(const std::string& path) {
  // Cleared before the open, so a file that cannot be opened leaves the registry empty, not with
  // its earlier entries.
  sections_.clear();
  Loom::XMLParser parser;
  if (!parser.Open(path)) return false;
  const xml::ParserText text(parser);
  Loom::XMLElement element;
  while (parser.ReadElement(element)) {
    if (element.type != Loom::XMLElement::TYPE_START || element.attributes.empty()) continue;
    // The root element's name is not part of a section name.
    std::string section = text.narrow(element.section) + "/" + text.narrow(element.value);
    // A section "root" and an element "options" join to "root/options", and cutting through the
    // first "/" leaves "options".
    section.erase(0, section.find('/') + 1);
    Entries& entries = sections_[section];
    // Elements that share a section name add to the same entries, where the earlier one wins the
    // lookup.
    for (const auto& [name, value] : element.attributes)
      entries.emplace_back(text.narrow(name), ConfigAttribute(text.narrow(value)));
  }
  return true;
}

ConfigRegistry& user_config() {
  static ConfigRegistry registry;
  return registry;
}

}  // namespace quern::loom
