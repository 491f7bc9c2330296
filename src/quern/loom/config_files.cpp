// The configuration files on disk and the publisher settings that shape the data folder.
#include "src/quern/loom/config_files.h"

#include "q/guest_run.h"
#include "q/log.h"
#include "q/text.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/app_impl.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/paths.h"
#include "q/file.h"

namespace quern::loom {
namespace {

constexpr const char* kPublisherFile = "./publisher/app.xml";

// The folder is joined without a separator, so process_folder() has to end in one: the stem
// "config_user" gives "<folder>config/config_user.cfg.xml".
std::string beside_executable(const std::string& file_stem) {
  const std::string folder = process_folder();
  if (folder.empty()) return "_quern.cfg.xml";
  return folder + "config/" + file_stem + ".cfg.xml";
}

}  // namespace

std::string app_config_path(const std::string& config_name) { return beside_executable(config_name); }

std::string default_user_config_path(const std::string& config_name) {
  return beside_executable(config_name + "_user");
}

std::string user_config_path(const std::string& config_name) { return user_path(user_config_file(config_name)); }

std::string user_config_file(const std::string& config_name) { return "config/" + config_name + "_user.cfg.xml"; }

// Changes the document in memory only, so the caller has to save it to keep an added default. An
// attribute that is present wins even with an empty value, and the default is then not used.
std::string attribute_with_default(xml::XmlNodeReader& document, const std::string& path,
                                   const std::string& name, const std::string& default_value) {
  if (xml::NodePtr node = xml::node_by_path(document, path)) {
    if (const xml::Attribute* attribute = node->find_attribute(name)) {
      std::string narrow;
      to_narrow(attribute->value().c_str(), static_cast<int>(attribute->value().size()), narrow);
      return narrow;
    }
  }
  xml::NodePtr node = xml::node_by_path(document, path);
  if (!node) node = xml::add_node_by_path(document, path);
  if (node) {
    node->remove_attribute(name);
    node->insert_attribute(xml::Attribute(name, to_wstring(default_value)));
  }
  return default_value;
}

void App::load_publisher_settings() {
  if (!language_id().empty() && !m->publisher.empty()) return;
  xml::XmlNodeReader document;
  // A guest run only reads the game's files: without the file the defaults stand.
  const bool keeps_file = !guest_run();
  // A normal run writes the empty document first so that the load has a file to open. If that load
  // still fails, the method ends before either default is set.
  if (keeps_file && !file_exists(kPublisherFile)) document.save(kPublisherFile);
  if (!document.load(kPublisherFile) && keeps_file) return;
  if (language_id().empty()) set_language_id(attribute_with_default(document, "app", "language", "en").c_str());
  if (m->publisher.empty()) m->publisher = attribute_with_default(document, "app", "publisher", "stonebrook");
  if (keeps_file) document.save(kPublisherFile);
}

void App::load_configuration() {
  // The publisher has to be settled first, because it is the last part of the postfix. Both steps
  // run on every call, before the check that lets the rest run once.
  load_publisher_settings();
  set_path_postfix(mCompanyName + "/" + mProductName + "/" + m->publisher);
  if (m->config_loaded) return;
  // Set before the loading, so a nested call, for example out of on_config_loaded(), stops at the
  // check above, and a failed load is not tried again.
  m->config_loaded = true;

  const std::string app_path = app_config_path(m->config_name);
  if (!app_config().load(app_path)) log_info.record() << "Cannot load application configuration file" << std::endl;
  // Defaults come after the load, which clears the sections. The file is written only if a default
  // was added.
  if (app_config().apply_defaults() && !guest_run()) app_config().save(app_path);

  const std::string user_path_ = user_config_path(m->config_name);
  // The default file is tried only when the player's own copy cannot be opened. Each load starts
  // from empty sections, so the two never mix, and if both fail the defaults below fill the
  // registry.
  if (!user_config().load(user_path_) && !user_config().load(default_user_config_path(m->config_name)))
    log_info.record() << "Cannot load user configuration file" << std::endl;
  user_config().apply_defaults();
  // The player's own run keeps the file; a guest only reads it.
  if (!guest_run()) user_config().save(user_path_);

  on_config_loaded();
}

const std::string& App::publisher() const { return m->publisher; }

}  // namespace quern::loom
