#pragma once
// A document of Node trees read with the framework's XML parser, looked up by "/"-separated
// element paths and written back as an indented file in windows-1251 or UTF-8.
#include <memory>
#include <string>

#include "framework/shell/xml_parser.h"
#include "src/quern/loom/xml_node.h"

namespace quern::loom::xml {

class LoomXMLParser : public Loom::XMLParser {
 public:
  ~LoomXMLParser() override;
};

class XmlNodeReader {
 public:
  // Loads the file unless the name is empty.
  explicit XmlNodeReader(const std::string& file_name = std::string());
  ~XmlNodeReader();

  // False for an empty name or a file that cannot be opened. A syntax error ends the reading;
  // what was read stays and the result is still true. Registered overlays are merged afterwards.
  bool load(const std::string& file_name);
  // CR LF line ends, a declaration and an empty line, one attribute per line, no final line
  // feed. The file is replaced whole (written as name + ".tmp", then renamed over it): a failed
  // write leaves the old file as it was. False when the file cannot be written.
  bool save(const std::string& file_name) const;

  NodeList& roots() { return roots_; }
  const NodeList& roots() const { return roots_; }
  // 1: UTF-8 with a byte-order mark (the file began with one); 0: windows-1251.
  int encoding() const { return encoding_; }
  void set_encoding(int encoding) { encoding_ = encoding; }

  // Nodes of the overlay file are merged into every later load of the file name (slashes of
  // both names count as backslashes).
  static void register_overlay(const std::string& file_name, const std::string& overlay_file_name);

 private:
  NodeList roots_;
  int encoding_ = 0;
};

// The first node of each list whose name equals the component; null when one matches nothing.
NodePtr node_by_path(const XmlNodeReader& reader, const std::string& path);
NodePtr node_by_path(const NodeList& nodes, const std::string& path);
// Empty components are skipped; every component but the last reuses its first namesake, the last
// one is always appended. Null when the path names nothing.
NodePtr add_node_by_path(XmlNodeReader& reader, const std::string& path);

bool read_attribute(const XmlNodeReader& reader, const std::string& path, const std::string& name,
                    std::wstring& value);
void remove_attribute(XmlNodeReader& reader, const std::string& path, const std::string& name);
// Makes the node when missing; an existing attribute of the name keeps its value.
NodePtr set_attribute(XmlNodeReader& reader, const std::string& path, const std::string& name,
                      const std::wstring& value);

}  // namespace quern::loom::xml
