#pragma once
// The front-end screens on the real game application over the fixture root, with the language
// skin over the fixture's skin file and front-end texts (labels, the change-user lines, the
// loading percentage).
#include <fstream>
#include <string>

#include "game/screens/main_menu_screen.h"
#include "game/support/screen_harness.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/resource_manager.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace game_test {

class FrontEndScreenTest : public ScreenHarness {
 protected:
  void SetUp() override {
    ScreenHarness::SetUp();
    // These tours end at the main menu: with no player it would open the user selection, whose
    // screens have tests and fixture data of their own.
    quern::fern_hollow::select_user_screen_maker().remove();
    prepare_files();
    // As the start-up gives it: popups are centred in it.
    quern::loom::set_screen_size(app().mWidth, app().mHeight);
    quern::loom::set_skin_file("xml/skin.xml");
    quern::loom::set_language_file("xml/front_texts.xml");
    quern::loom::create_skin(app().loom_resource_manager());
    quern::loom::set_common_skin_file("xml/skin.xml");
    quern::loom::create_common_skin(app().loom_resource_manager());
  }
  // Changes to the scratch copy of the fixture root before the skin reads it.
  virtual void prepare_files() {}
  // The screens still stacked go with the application and need the skin until then.
  // The skins' pictures belong to the application and go first.
  void TearDown() override {
    quern::loom::skin().clear_image_cache();
    quern::loom::skin().clear_a3d_cache();
    quern::loom::common_skin().clear_image_cache();
    ScreenHarness::TearDown();
    quern::loom::delete_skin();
    quern::loom::delete_common_skin();
    quern::loom::set_common_skin_file("");
    quern::loom::set_skin_file("");
    quern::loom::set_language_file("");
  }

  static void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

}  // namespace game_test
