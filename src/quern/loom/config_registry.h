#pragma once
// The in-memory form of a configuration file: sections of (attribute, value) entries, keyed
// "<section>/@<attribute>", and the values declared in code that add their defaults to it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/quern/loom/config_attribute.h"

namespace quern::loom {

class BasicConfigValue;

class ConfigRegistry {
 public:
  using Entry = std::pair<std::string, ConfigAttribute>;
  // In insertion order; an attribute may appear twice, lookups take the first.
  using Entries = std::vector<Entry>;
  // Byte-wise ascending by section name.
  using Sections = std::map<std::string, Entries>;

  ConfigRegistry() = default;
  ConfigRegistry(const ConfigRegistry&) = delete;
  ConfigRegistry& operator=(const ConfigRegistry&) = delete;

  // The value is not owned and must outlive the registry's use of it.
  void register_value(BasicConfigValue* value);
  // Every registered value adds its key when missing; true when any did.
  bool apply_defaults();

  bool has_value(const std::string& key) const;
  // The first entry of the key converted, else the default (false or 0 without one).
  bool get_bool(const std::string& key, const bool* default_value = nullptr) const;
  int get_int(const std::string& key, const int* default_value = nullptr) const;
  float get_float(const std::string& key, const float* default_value = nullptr) const;
  // Replaces the first entry's text, or adds the key.
  void set_bool(const std::string& key, bool value);
  void set_int(const std::string& key, int value);
  void set_float(const std::string& key, float value);
  // Appends without looking for an existing entry.
  void add(const std::string& key, const ConfigAttribute& value);

  // windows-1251 declaration, CR LF line ends, values written as they stand; the path's folders
  // are made, and the file is replaced whole or not at all. A file that holds these bytes already
  // is left as it is. False (and a log line naming the path) when the file cannot be written.
  bool save(const std::string& path) const;
  // Replaces the sections with the file's; the registered values stay. False when the file
  // cannot be opened.
  bool load(const std::string& path);

  const Sections& sections() const { return sections_; }
  const std::vector<BasicConfigValue*>& values() const { return values_; }

 private:
  const ConfigAttribute* find_(const std::string& key) const;
  ConfigAttribute* find_(const std::string& key);
  template <class T>
  void set_(const std::string& key, T value);

  std::vector<BasicConfigValue*> values_;
  Sections sections_;
};

// The application configuration (developer and distribution switches) and the user
// configuration (the player's options); made on first use, so values may register from any
// static initialiser.
ConfigRegistry& app_config();
ConfigRegistry& user_config();

}  // namespace quern::loom
