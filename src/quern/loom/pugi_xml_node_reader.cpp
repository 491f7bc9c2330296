#include "src/quern/loom/pugi_xml_node_reader.h"

#include <cstdio>
#include <utility>

#include "framework/shell/pak_fopen.h"
#include "platform/fs.h"
#include "q/exception.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/pugi_text.h"
#include "src/quern/loom/xml_path.h"

namespace quern::loom::xml {

namespace {

// CDATA sections, escapes, end-of-line normalisation, whitespace conversion in attribute values.
constexpr unsigned kParseOptions = 116;
constexpr size_t kReadChunk = 1024;

OverlayRegistry& overlays() {
  static OverlayRegistry* registry = new OverlayRegistry;
  return *registry;
}

}  // namespace

const char* parse_status_description(int status) {
  static const char* const kTexts[] = {
      "No error",
      "File was not found",
      "Error reading from file/stream",
      "Could not allocate memory",
      "Internal error occurred",
      "Could not determine tag type",
      "Error parsing document declaration/processing instruction",
      "Error parsing comment",
      "Error parsing CDATA section",
      "Error parsing document type declaration",
      "Error parsing PCDATA section",
      "Error parsing start element tag",
      "Error parsing element attribute",
      "Error parsing end element tag",
      "Start-end tags mismatch",
  };
  if (status < 0 || status >= static_cast<int>(sizeof kTexts / sizeof kTexts[0])) return "Unknown error";
  return kTexts[status];
}

namespace {

// Reads the whole file through the pak interface and parses it into the document, which pugixml
// replaces. A missing file answers status 1 and leaves the document alone.
pugi::xml_parse_result load_file_into(pugi::xml_document& document, const std::string& file_name) {
  pugi::xml_parse_result result;
  result.status = pugi::status_internal_error;
  result.offset = 0;
  result.encoding = pugi::encoding_auto;
  if (!file_exists(file_name)) {
    result.status = pugi::status_file_not_found;
    return result;
  }
  PFILE* file = PakFOpen(file_name.c_str(), "r");
  if (!file) {
    // Present but not readable (a folder, no permission).
    result.status = pugi::status_io_error;
    return result;
  }
  std::string buffer;
  char chunk[kReadChunk];
  for (int got; (got = PakFRead(chunk, 1, static_cast<int>(kReadChunk), file)) > 0;)
    buffer.append(chunk, static_cast<size_t>(got));
  PakFClose(file);
  result = document.load_buffer(buffer.data(), buffer.size(), kParseOptions, pugi::encoding_auto);
  // The narrow build refuses a buffer without any element (empty, or a declaration alone); such
  // a file is an empty document.
  if (result.status == pugi::status_no_document_element) {
    document.reset();
    result.status = pugi::status_ok;
  }
  return result;
}

// Only elements carry names; text and other unnamed nodes take no part in overlays.
template <class Visit>
void for_each_element(const pugi::xml_node& parent, Visit visit) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) visit(child);
}

void merge_attributes(pugi::xml_node destination, const pugi::xml_node& source) {
  for (const pugi::xml_attribute& from : source.attributes()) {
    pugi::xml_attribute to = destination.attribute(from.name());
    if (!to) to = destination.append_attribute(from.name());
    const std::string previous = to.value();
    to.set_value(expand_prev_value<std::string>(from.value(), previous).c_str());
  }
}

void copy_element(pugi::xml_node destination, const pugi::xml_node& source) {
  merge_attributes(destination, source);
  for_each_element(source, [&](const pugi::xml_node& child) {
    copy_element(destination.append_child(child.name()), child);
  });
}

// Merges a source element into the destination's children, finding its namesake by the path
// accumulated from the overlay's top. An element that has none, and every list entry, is added
// as a whole copy.
// The path stays in pugixml's UTF-8, so names without a windows-1251 form still match.
void merge_element(pugi::xml_node destination, const pugi::xml_node& source, const std::string& path) {
  const std::string name = source.name();
  const std::string extended = path.empty() ? name : path + "/" + name;
  pugi::xml_node target;
  if (!is_list_entry(name)) target = destination.root().first_element_by_path(extended.c_str(), '/');
  if (!target) {
    copy_element(destination.append_child(source.name()), source);
    return;
  }
  merge_attributes(target, source);
  for_each_element(source, [&](const pugi::xml_node& child) { merge_element(target, child, extended); });
}

}  // namespace

PugiXmlNodeReader::PugiXmlNodeReader(const std::string& file_name) {
  if (!file_name.empty()) load(file_name);
}

bool PugiXmlNodeReader::load(const std::string& file_name) {
  pugi::xml_document loaded;
  const pugi::xml_parse_result result = load_file_into(loaded, file_name);
  if (result.status == pugi::status_file_not_found) {
    encoding_ = 0;
  } else if (result.status != pugi::status_ok) {
    const std::string message = "Error loading " + file_name + " error offset: " + std::to_string(result.offset) +
                                " error description: " + parse_status_description(result.status);
    throw_runtime_error(ThrowSite{__FILE__, 171, "quern::loom::xml::PugiXmlNodeReader::load"}, message.c_str());
  } else {
    static_cast<pugi::xml_document&>(*this) = std::move(loaded);
    encoding_ = result.encoding;
  }

  for (const std::string& overlay_name : overlays().find(file_name)) {
    if (overlay_name.empty()) continue;
    pugi::xml_document overlay;
    if (load_file_into(overlay, overlay_name).status != pugi::status_ok) continue;
    for_each_element(overlay, [&](const pugi::xml_node& top) { merge_element(*this, top, std::string()); });
  }
  return true;
}

bool save_document(const PugiXmlNodeReader& reader, const std::string& file_name) {
  FILE* file = platform::fs::fopen(file_name.c_str(), "wb");
  if (!file) return false;
  pugi::xml_writer_file writer(file);
  reader.save(writer, "  ", pugi::format_indent | pugi::format_write_bom,
              static_cast<pugi::xml_encoding>(reader.encoding()));
  const bool written = ferror(file) == 0;
  return fclose(file) == 0 && written;
}

void register_overlay(const std::string& file_name, const std::string& overlay_file_name) {
  std::string key = file_name;
  for (char& c : key)
    if (c == '\\') c = '/';
  overlays().add(key, overlay_file_name);
}

}  // namespace quern::loom::xml
