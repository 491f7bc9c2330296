// The skin's files and its typed reads: the override kept by the property system first, then
// the skin file, then the caller's default; each raw value read is registered so that the
// property editor can show and change it.
#include "src/quern/loom/gui/skin.h"

#include <boost/lexical_cast.hpp>

#include <cctype>
#include <mutex>
#include <string_view>
#include <vector>

#include "framework/media/asset_misses.h"
#include "framework/media/resource_manager.h"
#include "framework/media/trunc_int.h"
#include "framework/shell/xml_parser.h"
#include "q/exception.h"
#include "q/file.h"
#include "q/int_list.h"
#include "q/log.h"
#include "q/scope_profiler.h"
#include "q/text.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/parser_text.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/property_managers.h"
#include "win32/files.h"

namespace quern::loom {

namespace {

constexpr char kSkinSource[] = "src/quern/loom/gui/Skin";

// All callers share the one throw site recorded here, so the node and attribute in the text are
// what tell failures apart.
[[noreturn]] void report_cast_error(const std::string& node, const std::string& attribute) {
  const std::string text =
      "Attempt to read incorrect value of parameter '" + attribute + "' on a path '" + node + "'";
  throw_runtime_error(ThrowSite{kSkinSource, __LINE__, "quern::loom::`anonymous-namespace'::report_cast_error"}, text.c_str());
}

// The property the holder's set (or a set it inherits) has under the name; null without one.
properties::Property* override_of(LoomPropertyHolder& holder, const std::string& name) {
  return holder.properties() ? holder.properties()->property(name) : nullptr;
}

// The whole text as a float; false when any of it is not part of one.
bool whole_float(const std::string& text, float& out) {
  try {
    // lexical_cast takes no partial match: "12px", " 12" and an empty text all fail, while "1e3"
    // gives 1000.
    out = boost::lexical_cast<float>(text);
    return true;
  } catch (const boost::bad_lexical_cast&) {
    return false;
  }
}

// Exactly two integers, else (0, 0).
bool exact_pair(const std::string& text, int& first, int& second) {
  std::vector<int> numbers;
  parse_int_list(numbers, text);
  // One number or three fail alike, and the outputs are then left untouched.
  if (numbers.size() != 2) return false;
  first = numbers[0];
  second = numbers[1];
  return true;
}

std::string to_ansi(const std::wstring& text) {
  std::string out;
  to_narrow(text.c_str(), static_cast<int>(text.size()), out);
  return out;
}

// The edited value parsed, else the skin's raw value, registered with the holder's typed form.
template <class T, class RawRead>
T pair_or_color_read(const std::string& node, bool common, const char* name, T (*parse)(const std::string&),
                     RawRead raw_read) {
  // An edited value returns before registration, so only what came from the skin file is
  // registered. The two sources also use different parsers: `parse` handles the edited text,
  // raw_read the file's entry.
  LoomPropertyHolder holder(node, common);
  if (properties::Property* edited = override_of(holder, name)) return parse(edited->value());
  const T raw = raw_read();
  holder.property(name, raw, nullptr);
  return raw;
}

// One lock serves every Skin, since the language and common skins may share a manager. Being
// recursive, it lets a thread that is already loading a group load another without blocking
// itself.
std::recursive_mutex& resource_group_lock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

// The text file handle must start as invalid, because load_ closes the former handle before it
// opens one. The common skin parses no manifests.
Skin::Skin(Loom::ResourceManager* resources, const std::string& skin_file, const std::string& language_id,
           const std::string& text_file, bool common)
    : common_(common), text_file_handle_(INVALID_HANDLE_VALUE), language_id_(language_id), resources_(resources) {
  if (!common_ && resources_) {
    // A manifest that is missing or fails to parse is left out.
    resources_->ParseManifestFile(resources_file());
    // A configured language manifest wins; otherwise its name is derived from the main manifest
    // and the language id.
    resources_->ParseManifestFile(language_resources_file().empty()
                                      ? language_resources_path_(resources_file(), language_id_)
                                      : language_resources_file());
  }
  load_(skin_file, text_file);
}

Skin::~Skin() { close_text_file_(); }

// The extension's length, dot included, is counted back from the end: "xml/resource.xml" has 16
// characters and an extension of 4, so the suffix goes in at index 12. An empty extension puts it
// at the end.
std::string Skin::language_resources_path_(const std::string& resources_file, const std::string& language_id) {
  std::string_view folder, name, extension;
  split_path(resources_file, folder, name, extension);
  std::string path = resources_file;
  path.insert(path.size() - extension.size(), "_" + language_id);
  return path;
}

void Skin::load_(const std::string& skin_file, const std::string& text_file) {
  if (!skin_file.empty()) read_skin_file_(skin_file);
  if (text_file.empty()) return;
  close_text_file_();
  text_file_ = text_file;
  texts_.load(text_file);
  open_text_file_();
}

void Skin::read_skin_file_(const std::string& file) {
  Loom::XMLParser parser;
  // A file that cannot be opened adds no entries, and reads then fall to overrides and defaults.
  if (!parser.Open(file)) return;
  const xml::ParserText text(parser);
  Loom::XMLElement element;
  // An error ends the reading; what was read stays.
  while (parser.ReadElement(element)) {
    if (element.type == Loom::XMLElement::TYPE_START) {
      if (element.attributes.empty()) continue;
      // For a start tag, section holds the enclosing path and value the element's name: "root" and
      // "app" with the attribute title make the key "root/app/@title". A repeated key keeps the
      // last value.
      const std::string prefix = text.narrow(element.section) + "/" + text.narrow(element.value) + "/@";
      for (const auto& attribute : element.attributes)
        attributes_[prefix + text.narrow(attribute.first)] = text.wide(attribute.second);
    } else if (element.type == Loom::XMLElement::TYPE_TEXT) {
      // Element text is stored under the element's path without "/@", so it cannot collide with an
      // attribute's key.
      attributes_[text.narrow(element.section)] = text.wide(element.value);
    }
  }
}

void Skin::open_text_file_() {
  // Others may read the file while it is loaded, but not change or delete it.
  text_file_handle_ = CreateFileA(text_file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Safe to repeat, since the handle is reset after closing. A failed open also leaves
// INVALID_HANDLE_VALUE, which counts as nothing to close.
void Skin::close_text_file_() {
  if (text_file_handle_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(text_file_handle_);
  text_file_handle_ = INVALID_HANDLE_VALUE;
}

// A missing entry is reported as an asset miss even when the caller has a default. An entry that
// exists but is empty is returned as it is, without a report.
std::string Skin::skin_attribute_(const std::string& node, const std::string& attribute,
                                  const std::string& default_value) const {
  auto found = attributes_.find(node + "/@" + attribute);
  if (found != attributes_.end()) return to_ansi(found->second);
  Loom::ReportAssetMiss(Loom::AssetMissKind::Value, node + "/@" + attribute);
  return default_value;
}

// The last "/@" separates the parts: "root/app/@title" gives the node "root/app". A path without
// it is all node.
std::string Skin::node_part_(const std::string& path) {
  const size_t at = path.rfind("/@");
  return at == std::string::npos ? path : path.substr(0, at);
}

// The counterpart of node_part_: the name starts two characters after the slash, so
// "root/app/@title" gives "title", and a path without "/@" gives an empty name.
std::string Skin::attribute_part_(const std::string& path) {
  const size_t at = path.rfind("/@");
  return at == std::string::npos ? std::string() : path.substr(at + 2);
}

// A missing entry arrives as an empty text, fails the pair test like a malformed one, and yields a
// default-constructed point. The dimensions and offset reads below work the same way.
math::Point2<int> Skin::skin_position_(const std::string& node) const {
  math::Point2<int> out;
  if (!exact_pair(skin_attribute_(node, "position", ""), out.x, out.y)) out = math::Point2<int>();
  return out;
}

math::Dimensions2<int> Skin::skin_dimensions_(const std::string& node) const {
  math::Dimensions2<int> out;
  if (!exact_pair(skin_attribute_(node, "dimensions", ""), out.width, out.height)) out = math::Dimensions2<int>();
  return out;
}

math::Vector2<int> Skin::skin_offset_(const std::string& node) const {
  math::Vector2<int> out;
  if (!exact_pair(skin_attribute_(node, "offset", ""), out.x, out.y)) out = math::Vector2<int>();
  return out;
}

Loom::Color Skin::skin_color_(const std::string& node) const {
  return color_from_text(skin_attribute_(node, "color", ""));
}

std::string Skin::value(const std::string& node, const std::string& attribute, const std::string& default_value) {
  LoomPropertyHolder holder(node, common_);
  if (properties::Property* edited = override_of(holder, attribute)) return edited->value();
  // When the file has no entry, the caller's default is what gets registered and returned.
  const std::string raw = skin_attribute_(node, attribute, default_value);
  holder.property_text(attribute, raw, nullptr);
  return raw;
}

// Only "true" in any letter case is true. The default stands in for a missing or empty file entry,
// not for a malformed one: "yes" reads as false even with a default of true.
bool Skin::bool_value(const std::string& node, const std::string& attribute, bool default_value) {
  LoomPropertyHolder holder(node, common_);
  std::string text;
  if (properties::Property* edited = override_of(holder, attribute)) {
    text = edited->value();
  } else {
    text = skin_attribute_(node, attribute, "");
    if (text.empty()) text = default_value ? "true" : "false";
    holder.property_text(attribute, text, nullptr);
  }
  if (text.size() != 4) return false;
  // The cast through unsigned char matters because tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text == "true";
}

// Shared by the float and int reads. has_default decides only what happens when the file's entry
// is missing or not a number: take the default or throw. The throw comes before registration, so a
// failed read registers nothing.
float Skin::float_variator_(const std::string& node, const std::string& attribute, bool has_default,
                            float default_value) {
  ScopeProfiler scope("Skin::float_variator_()");
  LoomPropertyHolder holder(node, common_);
  float result = 0.0f;
  if (properties::Property* edited = override_of(holder, attribute)) {
    // An edited value must be a number even when the caller has a default.
    if (!whole_float(edited->value(), result)) report_cast_error(node, attribute);
    return result;
  }
  if (!whole_float(skin_attribute_(node, attribute, ""), result)) {
    if (!has_default) report_cast_error(node, attribute);
    result = default_value;
  }
  // The number is registered rather than the file's text, and it may be the caller's default.
  holder.property(attribute, result, nullptr);
  return result;
}

float Skin::float_value(const std::string& node, const std::string& attribute) {
  return float_variator_(node, attribute, false, 0.0f);
}

float Skin::float_value(const std::string& node, const std::string& attribute, float default_value) {
  return float_variator_(node, attribute, true, default_value);
}

// Integers are read as floats and then truncated, so a fractional text is accepted. A float holds
// whole numbers exactly only up to 16777216; 16777217 would come back as 16777216.
int Skin::int_value(const std::string& node, const std::string& attribute) {
  return Loom::TruncToInt(float_variator_(node, attribute, false, 0.0f));
}

// The default makes the same trip through float, so a very large one can be rounded too.
int Skin::int_value(const std::string& node, const std::string& attribute, int default_value) {
  return Loom::TruncToInt(float_variator_(node, attribute, true, static_cast<float>(default_value)));
}

// point_from_text sees only an edited value; the file's entry goes through skin_position_. The
// three reads below follow the same pattern.
math::Point2<int> Skin::position(const std::string& node) {
  return pair_or_color_read(node, common_, "position", &point_from_text, [&] { return skin_position_(node); });
}

math::Dimensions2<int> Skin::dimensions(const std::string& node) {
  return pair_or_color_read(node, common_, "dimensions", &dimensions_from_text, [&] { return skin_dimensions_(node); });
}

math::Vector2<int> Skin::offset(const std::string& node) {
  return pair_or_color_read(node, common_, "offset", &vector_from_text, [&] { return skin_offset_(node); });
}

Loom::Color Skin::color(const std::string& node) {
  return pair_or_color_read(node, common_, "color", &color_from_text, [&] { return skin_color_(node); });
}

std::string Skin::path(const std::string& node) { return path(node, PathPlaceholderMap()); }

// Placeholders are replaced in a copy after the read, so the registered text keeps them. A node
// without a "path" answers the data folder alone, not an empty string.
std::string Skin::path(const std::string& node, const PathPlaceholderMap& placeholders) {
  std::string text = value(node, "path", "");
  placeholders.apply(text);
  return data_folder() + text;
}

// Overrides are asked before the skin file, and an entry found only in the file is registered on
// the way, so this check is not free of side effects. A path without "@" throws.
bool Skin::value_exist(const std::string& path) {
  ScopeProfiler scope("Skin::value_exist()");
  const size_t at = path.rfind('@');
  if (at == std::string::npos)
    throw_runtime_error(ThrowSite{kSkinSource, __LINE__, "quern::loom::Skin::value_exist"},
                        "Invalid path at attempt to check up existence of attribute");
  // The character before "@" is the separator.
  const std::string node = path.substr(0, at == 0 ? 0 : at - 1);
  // For "root/app/@title" the "@" is at index 9, so the node is the first 8 characters and the
  // attribute starts at 10. The test for index 0 keeps the unsigned subtraction from wrapping,
  // which would take the whole path as the node.
  const std::string attribute = path.substr(at + 1);
  move_property(node, attribute, common_);
  // There may be no property manager; the skin file alone then decides.
  if (properties::PropertyManager* manager = property_manager_for(common_)) {
    properties::Properties* set = manager->find_properties(node);
    if (set && set->property(attribute)) return true;
  }
  // The lookup uses the path exactly as passed, so it must have the "/@" form under which
  // read_skin_file_ stores its keys.
  auto found = attributes_.find(path);
  if (found == attributes_.end()) return false;
  LoomPropertyHolder holder(node, common_);
  holder.property_text(attribute, to_ansi(found->second), nullptr);
  return true;
}

bool Skin::value_exist_at(const std::string& node, const std::string& attribute) {
  return value_exist(node + "/@" + attribute);
}

// On false `out` keeps its former content.
bool Skin::get_value(const std::string& node, const std::string& attribute, std::string& out) {
  if (!value_exist_at(node, attribute)) return false;
  out = value(node, attribute, "");
  return true;
}

// A skin may have no resource manager; every lookup then answers empty, and image() turns that
// into its exception.
std::shared_ptr<Loom::Image> Skin::find_image(const std::string& id) {
  if (!resources_) return nullptr;
  return skins_load_on_demand() ? resources_->FetchImage(id) : resources_->FindImage(id);
}

std::shared_ptr<Loom::Font> Skin::find_font(const std::string& id) {
  if (!resources_) return nullptr;
  return skins_load_on_demand() ? resources_->FetchFont(id) : resources_->FindFont(id);
}

// The scroll bar code catches this as std::runtime_error to detect optional images, so the
// exception type is part of the contract.
std::shared_ptr<Loom::Image> Skin::image(const std::string& id) {
  std::shared_ptr<Loom::Image> found = find_image(id);
  if (!found) {
    const std::string text = "Image resource not found: " + id;
    throw_runtime_error(ThrowSite{kSkinSource, __LINE__, "quern::loom::Skin::image"}, text.c_str());
  }
  return found;
}

std::shared_ptr<Loom::Font> Skin::font(const std::string& id) {
  std::shared_ptr<Loom::Font> found = find_font(id);
  if (!found) {
    const std::string text = "Font resource not found: " + id;
    throw_runtime_error(ThrowSite{kSkinSource, __LINE__, "quern::loom::Skin::font"}, text.c_str());
  }
  return found;
}

// The lock stays held until the error text has been read, so another thread's load through here
// cannot replace the text first. Without a manager the call fails with a text of its own. Failures
// are logged before the throw.
void Skin::load_resources(const std::string& group) {
  std::lock_guard<std::recursive_mutex> guard(resource_group_lock());
  if (resources_ && resources_->LoadGroup(group)) return;
  const std::string text = resources_ ? resources_->GetErrorText() : "No resource manager to load " + group;
  log_error << text << std::endl;
  throw_runtime_error(ThrowSite{kSkinSource, __LINE__, "quern::loom::Skin::load_resources"}, text.c_str());
}

// Without a manager there is nothing to release, so unlike loading this is not an error.
void Skin::release_resources(const std::string& group) {
  if (resources_) resources_->ReleaseGroup(group);
}

}  // namespace quern::loom
