#pragma once
// Where the configuration files lie: the application configuration and a default user
// configuration beside the executable, the player's own copy in the data folder.
#include <string>

#include "src/quern/loom/xml_node_reader.h"

namespace quern::loom {

std::string app_config_path(const std::string& config_name);
std::string default_user_config_path(const std::string& config_name);
std::string user_config_path(const std::string& config_name);

// The attribute's text; a missing attribute (or element) is added with the default, which is
// then the answer.
std::string attribute_with_default(xml::XmlNodeReader& document, const std::string& path,
                                   const std::string& name, const std::string& default_value);

}  // namespace quern::loom
