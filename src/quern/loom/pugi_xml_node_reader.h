#pragma once
// The editable XML document of the application layer: a pugixml document loaded through the pak
// interface, with the overlays of downloaded patches merged in, and path-based editing helpers.
// Paths, file names and attribute names are narrow (windows-1251); values are wide (UTF-16).
// pugixml here is the narrow build, so both are converted to UTF-8 at this boundary.
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace quern::loom::xml {

class PugiXmlNodeReader : public pugi::xml_document {
 public:
  // Loads the file unless the name is empty; a parse error leaves the constructor.
  explicit PugiXmlNodeReader(const std::string& file_name = std::string());

  // A missing file keeps the document as it was (encoding 0); a file that cannot be parsed
  // throws std::runtime_error naming the file, the offset and pugixml's description; the
  // document then keeps its previous content. Registered overlays are merged afterwards.
  bool load(const std::string& file_name);

  pugi::xml_node root() const { return *this; }

  // The pugixml encoding the last load detected; saving writes in it (0 writes UTF-8).
  int encoding() const { return encoding_; }
  void set_encoding(int encoding) { encoding_ = encoding; }

 private:
  int encoding_ = 0;
};

// The text load errors give for a pugixml parse status; "Unknown error" past the known ones.
const char* parse_status_description(int status);

// Saves with a two-space indent and a byte-order mark in the reader's encoding; false when the
// file cannot be opened or written.
bool save_document(const PugiXmlNodeReader& reader, const std::string& file_name);

// Merged into every later load of the file name (backslashes of the key become slashes; loads
// look the name up exactly as they are given it).
void register_overlay(const std::string& file_name, const std::string& overlay_file_name);

// The element at the path from the document node of the node's document; null when absent.
pugi::xml_node element_by_path(const pugi::xml_node& node, const std::string& path);

// False when the element or the attribute is missing; the first attribute of the name wins.
bool read_attribute(const PugiXmlNodeReader& reader, const std::string& path, const std::string& name,
                    std::wstring& value);
bool remove_attribute(PugiXmlNodeReader& reader, const std::string& path, const std::string& name);
// Appends an attribute to the element at the path, making the element when missing. An existing
// attribute of the name stays, ahead of the new one. Null when no element could be had.
pugi::xml_node set_attribute(PugiXmlNodeReader& reader, const std::string& path, const std::string& name,
                             const std::wstring& value);

// Below the node (a reader starts at its document node): every component but the last reuses the
// first child of its name; the last one is always appended. An empty component gives null.
pugi::xml_node add_element_by_path(pugi::xml_node node, const std::string& path);

// The element an XPath-positioned path names ("list./item.[3]"), appending list entries under
// their parent until the position exists. Null for an empty component, a query pugixml refuses,
// or a position that appending cannot reach (0, or no number).
pugi::xml_node find_or_add_indexed_element(PugiXmlNodeReader& reader, const std::string& path);

// Appends a child element and answers the node it was given.
pugi::xml_node append_element(pugi::xml_node node, const std::string& name);

}  // namespace quern::loom::xml
