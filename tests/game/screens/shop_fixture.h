#pragma once
// The shop's controls on the real game application over the fixture root's xml/shop: the
// purchase dialog's areas and buttons, the texts, a buy box of a test kind at the meadow, the
// backdrop's frame (data/shop/rubber_back), readable system fonts for every font id, a game
// without a session, and a host control filling the window with a list of controllers, as the
// shop panel has them.
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "game/farm/controller_list.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/resource_manager.h"
#include "game/screens/shop_item.h"
#include "game/support/screen_harness.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace shop_test {

// A picture of one colour.
inline std::shared_ptr<Loom::MemoryImage> solid(int width, int height, uint32_t argb) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->Create(width, height);
  uint32_t* bits = image->GetBits();
  for (int i = 0; i < width * height; ++i) bits[i] = argb;
  image->MarkBitsChanged();
  return image;
}


// The shop panel's part the items and dialogs need: a meadow-green field that runs and draws
// its controllers over itself.
class ShopHost : public quern::loom::Control {
 public:
  quern::fern_hollow::ControllerList controllers;

 protected:
  void on_update(float seconds) override { controllers.update(seconds); }
  void on_draw(Loom::Graphics* g) override {
    g->SetColor(Loom::Color(96, 140, 70));
    g->FillRect(0, 0, dimensions().width, dimensions().height);
    controllers.draw(g);
  }
};

// An item drawn over the whole host as the shop panel draws its items, in front of what the host
// holds so far.
class ItemLayer : public quern::loom::Control {
 public:
  ItemLayer(quern::loom::Control& host, quern::fern_hollow::ShopItem& item) : item_(item) {
    set_dimensions(host.dimensions());
    host.add_child(this);
  }
  ~ItemLayer() override { remove_from_parent(); }

 protected:
  void on_draw(Loom::Graphics* g) override { item_.draw(g); }

 private:
  quern::fern_hollow::ShopItem& item_;
};

class HostScreen : public quern::fern_hollow::FHBasicScreen {
 public:
  HostScreen() : FHBasicScreen("") {}
};

class ShopTest : public game_test::ScreenHarness {
 protected:
  void SetUp() override {
    namespace ql = quern::loom;
    namespace fh = quern::fern_hollow;
    game_test::ScreenHarness::SetUp();
    fh::CommonParam::reset_instance();
    ql::property_manager_selecter()->register_property_manager(ql::kLangPropertyManagerId,
                                                               "xml/shop/lang_properties.xml");
    ql::property_manager_selecter()->register_property_manager(ql::kCommonPropertyManagerId,
                                                               "xml/shop/common_properties.xml");
    title_font = std::make_shared<Loom::SysFont>(&app(), "Arial", 15, 0, true, false, false);
    text_font = std::make_shared<Loom::SysFont>(&app(), "Arial", 12, 0, false, false, false);
    for (const char* id : {"root/font/default", "root/button/normal/font"}) shelf_->add_font(id, title_font);
    shelf_->add_font("root/font/default_text", text_font);
    shelf_->add_image("root/buy_shop_item_screen/rubber_back", picture("data/shop/rubber_back"));
    saved_ = {ql::skin_file(), ql::language_id(), ql::language_file(), ql::common_skin_file()};
    ql::set_skin_file("xml/shop/skin.xml");
    ql::set_language_id("");
    ql::set_language_file("xml/shop/texts.xml");
    ql::set_common_skin_file("xml/shop/common_skin.xml");
    ql::create_skin(shelf_.get());
    ql::create_common_skin(shelf_.get());
    game = std::make_unique<fh::Game>();
    screen = boost::make_shared<HostScreen>();
    app().screen_system()->push(screen);
    step(3);
    host = std::make_unique<ShopHost>();
    screen->control()->set_dimensions({app().mWidth, app().mHeight});
    host->set_dimensions({app().mWidth, app().mHeight});
    screen->control()->add_child(host.get());
  }

  void TearDown() override {
    namespace ql = quern::loom;
    host.reset();
    screens_clear_();
    game.reset();
    quern::fern_hollow::CommonParam::reset_instance();
    ql::delete_skin();
    ql::delete_common_skin();
    ql::set_common_skin_file(saved_[3].c_str());
    ql::set_skin_file(saved_[0].c_str());
    ql::set_language_id(saved_[1].c_str());
    ql::set_language_file(saved_[2].c_str());
    ql::property_manager_selecter()->register_property_manager(ql::kLangPropertyManagerId, "");
    ql::property_manager_selecter()->register_property_manager(ql::kCommonPropertyManagerId, "");
    // The shelf's pictures and fonts belong to the application.
    shelf_.reset();
    title_font.reset();
    text_font.reset();
    game_test::ScreenHarness::TearDown();
  }

  // A picture of the fixture root through the game's picture cache.
  static std::shared_ptr<Loom::Image> picture(const std::string& path) {
    return quern::fern_hollow::ResourceManager::instance()->get_image("shop", path);
  }

  // Pictures and fonts by resource id for the skins.
  test_support::ResourceShelf& shelf() { return *shelf_; }

  std::shared_ptr<Loom::Font> title_font;
  std::shared_ptr<Loom::Font> text_font;
  std::unique_ptr<quern::fern_hollow::Game> game;
  boost::shared_ptr<HostScreen> screen;
  std::unique_ptr<ShopHost> host;

 private:
  void screens_clear_() {
    screens().clear();
    step();
    screen.reset();
  }

  std::unique_ptr<test_support::ResourceShelf> shelf_ = std::make_unique<test_support::ResourceShelf>();
  std::vector<std::string> saved_;
};

}  // namespace shop_test
