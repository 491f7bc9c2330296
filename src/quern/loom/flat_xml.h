#pragma once
// A small XML file read once into flat keys: the element path without its first component, "/@"
// and the attribute name ("path/@folder"; the document element keeps its own name:
// "root/@version"). List entries (names ending in ".") are numbered per parent, five digits
// zero-filled: "list.00002/item.00001/@name". Values are windows-1251.
#include <map>
#include <string>

namespace quern::loom::xml {

class FlatXml {
 public:
  // False when the file cannot be opened; a syntax error ends the reading but keeps what was read.
  bool load(const std::string& file_name);
  // The empty string when the key is absent.
  std::string get(const std::string& key) const;
  // The attributes of the element key, by attribute name.
  void attributes(const std::string& element_key, FlatXml& out) const;

  bool loaded() const { return loaded_; }
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
  bool loaded_ = false;
};

}  // namespace quern::loom::xml
