#pragma once
// Configuration values declared in code: a global object with a key and a default registers
// itself with a registry before main and adds its default when the key is missing.
#include <string>

#include "src/quern/loom/config_registry.h"

namespace quern::loom {

class BasicConfigValue {
 public:
  BasicConfigValue() = default;
  BasicConfigValue(const BasicConfigValue&) = delete;
  BasicConfigValue& operator=(const BasicConfigValue&) = delete;
  virtual ~BasicConfigValue();
  // Adds the key with its default when missing; true when the registry changed.
  virtual bool register_default() = 0;
};

// An application switch read once, when the defaults are applied; later changes of the
// registry are not seen. Before that it holds false or 0.
template <class T>
class ConfigValueReadOnly : public BasicConfigValue {
 public:
  ConfigValueReadOnly(const char* key, T default_value, ConfigRegistry& registry = app_config());
  bool register_default() override;
  T value() const { return value_; }
  const std::string& key() const { return key_; }

 protected:
  T default_;
  T value_{};
  std::string key_;
  ConfigRegistry& registry_;
};

// A player option: readers ask user_config with the key each time.
template <class T>
class UserConfigValue : public BasicConfigValue {
 public:
  UserConfigValue(const char* key, T default_value, ConfigRegistry& registry = user_config());
  bool register_default() override;
  const std::string& key() const { return key_; }

 private:
  T default_;
  std::string key_;
  ConfigRegistry& registry_;
};

// A read-only value that a demo carries: its first read stores it in the demo being recorded,
// or takes it from the demo being played back. Later reads return what the first one settled.
template <class T>
class DemoConfigValueReadOnly : public ConfigValueReadOnly<T> {
 public:
  using ConfigValueReadOnly<T>::ConfigValueReadOnly;
  T value();

 private:
  bool demo_synced_ = false;
};

}  // namespace quern::loom
