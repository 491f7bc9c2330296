/*
 * Keeps parsed XML documents in one process-wide cache and hands out references or pointers into
 * it. The cache owns the readers, so callers must not delete them.
 */
#include "game/screens/xml_data.h"

#include <map>
#include <memory>

#include "game/screens/paths.h"

namespace quern::fern_hollow {

namespace {

using XmlDataReader = quern::loom::xml::PugiXmlNodeReader;

struct XmlDataCache {
  std::unique_ptr<XmlDataReader> items, skills;
  std::map<std::string, std::shared_ptr<XmlDataReader>> locations;
};

XmlDataCache& xml_data_cache() {
  static XmlDataCache cache;
  return cache;
}

// Kept only once the load has not raised.
XmlDataReader& kept_xml_document(std::unique_ptr<XmlDataReader>& kept, const std::string& file) {
  if (!kept) kept = std::make_unique<XmlDataReader>(file);
  return *kept;
}

}  // namespace

XmlDataReader& items_xml() { return kept_xml_document(xml_data_cache().items, items_file_path()); }

XmlDataReader& skills_xml() { return kept_xml_document(xml_data_cache().skills, skills_file_path()); }

XmlDataReader* location_xml(const std::string& location) {
  auto& locations = xml_data_cache().locations;
  auto it = locations.find(location);
  if (it != locations.end()) return it->second.get();
  auto reader = std::make_shared<XmlDataReader>();
  reader->load(location_file_path(location));
  // Stored after load has returned, so a load that throws leaves no half-filled reader for the
  // next find to return.
  locations[location] = reader;
  return reader.get();
}

// Destroys the readers too: a reference or pointer handed out earlier dangles after this call.
void reset_xml_data() { xml_data_cache() = XmlDataCache(); }

}  // namespace quern::fern_hollow
