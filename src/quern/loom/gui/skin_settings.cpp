/*
 * Keeps each setting in one static behind a private accessor; getters return a reference to it and
 * setters assign through the same accessor. A read or write therefore works even during the static
 * initialisation of another source file, whatever the order. A getter's reference follows later
 * changes, so a caller that needs the value of the moment must copy it.
 */
#include "src/quern/loom/gui/skin_settings.h"

namespace quern::loom {

namespace {

std::string& setting_skin_file() {
  static std::string file;
  return file;
}

std::string& setting_common_skin_file() {
  static std::string file;
  return file;
}

std::string& setting_language_id() {
  static std::string id;
  return id;
}

std::string& setting_language_file() {
  static std::string file;
  return file;
}

std::string& setting_resources_file() {
  static std::string file = "properties/resources.xml";
  return file;
}

std::string& setting_language_resources_file() {
  static std::string file;
  return file;
}

std::string& setting_data_folder() {
  static std::string folder = "data/";
  return folder;
}

math::Dimensions2<int>& setting_screen_size() {
  static math::Dimensions2<int> size;
  return size;
}

// A null text sets the empty one.
std::string text_of(const char* text) { return text ? text : ""; }

}  // namespace

const std::string& skin_file() { return setting_skin_file(); }
// The text is copied into a temporary string before the assignment, so a pointer into the current
// value can be passed.
void set_skin_file(const char* file) { setting_skin_file() = text_of(file); }

const std::string& common_skin_file() { return setting_common_skin_file(); }
void set_common_skin_file(const char* file) { setting_common_skin_file() = text_of(file); }

const std::string& language_id() { return setting_language_id(); }
void set_language_id(const char* id) { setting_language_id() = text_of(id); }

const std::string& language_file() { return setting_language_file(); }
void set_language_file(const char* file) { setting_language_file() = text_of(file); }

const std::string& resources_file() { return setting_resources_file(); }
void set_resources_file(const std::string& file) { setting_resources_file() = file; }

const std::string& language_resources_file() { return setting_language_resources_file(); }
void set_language_resources_file(const std::string& file) { setting_language_resources_file() = file; }

const std::string& data_folder() { return setting_data_folder(); }

// Callers append file names directly to the folder, so the separator has to be in place here. Only
// the last character is looked at: "res" and "res\" both become "res/", while "a\b" becomes "a\b/"
// with its inner backslash kept.
void set_data_folder(const std::string& folder) {
  std::string stored = folder;
  // An empty folder stays empty: a lone "/" would send every path to the file system's root.
  if (!stored.empty() && stored.back() == '\\') stored.back() = '/';
  else if (!stored.empty() && stored.back() != '/') stored += '/';
  setting_data_folder() = stored;
}

void set_screen_size(int width, int height) { setting_screen_size() = math::Dimensions2<int>(width, height); }
// The pointer is never null and stays the same, so its holder sees each later size.
const math::Dimensions2<int>* screen_size() { return &setting_screen_size(); }

}  // namespace quern::loom
