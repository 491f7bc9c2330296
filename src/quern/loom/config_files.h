#pragma once
// Where the configuration files lie: the application configuration and a default user
// configuration beside the executable, the player's own copy in the data folder.
#include <string>

#include "src/quern/loom/xml_node_reader.h"

namespace quern::loom {

// The configuration's name: "config.cfg.xml", and the player's "config_user.cfg.xml".
constexpr const char* kConfigName = "config";

std::string app_config_path(const std::string& config_name);
std::string default_user_config_path(const std::string& config_name);
std::string user_config_path(const std::string& config_name);
// The player's copy below the data folder: "config/<name>_user.cfg.xml".
std::string user_config_file(const std::string& config_name);

// The attribute's text; a missing attribute (or element) is added with the default, which is
// then the answer.
std::string attribute_with_default(xml::XmlNodeReader& document, const std::string& path,
                                   const std::string& name, const std::string& default_value);

}  // namespace quern::loom
