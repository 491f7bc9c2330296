#pragma once
// The game's skins over a test's files for the life of the scope: the language skin over a skin
// file and a texts file, the common skin over its own file, both over the given resources, and
// the language property manager over a layout file. What it changed comes back afterwards.
#include <string>

#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace game_test {

class GameSkinScope {
 public:
  GameSkinScope(const std::string& skin_file, const std::string& texts_file, const std::string& common_skin_file,
                const std::string& layout_file, Loom::ResourceManager* resources)
      : skin_file_(quern::loom::skin_file()),
        language_id_(quern::loom::language_id()),
        language_file_(quern::loom::language_file()),
        common_skin_file_(quern::loom::common_skin_file()) {
    namespace ql = quern::loom;
    ql::property_manager_selecter()->register_property_manager(ql::kLangPropertyManagerId, layout_file);
    ql::set_skin_file(skin_file.c_str());
    ql::set_language_id("");
    ql::set_language_file(texts_file.c_str());
    ql::set_common_skin_file(common_skin_file.c_str());
    ql::create_skin(resources);
    ql::create_common_skin(resources);
  }
  ~GameSkinScope() {
    namespace ql = quern::loom;
    ql::delete_skin();
    ql::delete_common_skin();
    ql::set_common_skin_file(common_skin_file_.c_str());
    ql::set_skin_file(skin_file_.c_str());
    ql::set_language_id(language_id_.c_str());
    ql::set_language_file(language_file_.c_str());
    ql::property_manager_selecter()->register_property_manager(ql::kLangPropertyManagerId, "");
  }
  GameSkinScope(const GameSkinScope&) = delete;
  GameSkinScope& operator=(const GameSkinScope&) = delete;

 private:
  std::string skin_file_, language_id_, language_file_, common_skin_file_;
};

}  // namespace game_test
