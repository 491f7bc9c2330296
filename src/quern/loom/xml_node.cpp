/*
 * Converts attribute text to numbers and finds, adds and drops the attributes and children of a
 * single element, whose map holds one attribute per name.
 */
#include "src/quern/loom/xml_node.h"

#include <climits>
#include <cwchar>

namespace quern::loom::xml {

int Attribute::as_int() const {
  // Reading stops at the first character that is not a digit: "12px" gives 12, and text without a
  // leading number gives 0.
  const long long v = std::wcstoll(value_.c_str(), nullptr, 10);
  // A long holds 32 bits where these files were made; out-of-range text saturates there.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

float Attribute::as_float() const { return static_cast<float>(std::wcstod(value_.c_str(), nullptr)); }

Attribute* Node::find_attribute(const std::string& attribute_name) {
  auto it = attributes.find(attribute_name);
  return it == attributes.end() ? nullptr : &it->second;
}

const Attribute* Node::find_attribute(const std::string& attribute_name) const {
  auto it = attributes.find(attribute_name);
  return it == attributes.end() ? nullptr : &it->second;
}

void Node::remove_attribute(const std::string& attribute_name) { attributes.erase(attribute_name); }

Attribute& Node::insert_attribute(const Attribute& attribute) {
  // emplace leaves an existing entry untouched, so a caller that wants to overwrite must call
  // set_value on the result.
  return attributes.emplace(attribute.name(), attribute).first->second;
}

NodePtr Node::add_child(const std::string& child_name) {
  children.push_back(std::make_shared<Node>(child_name));
  return children.back();
}

}  // namespace quern::loom::xml
