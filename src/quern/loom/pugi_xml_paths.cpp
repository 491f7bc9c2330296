// Path-based lookups and edits of PugiXmlNodeReader documents.
#include <cstdlib>

#include "src/quern/loom/pugi_text.h"
#include "src/quern/loom/pugi_xml_node_reader.h"
#include "src/quern/loom/xml_path.h"

namespace quern::loom::xml {

namespace {

// The component without its XPath position: "item.[3]" gives "item.".
std::string strip_position(const std::string& component) {
  // The last bracket pair counts and the text after it is kept, so "a[2]b" gives "ab". Without a
  // "[" that stands before a "]" the component comes back whole.
  const size_t open = component.rfind('[');
  const size_t close = component.rfind(']');
  if (open == std::string::npos || close == std::string::npos || open >= close) return component;
  return component.substr(0, open) + component.substr(close + 1);
}

// How many appends can bring the component into existence: its position when that is a plain
// positive number, else one (a name, or a predicate appending cannot satisfy).
long appends_allowed(const std::string& component) {
  const size_t open = component.rfind('[');
  const size_t close = component.rfind(']');
  if (open == std::string::npos || close == std::string::npos || open >= close) return 1;
  const std::string position = component.substr(open + 1, close - open - 1);
  // A predicate such as "last()" is no plain number and gets a single append.
  if (position.empty() || position.find_first_not_of("0123456789") != std::string::npos) return 1;
  const long n = std::strtol(position.c_str(), nullptr, 10);
  // "item.[3]" allows three appends; "item.[0]" falls back to one.
  return n > 0 ? n : 1;
}

// False when pugixml refuses the query.
bool select(const pugi::xml_node& document, const std::string& query, pugi::xml_node& found) {
  try {
    // A malformed query throws, while a valid one that matches nothing leaves `found` null and
    // still answers true. Callers have to test both.
    found = document.select_node(pugi_name(query).c_str()).node();
    return true;
  } catch (const pugi::xpath_exception&) {
    return false;
  }
}

}  // namespace

pugi::xml_node element_by_path(const pugi::xml_node& node, const std::string& path) {
  // root() climbs to the document node, so the path is absolute whichever node of the document is
  // passed.
  return node.root().first_element_by_path(pugi_name(path).c_str(), '/');
}

bool read_attribute(const PugiXmlNodeReader& reader, const std::string& path, const std::string& name,
                    std::wstring& value) {
  const pugi::xml_node element = element_by_path(reader, path);
  if (!element) return false;
  const pugi::xml_attribute attribute = element.attribute(pugi_name(name).c_str());
  if (!attribute) return false;
  // Written only after both lookups succeed, so the caller's text survives a false answer.
  value = wide_value(attribute.value());
  return true;
}

bool remove_attribute(PugiXmlNodeReader& reader, const std::string& path, const std::string& name) {
  pugi::xml_node element = element_by_path(reader, path);
  return element && element.remove_attribute(pugi_name(name).c_str());
}

pugi::xml_node set_attribute(PugiXmlNodeReader& reader, const std::string& path, const std::string& name,
                             const std::wstring& value) {
  pugi::xml_node element = element_by_path(reader, path);
  // The lookup has to come first: add_element_by_path always appends the last component, so
  // without it each call would make another element.
  if (!element) element = add_element_by_path(reader, path);
  // The document node itself (an empty path) takes no attributes.
  if (element.type() != pugi::node_element) return pugi::xml_node();
  element.append_attribute(pugi_name(name).c_str()).set_value(pugi_value(value).c_str());
  return element;
}

pugi::xml_node add_element_by_path(pugi::xml_node node, const std::string& path) {
  const std::vector<std::string> components = split_path(path);
  for (size_t i = 0; i < components.size() && node; ++i) {
    // Elements already made for earlier components stay in the document.
    if (components[i].empty()) return pugi::xml_node();
    const std::string name = pugi_name(components[i]);
    if (i + 1 < components.size()) {
      // Adding "list/item" twice therefore gives one "list" holding two "item" elements.
      const pugi::xml_node existing = node.child(name.c_str());
      node = existing ? existing : node.append_child(name.c_str());
    } else {
      node = node.append_child(name.c_str());
    }
  }
  return node;
}

pugi::xml_node find_or_add_indexed_element(PugiXmlNodeReader& reader, const std::string& path) {
  pugi::xml_node current = reader.root();
  std::string accumulated;
  // The query grows by one component each turn, "list." and then "list./item.[3]", and is always
  // run from the document node.
  for (const std::string& component : split_path(path)) {
    if (component.empty()) return pugi::xml_node();
    if (!accumulated.empty()) accumulated += '/';
    accumulated += component;
    pugi::xml_node found;
    if (!select(reader, accumulated, found)) return pugi::xml_node();
    // Each append adds one entry; a position that many appends do not reach never will.
    for (long appended = 0; !found; ++appended) {
      // With one "item." present, "item.[3]" is reached after two appends. The limit ends the loop
      // for "item.[0]", which gets one entry and then null; that entry stays in the document.
      if (appended == appends_allowed(component)) return pugi::xml_node();
      // `current` is the element the previous components led to, so new entries land under the
      // right parent.
      current.append_child(pugi_name(strip_position(component)).c_str());
      // The answer can be ignored, since pugixml accepted this same query before the loop.
      select(reader, accumulated, found);
    }
    current = found;
  }
  return current;
}

pugi::xml_node append_element(pugi::xml_node node, const std::string& name) {
  node.append_child(pugi_name(name).c_str());
  return node;
}

}  // namespace quern::loom::xml
