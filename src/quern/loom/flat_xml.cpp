/*
 * Flattens the attributes of an XML file into one sorted map of string keys. load walks the
 * parser's elements: each start tag with attributes has its path numbered by numbered_path, and
 * each end tag lets reset_below drop the counters beneath it. The counters live for one load only
 * and are keyed by raw, unnumbered paths.
 */
#include "src/quern/loom/flat_xml.h"

#include <cstdio>

#include "framework/shell/xml_parser.h"
#include "src/quern/loom/parser_text.h"
#include "src/quern/loom/xml_path.h"

namespace quern::loom::xml {

namespace {

using Counters = std::map<std::string, int>;

// The raw path with every list entry's count after its name.
std::string numbered_path(const std::string& raw, Counters& counters) {
  // Counts before building, so the entry gets its own new number. With "root/list." at 2 and
  // "root/list./item." at 1, the raw path "root/list./item." becomes "root/list.00002/item.00001".
  if (is_list_entry(raw)) ++counters[raw];
  std::string numbered;
  std::string prefix;
  bool first = true;
  for (const std::string& component : split_path(raw)) {
    if (!first) {
      numbered += '/';
      prefix += '/';
    }
    first = false;
    numbered += component;
    prefix += component;
    auto it = counters.find(prefix);
    if (it != counters.end()) {
      char count[16];
      std::snprintf(count, sizeof count, "%05d", it->second);
      numbered += count;
    }
  }
  return numbered;
}

// Entries inside the closed element count from 1 again in its next namesake; its own counter,
// and those of siblings sharing the start of its name, go on.
void reset_below(const std::string& closed, Counters& counters) {
  if (closed.empty()) return;
  const std::string below = closed + "/";
  // The map is sorted, so the keys sharing this prefix stand together and the loop can stop at the
  // first other one.
  for (auto it = counters.lower_bound(below); it != counters.end() && it->first.compare(0, below.size(), below) == 0;)
    it = counters.erase(it);
}

}  // namespace

bool FlatXml::load(const std::string& file_name) {
  values_.clear();
  loaded_ = false;
  Loom::XMLParser parser;
  if (!parser.Open(file_name)) return false;

  const ParserText text(parser);
  Counters counters;
  Loom::XMLElement element;
  while (parser.ReadElement(element)) {
    // An element without attributes adds no key and advances no counter.
    if (element.type == Loom::XMLElement::TYPE_START && !element.attributes.empty()) {
      const std::string raw = text.narrow(element.section) + "/" +
                              text.narrow(element.value);
      const std::string path = numbered_path(raw, counters);
      for (const std::wstring& name : element.attributeOrder) {
        std::string key = path + "/@" + text.narrow(name);
        // Cuts everything through the first slash: "root/path/@folder" becomes "path/@folder",
        // while a document element, whose section is empty, turns "/root/@version" into
        // "root/@version".
        key.erase(0, key.find('/') + 1);
        // A later element with the same numbered path overwrites the earlier value.
        values_[key] = text.narrow(element.attributes[name]);
      }
    } else if (element.type == Loom::XMLElement::TYPE_END) {
      reset_below(text.narrow(element.section), counters);
    }
  }
  loaded_ = true;
  return true;
}

std::string FlatXml::get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

// The result must be another object, since it is emptied before this one is read. For the element
// key "path", "path/@folder" arrives there as "folder".
void FlatXml::attributes(const std::string& element_key, FlatXml& out) const {
  out.values_.clear();
  const std::string prefix = element_key + "/@";
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it)
    out.values_[it->first.substr(prefix.size())] = it->second;
}

}  // namespace quern::loom::xml
