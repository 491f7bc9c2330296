#pragma once
// The small document model of XmlNodeReader: elements with narrow (windows-1251) names, wide
// (UTF-16) attribute values and text, attributes kept in name order.
#include <list>
#include <map>
#include <memory>
#include <string>

namespace quern::loom::xml {

class Attribute {
 public:
  explicit Attribute(const std::string& name) : name_(name) {}
  Attribute(const std::string& name, const std::wstring& value) : name_(name), value_(value) {}

  const std::string& name() const { return name_; }
  const std::wstring& value() const { return value_; }
  const wchar_t* c_str() const { return value_.c_str(); }
  void set_value(const std::wstring& value) { value_ = value; }

  // Decimal, as the C run-time's atol reads it into a 32-bit long.
  int as_int() const;
  // As atof reads it, narrowed to a float.
  float as_float() const;
  bool is_true() const { return value_ == L"true"; }

 private:
  std::string name_;
  std::wstring value_;
};

struct Node;
using NodePtr = std::shared_ptr<Node>;
using NodeList = std::list<NodePtr>;

struct Node {
  explicit Node(const std::string& name = std::string()) : name(name) {}

  Attribute* find_attribute(const std::string& attribute_name);
  const Attribute* find_attribute(const std::string& attribute_name) const;
  void remove_attribute(const std::string& attribute_name);
  // Inserts unless the name is taken; answers the attribute of the name either way.
  Attribute& insert_attribute(const Attribute& attribute);
  NodePtr add_child(const std::string& child_name);

  std::string name;
  std::wstring text;
  // One attribute per name, ordered by the bytes of the name.
  std::map<std::string, Attribute> attributes;
  NodeList children;
};

}  // namespace quern::loom::xml
