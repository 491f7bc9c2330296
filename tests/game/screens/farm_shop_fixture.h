#pragma once
// The farm shop on the real game application over the fixture root's xml/shop_screen layout,
// texts and pictures: a session's game on the location "shop_meadow" (one crate of 5 and one
// barrel of 4; the shop offers "well;fence;water_storage;product_storage"), the test kinds below
// registered under the shop-item set's names, and a plain screen under the shop standing for the
// town that opens it. The location "shop_beds" offers only the game's own ridges.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/resource_manager.h"
#include "game/farm/farm.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/app.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/shop_control.h"
#include "game/screens/shop_item.h"
#include "game/screens/shop_item_on_click_control.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/xml_data.h"
#include "game/support/session_screen_harness.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace farm_shop_test {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using Point = quern::math::Point2<int>;
using Size = quern::math::Dimensions2<int>;

// How a test kind looks and answers; every item of the kind reads the same look.
struct KindLook {
  Point at{0, 0};
  Size size{80, 80};
  // Drawn on the farm at `at`.
  std::string art = "data/shop/well";
  std::wstring title = L"Stone well";
  int price = 100;
  int cursor = 7;
  // The picture the generic dialog shows; none: no generic dialog.
  std::string picture = "data/shop/well";
  bool handles_click = false;
  bool unavailable = false;
  bool own_dialog = false;
};

// What the shop did with the items of a kind, over all of them.
struct KindLog {
  int hover_starts = 0;
  int hover_ends = 0;
  int clicks = 0;
  int buys = 0;
  // The cursor manager's kind as the press reached the item.
  int cursor_at_click = -1;
  std::vector<Point> moves;
};

// A dialog of a kind's own: a plain panel that only knows how to close.
class OwnDialog : public fh::ShopItemOnClickControl {
 public:
  OwnDialog() { set_dimensions({160, 90}); }

 protected:
  void on_draw(Loom::Graphics* g) override {
    g->SetColor(Loom::Color(240, 230, 200));
    g->FillRect(0, 0, dimensions().width, dimensions().height);
  }
};

class TestKind : public fh::ShopItem {
 public:
  TestKind(const KindLook& look, KindLog& log) : look_(look), log_(log) {}

  void draw(Loom::Graphics* g) override {
    if (auto art = fh::ResourceManager::instance()->get_image("shop", look_.art)) g->DrawImage(art, look_.at.x, look_.at.y);
  }
  void on_cursor_move(const Point& cursor) override { log_.moves.push_back(cursor); }
  bool on_click(fh::ShopControl*) override {
    ++log_.clicks;
    log_.cursor_at_click = fh::app_instance->cursor_manager().cursor_kind();
    return look_.handles_click;
  }
  void on_buy() override { ++log_.buys; }
  const std::wstring& title() const override { return look_.title; }
  int price() const override { return look_.price; }
  std::shared_ptr<Loom::Image> picture() const override {
    if (look_.picture.empty()) return nullptr;
    return fh::ResourceManager::instance()->get_image("shop", look_.picture);
  }
  const std::wstring& description() const override { return description_; }
  bool is_unavailable() const override { return look_.unavailable; }
  boost::shared_ptr<ql::Control> create_buy_control() override {
    if (!look_.own_dialog) return {};
    return boost::shared_ptr<ql::Control>(new OwnDialog());
  }
  bool hit_test(const Point& p) const override {
    return p.x >= look_.at.x && p.y >= look_.at.y && p.x < look_.at.x + look_.size.width &&
           p.y < look_.at.y + look_.size.height;
  }
  boost::shared_ptr<fh::ShopItem> clone() const override { return boost::make_shared<TestKind>(look_, log_); }
  int cursor_kind() const override { return look_.cursor; }
  void on_hover_start() override { ++log_.hover_starts; }
  void on_hover_end() override { ++log_.hover_ends; }

 private:
  const KindLook& look_;
  KindLog& log_;
  std::wstring description_ = L"Twenty pails of water a day.";
};

// The town under the shop.
class TownStandIn : public ql::BasicScreen {
 public:
  TownStandIn() : BasicScreen("", new ql::ScreenControl("", this)) {}
};

class FarmShopTest : public game_test::SessionScreenHarness {
 protected:
  static constexpr char kLocation[] = "shop_meadow";

  void SetUp() override {
    SessionScreenHarness::SetUp();
    fh::reset_xml_data();
    // The farm pictures of the test locations are the fixture farm's.
    for (const char* location : {kLocation, "shop_beds"})
      std::filesystem::copy_file("data/game/farms/location_1.png", std::string("data/game/farms/") + location + ".png",
                                 std::filesystem::copy_options::overwrite_existing);
    register_property_manager(ql::kCommonPropertyManagerId, "xml/shop_screen/common_properties.xml");
    SkinSet files = skin_set_of("xml/shop_screen");
    files.skin = skin_files.skin;
    files.texts = skin_files.texts;
    files.layout = skin_files.layout;
    ASSERT_TRUE(use_skins("FarmShopTest", files));

    looks["well"] = KindLook{Point(100, 200), Size(80, 88)};
    // The barrel overlaps the well's lower right corner.
    looks["water_storage"] = KindLook{Point(160, 250), Size(36, 48), "data/pictures/barrel", L"Barrel", 40, 8, ""};
    looks["product_storage"] = KindLook{Point(300, 300), Size(48, 40), "data/pictures/crate", L"Crate", 70, 7, ""};
    for (const auto& kind : looks) {
      const std::string name = kind.first;
      if (own_kinds.count(name)) continue;
      fh::shop_item_kinds()[name] = [this, name](fh::Game&) {
        return boost::make_shared<TestKind>(looks[name], logs[name]);
      };
    }

    // The town stand-in takes the place of the map the game starter would push.
    fh::remove_global_map_screen_maker();
    ASSERT_TRUE(start_game());
    game_->set_location(kLocation);
    farm_ = game_->current_farm().get();
    town_ = boost::make_shared<TownStandIn>();
    push_base(town_);
  }

  void TearDown() override {
    clear_screens();
    shop_.reset();
    town_.reset();
    SessionScreenHarness::TearDown();
    fh::shop_item_kinds().clear();
    fh::reset_xml_data();
  }

  // The shop pushed over the town as the town pushes it; the action counts the day starts.
  void open_shop(bool with_action = true) {
    boost::function<void()> action;
    if (with_action) action = [this] { ++day_starts; };
    shop_ = boost::make_shared<fh::ShopScreenFarm>(session_.get(), action);
    screens().push(shop_);
    step(2);
  }

  fh::ShopControl& shop_control() { return *shop_->shop_control(); }

  // The button's centre in window pixels.
  void click_button(ql::StringButton& button) {
    const Point corner = button.absolute_position();
    click(corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2);
  }

  // The language skin, its texts and the layout; a test of other screens on this game names its
  // own before SetUp.
  struct SkinFiles {
    std::string skin = "xml/shop_screen/skin.xml";
    std::string texts = "xml/shop_screen/texts.xml";
    std::string layout = "xml/shop_screen/lang_properties.xml";
  } skin_files;
  std::map<std::string, KindLook> looks;
  std::map<std::string, KindLog> logs;
  // Kinds whose shop items are the game's own, not test kinds; set before the set-up.
  std::set<std::string> own_kinds;
  int day_starts = 0;

  fh::Farm* farm_ = nullptr;
  boost::shared_ptr<TownStandIn> town_;
  boost::shared_ptr<fh::ShopScreenFarm> shop_;
};

}  // namespace farm_shop_test
