/*
 * Ties values declared in code to a ConfigRegistry. A constructor only stores a pointer to the
 * object in the registry; apply_defaults() later calls register_default(), which adds a missing
 * key and, for the read-only kinds, caches the value as the registry holds it.
 * DemoConfigValueReadOnly goes one step further at its first read and exchanges that cached value
 * with the demo as text. ValueKind picks the typed registry calls and the demo text for each
 * supported type.
 */
#include "src/quern/loom/config_value.h"

#include <cstdio>
#include <locale>
#include <sstream>
#include <type_traits>

#include "framework/shell/loom_app_base.h"

namespace quern::loom {

namespace {

// Left undefined, so a type without a specialisation fails to compile.
template <class T>
struct ValueKind;

template <>
struct ValueKind<bool> {
  static bool get(const ConfigRegistry& r, const std::string& key, const bool& d) { return r.get_bool(key, &d); }
  static void set(ConfigRegistry& r, const std::string& key, bool v) { r.set_bool(key, v); }
  static std::string demo_text(bool v) { return v ? "true" : "false"; }
};

template <>
struct ValueKind<int> {
  static int get(const ConfigRegistry& r, const std::string& key, const int& d) { return r.get_int(key, &d); }
  static void set(ConfigRegistry& r, const std::string& key, int v) { r.set_int(key, v); }
  static std::string demo_text(int v) { return std::to_string(v); }
};

template <>
struct ValueKind<float> {
  static float get(const ConfigRegistry& r, const std::string& key, const float& d) { return r.get_float(key, &d); }
  static void set(ConfigRegistry& r, const std::string& key, float v) { r.set_float(key, v); }
  static std::string demo_text(float v) {
    char text[64];
    // Carries two decimals, so 0.128 is stored as "0.13". The buffer has room for the largest
    // float: 39 digits, sign, point and two decimals.
    std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(v));
    return text;
  }
};

// Reads a demo text as a stream extraction would, in the "C" locale whatever the process
// uses; false when it does not begin with a value of the kind.
template <class T>
bool read_demo_text(const std::string& text, T& out) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  T value{};
  if constexpr (std::is_same_v<T, bool>) in >> std::boolalpha;
  in >> value;
  // The output changes only on success. Text after the value is ignored, so "12abc" reads as the
  // int 12.
  if (in.fail()) return false;
  out = value;
  return true;
}

// Adds the key with its default when missing, then reads what the registry holds.
template <class T>
bool read_with_default(ConfigRegistry& registry, const std::string& key, T default_value, T& value) {
  const bool added = !registry.has_value(key);
  if (added) ValueKind<T>::set(registry, key, default_value);
  // Read back even when just added, so the cached value is the one the entry's text converts to.
  // The key exists by now, so the T{} fallback is not used.
  value = ValueKind<T>::get(registry, key, T{});
  return added;
}

}  // namespace

BasicConfigValue::~BasicConfigValue() = default;

template <class T>
ConfigValueReadOnly<T>::ConfigValueReadOnly(const char* key, T default_value, ConfigRegistry& registry)
    : default_(default_value), key_(key), registry_(registry) {
  registry_.register_value(this);
}

template <class T>
bool ConfigValueReadOnly<T>::register_default() {
  return read_with_default(registry_, key_, default_, value_);
}

template <class T>
UserConfigValue<T>::UserConfigValue(const char* key, T default_value, ConfigRegistry& registry)
    : default_(default_value), key_(key), registry_(registry) {
  registry_.register_value(this);
}

template <class T>
bool UserConfigValue<T>::register_default() {
  if (!registry_.has_value(key_)) ValueKind<T>::set(registry_, key_, default_);
  return true;
}

// register_default() has to run before the first read: it writes the same value_ and would
// overwrite what a demo supplied.
template <class T>
T DemoConfigValueReadOnly<T>::value() {
  T& cached = this->value_;
  if (demo_synced_) return cached;
  demo_synced_ = true;
  Loom::LoomAppBase* app = Loom::CurrentApp;
  if (!app) return cached;
  if (app->mRecording) {
    app->mDemoConfigValues[this->key_] = ValueKind<T>::demo_text(cached);
  } else if (app->mPlaying) {
    const auto found = app->mDemoConfigValues.find(this->key_);
    // A text that does not read keeps the configured value.
    if (found != app->mDemoConfigValues.end()) read_demo_text(found->second, cached);
  }
  return cached;
}

// The template bodies are in this file, so only the kinds instantiated here can be linked; another
// one needs a line here, and a ValueKind if the type is new.
template class ConfigValueReadOnly<bool>;
template class ConfigValueReadOnly<int>;
template class ConfigValueReadOnly<float>;
template class UserConfigValue<bool>;
template class UserConfigValue<int>;
template class DemoConfigValueReadOnly<bool>;
template class DemoConfigValueReadOnly<int>;
template class DemoConfigValueReadOnly<float>;

}  // namespace quern::loom
