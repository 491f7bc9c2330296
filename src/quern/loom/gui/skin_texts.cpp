// The skin's texts: the language document, looked up, written, removed and saved by path.
#include <cwchar>

#include "framework/media/asset_misses.h"
#include "q/text.h"
#include "src/quern/loom/config_value.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/pugi_text.h"

namespace quern::loom {

namespace {

// Missing texts are made in the language document, so that a translator finds them there.
ConfigValueReadOnly<bool> config_create_path_in_language_xml("debug/@create_path_in_language_xml", false);

// "menu/title/@hint" names an attribute and "menu/title" an element. The slash is part of the
// mark: a bare "@hint" is handled as an element path.
bool is_attribute_path(const std::string& path) { return path.find("/@") != std::string::npos; }

// For "  Play \n" the first kept index is 2 and the last 5, so 5 - 2 + 1 = 4 characters remain.
// Text of blanks alone returns early, which is why the search for the last kept character cannot
// fail.
std::wstring trimmed(const std::wstring& text) {
  static const wchar_t kBlanks[] = L" \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

// An element counts as found even when its text is empty. Element text is trimmed here, while an
// attribute is passed on as read.
bool Skin::find_text_(const std::string& path, std::wstring& out) {
  if (is_attribute_path(path)) return xml::read_attribute(texts_, node_part_(path), attribute_part_(path), out);
  const pugi::xml_node element = xml::element_by_path(texts_, path);
  if (!element) return false;
  out = trimmed(xml::wide_value(element.text().get()));
  return true;
}

// Tells through found whether the document already held the text. It stays false for a text made
// during this call, so text_with_placeholders leaves that one alone.
std::wstring Skin::lookup_text_(const std::string& path, bool& found) {
  std::wstring out;
  found = find_text_(path, out);
  if (found) return out;
  Loom::ReportAssetMiss(Loom::AssetMissKind::Text, path);
  if (config_create_path_in_language_xml.value()) {
    // The empty value leaves a new element blank, but a new attribute gets its own name: a missing
    // "menu/@hint" then shows as "hint".
    set_value(path, std::wstring());
    std::wstring made;
    // A text made just now is shown as it stands.
    if (find_text_(path, made)) return made;
  }
  // The last resort is the path itself, so a missing text shows on screen as its own address.
  return to_wstring(path);
}

std::wstring Skin::text(const std::string& path) {
  bool found = false;
  return lookup_text_(path, found);
}

// Placeholders are filled in only in text from the document; a path standing in for a missing text
// stays as it is and can still be searched for.
std::wstring Skin::text_with_placeholders(const std::string& path, const PlaceholderMap& placeholders) {
  bool found = false;
  std::wstring out = lookup_text_(path, found);
  if (found) placeholders.apply(out);
  return out;
}

bool Skin::exist(const std::string& path) {
  std::wstring ignored;
  if (is_attribute_path(path)) return xml::read_attribute(texts_, node_part_(path), attribute_part_(path), ignored);
  return static_cast<bool>(xml::element_by_path(texts_, path));
}

bool Skin::exist_at(const std::string& node, const std::string& attribute) { return exist(node + "/@" + attribute); }

// Makes what the path lacks, then writes the value. An empty value on a missing attribute stores
// the attribute's name, whereas an existing attribute is overwritten with the empty text.
void Skin::set_value(const std::string& path, const std::wstring& value) {
  if (path.empty()) return;
  const bool attribute = is_attribute_path(path);
  if (!exist(path)) {
    if (attribute) {
      const std::string name = attribute_part_(path);
      if (name.empty()) return;
      xml::set_attribute(texts_, node_part_(path), name, value.empty() ? to_wstring(name) : value);
      return;
    }
    // A path with an empty step makes nothing.
    if (!xml::add_element_by_path(texts_, path)) return;
  }
  if (attribute) {
    write_attribute_(path, value);
    return;
  }
  pugi::xml_node element = xml::element_by_path(texts_, path);
  // A null node has another type too, so a path that leads to no element writes nothing.
  if (element.type() == pugi::node_element) element.text().set(xml::pugi_value(value).c_str());
}

void Skin::write_attribute_(const std::string& path, const std::wstring& value) {
  // The text goes through the ANSI code page and back: what it cannot hold is lost.
  std::string narrow;
  to_narrow(value.c_str(), static_cast<int>(value.size()), narrow);
  const std::string node = node_part_(path);
  const std::string name = attribute_part_(path);
  xml::remove_attribute(texts_, node, name);
  xml::set_attribute(texts_, node, name, to_wstring(narrow));
}

// An element goes together with its whole subtree; a path that finds nothing changes nothing.
void Skin::remove_value(const std::string& path) {
  if (is_attribute_path(path)) {
    xml::remove_attribute(texts_, node_part_(path), attribute_part_(path));
    return;
  }
  pugi::xml_node element = xml::element_by_path(texts_, path);
  if (element.type() != pugi::node_element) return;
  pugi::xml_node parent = element.parent();
  if (parent) parent.remove_child(element);
}

void Skin::remove_attribute(const std::string& element_path, const std::string& name) {
  xml::remove_attribute(texts_, element_path, name);
}

// Edits live in memory until this runs, and a read-only skin or one without a text file keeps them
// there. The skin's own hold on the file is given up before the write and taken again after it, so
// the order of the three calls matters.
void Skin::save() {
  if (read_only_ || text_file_.empty()) return;
  close_text_file_();
  xml::save_document(texts_, text_file_);
  open_text_file_();
}

}  // namespace quern::loom
