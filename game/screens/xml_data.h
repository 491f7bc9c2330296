#pragma once
// The game's XML data documents, each parsed once and kept for the process: the item and skill
// catalogues and one document per location file. A document whose file does not parse raises
// the reader's error and is not kept, so the next call tries again and raises again; a missing
// file gives an empty document that is kept.
#include <string>

#include "src/quern/loom/pugi_xml_node_reader.h"

namespace quern::fern_hollow {

quern::loom::xml::PugiXmlNodeReader& items_xml();
quern::loom::xml::PugiXmlNodeReader& skills_xml();
quern::loom::xml::PugiXmlNodeReader* location_xml(const std::string& location);

// Forgets every kept document.
void reset_xml_data();

}  // namespace quern::fern_hollow
