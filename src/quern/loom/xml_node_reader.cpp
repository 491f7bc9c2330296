/*
 * Reads an XML file into a list of root nodes, merges overlay files into it, and finds or edits
 * nodes by path. Loading calls read_node once per root, then hands each overlay root to
 * merge_node. The overlay registry is shared by the whole process and consulted during load, so an
 * overlay must be registered before the load it should affect. The path functions return the
 * tree's own shared nodes, so changes made through them show in the reader.
 */
#include "src/quern/loom/xml_node_reader.h"

#include <exception>

#include "src/quern/loom/parser_text.h"
#include "src/quern/loom/xml_path.h"

namespace quern::loom::xml {

namespace {

OverlayRegistry& xml_reader_overlays() {
  // Created on first use and not destroyed, so it stays usable while other statics are torn down
  // at exit.
  static OverlayRegistry* registry = new OverlayRegistry;
  return *registry;
}

std::string with_backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// How deep elements may nest. Data files nest a handful of levels; a crafted file nested much
// deeper would recurse until the stack is gone, in reading and again in freeing the tree. Deeper
// nesting ends the reading like a syntax error.
constexpr int kMaxNesting = 256;

// The state shared by all levels of one read. A null from read_node may just mean an end tag; the
// stopped flag is what tells every level to give up.
struct NodeInput {
  Loom::XMLParser& parser;
  const ParserText& text;
  bool stopped = false;
};

// One node and its subtree, or null at an end tag or the end of the input. Text goes to the
// parent; the last text piece of an element wins.
NodePtr read_node(NodeInput& input, Node* parent, int depth = 0) {
  Loom::XMLElement element;
  const ParserText& text = input.text;
  while (!input.stopped && input.parser.ReadElement(element)) {
    switch (element.type) {
      case Loom::XMLElement::TYPE_START: {
        // The root has depth 0, so 256 levels are accepted and the next one stops the reading. The
        // enclosing nodes are still returned with what they have gathered.
        if (depth >= kMaxNesting) {
          input.stopped = true;
          return nullptr;
        }
        auto node = std::make_shared<Node>(text.narrow(element.value));
        for (const auto& [name, value] : element.attributes)
          node->insert_attribute(Attribute(text.narrow(name), text.wide(value)));
        while (NodePtr child = read_node(input, node.get(), depth + 1)) node->children.push_back(child);
        return node;
      }
      case Loom::XMLElement::TYPE_TEXT:
        // Text outside any root element has no parent and is dropped.
        if (parent) parent->text = text.wide(element.value);
        break;
      case Loom::XMLElement::TYPE_END:
        return nullptr;
      default:
        break;
    }
  }
  return nullptr;
}

// Looks at this one list, not below it; the first of several namesakes wins.
NodePtr find_named(const NodeList& nodes, const std::string& name) {
  for (const NodePtr& node : nodes)
    if (node->name == name) return node;
  return nullptr;
}

// Copying a Node copies only the pointers to its children, so each child is replaced by a copy of
// its own. Otherwise the two trees would share nodes, and a change in one would show in the other.
NodePtr copy_node(const Node& source) {
  auto copy = std::make_shared<Node>(source);
  for (NodePtr& child : copy->children) child = copy_node(*child);
  return copy;
}

// The rule of the pugixml reader's overlays: namesakes merge (attributes may extend the old
// value through "#prev_value#", non-empty text replaces), list entries and new names are added.
void merge_node(NodeList& destination, const NodePtr& source) {
  // List entries skip the search, since they may repeat under one name and must not fold into each
  // other.
  NodePtr target = is_list_entry(source->name) ? nullptr : find_named(destination, source->name);
  if (!target) {
    destination.push_back(copy_node(*source));
    return;
  }
  for (const auto& [name, attribute] : source->attributes) {
    // Yields the existing attribute with its old value, or a new one with an empty value, so
    // expand_prev_value has a previous value to work from in both cases.
    Attribute& to = target->insert_attribute(Attribute(name));
    to.set_value(expand_prev_value(attribute.value(), to.value()));
  }
  if (!source->text.empty()) target->text = source->text;
  // Each child is merged into the list as the one before left it, so two namesakes in the overlay
  // that are not list entries end up as one node.
  for (const NodePtr& child : source->children) merge_node(target->children, child);
}

}  // namespace

LoomXMLParser::~LoomXMLParser() = default;

XmlNodeReader::XmlNodeReader(const std::string& file_name) {
  if (!file_name.empty()) load(file_name);
}

XmlNodeReader::~XmlNodeReader() = default;

bool XmlNodeReader::load(const std::string& file_name) {
  // Cleared before anything can fail, so after a failed load the document is empty rather than the
  // previous one.
  roots_.clear();
  const std::string name = with_backslashes(file_name);
  if (name.empty()) return false;
  LoomXMLParser parser;
  try {
    if (!parser.Open(name)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // The main file alone sets the encoding used by save; overlays do not change it.
  encoding_ = parser.IsUtf8() ? 1 : 0;
  const ParserText text(parser);
  NodeInput input{parser, text};
  while (NodePtr node = read_node(input, nullptr)) roots_.push_back(node);

  // Overlays apply in turn, each to the result of those before it. One that does not open is
  // passed over, and the load still succeeds. Each gets its own ParserText, as it comes from its
  // own parser.
  for (const std::string& overlay_name : xml_reader_overlays().find(name)) {
    if (overlay_name.empty()) continue;
    LoomXMLParser overlay;
    if (!overlay.Open(overlay_name)) continue;
    const ParserText overlay_text(overlay);
    NodeInput overlay_input{overlay, overlay_text};
    while (NodePtr node = read_node(overlay_input, nullptr)) merge_node(roots_, node);
  }
  return true;
}

void XmlNodeReader::register_overlay(const std::string& file_name, const std::string& overlay_file_name) {
  xml_reader_overlays().add(with_backslashes(file_name), overlay_file_name);
}

NodePtr node_by_path(const NodeList& nodes, const std::string& path) {
  const NodeList* current = &nodes;
  NodePtr found;
  for (const std::string& component : split_path(path)) {
    // The first component is sought among the given nodes, each later one among the children of
    // the node just found.
    if (found) current = &found->children;
    found = find_named(*current, component);
    if (!found) return nullptr;
  }
  return found;
}

NodePtr node_by_path(const XmlNodeReader& reader, const std::string& path) {
  return node_by_path(reader.roots(), path);
}

NodePtr add_node_by_path(XmlNodeReader& reader, const std::string& path) {
  std::vector<std::string> components;
  for (std::string& component : split_path(path))
    if (!component.empty()) components.push_back(std::move(component));
  NodeList* current = &reader.roots();
  NodePtr node;
  for (size_t i = 0; i < components.size(); ++i) {
    // The last component is deliberately not looked up: adding "a/b" twice gives one a with two b
    // children.
    node = i + 1 < components.size() ? find_named(*current, components[i]) : nullptr;
    if (!node) {
      node = std::make_shared<Node>(components[i]);
      current->push_back(node);
    }
    current = &node->children;
  }
  return node;
}

// On false the value is left as it was, so a caller can preset a default.
bool read_attribute(const XmlNodeReader& reader, const std::string& path, const std::string& name,
                    std::wstring& value) {
  const NodePtr node = node_by_path(reader, path);
  const Attribute* attribute = node ? node->find_attribute(name) : nullptr;
  if (!attribute) return false;
  value = attribute->value();
  return true;
}

void remove_attribute(XmlNodeReader& reader, const std::string& path, const std::string& name) {
  if (const NodePtr node = node_by_path(reader, path)) node->remove_attribute(name);
}

NodePtr set_attribute(XmlNodeReader& reader, const std::string& path, const std::string& name,
                      const std::wstring& value) {
  // The lookup has to come first, because add_node_by_path would append another namesake on each
  // call. To replace an attribute's value through these functions, call remove_attribute before
  // this.
  NodePtr node = node_by_path(reader, path);
  if (!node) node = add_node_by_path(reader, path);
  if (node) node->insert_attribute(Attribute(name, value));
  return node;
}

}  // namespace quern::loom::xml
