// The two screens no other screen opens, on the farm shop's game with the skins of
// xml/vote_and_sell: the vote popup (Enter votes through the placeholder box, Escape and the close
// button leave) and the old trader's sell shop (rows from the game's own goods, then the farm's;
// selling one and all at the rounded unit price; a sold-out row gives its cell to the next; the
// money line following the game's money).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "farm_shop_fixture.h"
#include "game/progress/character_skills.h"
#include "game/progress/old_shop.h"
#include "game/screens/sell_shop_screen.h"
#include "game/screens/vote_screen.h"
#include "platform/message_box.h"
#include "platform/window/events.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/string_push_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/named_sounds.h"

namespace {

using namespace farm_shop_test;
namespace pw = platform::window;

// A still picture in place of the skin's animations.
class GoodsPicture : public ql::AnimationSpot {
 public:
  explicit GoodsPicture(std::shared_ptr<Loom::Image> picture) : picture_(std::move(picture)) {
    if (picture_) set_dimensions({picture_->GetWidth(), picture_->GetHeight()});
  }

 protected:
  void on_draw(Loom::Graphics* g) override {
    if (picture_) g->DrawImage(picture_.get(), rectangle().left, rectangle().top);
  }

 private:
  std::shared_ptr<Loom::Image> picture_;
};

// Goods of a fixed sell price, shown by a fixture picture; farm goods live in the farm's
// inventory.
class TradedGoods : public fh::InventoryItem {
 public:
  TradedGoods(const std::string& name, int sell_price, bool farm) : name_(name), sell_price_(sell_price), farm_(farm) {}

  int price() const override { return sell_price_ * 2; }
  int sell_price() const override { return sell_price_; }
  std::string name() const override { return name_; }
  std::string type_name() const override { return farm_ ? "crop" : "goods"; }
  std::shared_ptr<ql::AnimationSpot> create_spot() const override {
    return std::make_shared<GoodsPicture>(fh::ResourceManager::instance()->get_image("shop", "data/pictures/" + name_));
  }
  fh::InventoryItemPtr clone() const override { return boost::make_shared<TradedGoods>(name_, sell_price_, farm_); }
  bool is_farm_item() const override { return farm_; }

 private:
  std::string name_;
  int sell_price_;
  bool farm_;
};

class VoteAndSellShopTest : public FarmShopTest {
 protected:
  VoteAndSellShopTest() {
    skin_files = {"xml/vote_and_sell/skin_vote_and_sell.xml", "xml/vote_and_sell/texts.xml",
                  "xml/vote_and_sell/lang_properties.xml"};
  }

  void SetUp() override {
    FarmShopTest::SetUp();
    // The game's skin file, where the sell shop's tables are, follows the language.
    ql::set_language_id("vote_and_sell");
    fh::reset_game_paths();
    ql::set_sound_play_observer([this](const std::string& name, bool, int handle) {
      sounds.push_back(name);
      handles.push_back(handle);
    });
    platform::clear_message_box_log();
  }
  void TearDown() override {
    // The rows' buttons hold layout properties that go with the skins.
    screens().clear();
    step();
    sell_shop_.reset();
    ql::set_sound_play_observer({});
    platform::clear_message_box_log();
    FarmShopTest::TearDown();
  }

  void own(const std::string& name, int sell_price, bool farm, int count) {
    for (int i = 0; i < count; ++i) game_->add_item(boost::make_shared<TradedGoods>(name, sell_price, farm));
  }
  // The trader buys daisies and irises from the game's goods and hearts from the farm's.
  void open_sell_shop() {
    trader_.sell = {{"goods", "daisy"}, {"goods", "iris"}, {"crop", "heart"}, {"goods", "pail"}};
    sell_shop_ = boost::make_shared<fh::SellShopScreen>(session_.get(), &trader_);
    screens().push(sell_shop_);
    step(30);
  }
  std::vector<std::string> row_names() const {
    std::vector<std::string> names;
    for (const auto& unit : sell_shop_->units()) names.push_back(unit->goods().front()->name());
    return names;
  }
  fh::SellShopScreen::GoodsUnit& row(int index) { return **std::next(sell_shop_->units().begin(), index); }

  std::vector<std::string> sounds;
  std::vector<int> handles;  // 0 for a sound that did not play
  fh::OldShop trader_;
  boost::shared_ptr<fh::SellShopScreen> sell_shop_;
};

// ---- the vote popup

TEST_F(VoteAndSellShopTest, EnterPopsTheVotePopupAndShowsTheVoteBox) {
  auto vote = boost::make_shared<fh::VoteScreen>(&app());
  screens().push_popup(vote);
  step(30);
  ASSERT_EQ(top<fh::VoteScreen>(), vote);
  EXPECT_EQ(vote->text().text_spot()->text(), L"Do you like the farm? Give it five stars!");
  EXPECT_NE(vote->vote_button().normal_image(), nullptr);
  EXPECT_NE(vote->close_button().normal_image(), nullptr);
  EXPECT_EQ(vote->control()->dimensions(), Size(360, 220)) << "the board's size";
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "vote_popup"));

  key(pw::scancode::Return);
  step(2);
  EXPECT_EQ(top<TownStandIn>(), town_);
  const std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.text, "This is vote");
  EXPECT_EQ(boxes[0].request.caption, "ipad");
  EXPECT_EQ(boxes[0].request.type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(boxes[0].request.owner, nullptr);
}

TEST_F(VoteAndSellShopTest, EscapeAndTheCloseButtonLeaveWithoutAVoteWhileTheVoteButtonVotes) {
  struct Case {
    const char* how;
    bool votes;
  };
  for (const Case& c : {Case{"escape", false}, Case{"close button", false}, Case{"vote button", true}}) {
    SCOPED_TRACE(c.how);
    platform::clear_message_box_log();
    auto vote = boost::make_shared<fh::VoteScreen>(&app());
    screens().push_popup(vote);
    step(30);
    const std::string how = c.how;
    if (how == "escape") {
      key(pw::scancode::Escape);
    } else {
      ql::ImagePushButton& button = how == "vote button" ? vote->vote_button() : vote->close_button();
      const Point corner = button.absolute_position();
      click(corner.x + button.dimensions().width / 2, corner.y + button.dimensions().height / 2);
    }
    step(2);
    EXPECT_EQ(top<TownStandIn>(), town_);
    EXPECT_EQ(platform::message_box_log().size(), c.votes ? 1u : 0u);
  }
}

// ---- the sell shop

TEST_F(VoteAndSellShopTest, RowsComeFromTheGamesGoodsThenTheFarmsAndSellAllPaysTheRoundedUnitPriceTimesTheCount) {
  pugi::xml_document skills;
  ASSERT_TRUE(skills.load_string("<character><skill_limits sell_goods=\"0.5\"/></character>"));
  game_->skills() = fh::CharacterSkills(skills);
  game_->skills().improve("sell_goods", 0.1f);
  own("heart", 30, true, 1);
  own("iris", 12, false, 2);
  own("daisy", 7, false, 4);
  game_->set_money(1000);
  open_sell_shop();
  // The trader's "pail" is not held: no row.
  ASSERT_EQ(row_names(), (std::vector<std::string>{"daisy", "iris", "heart"}));
  EXPECT_EQ(row(0).name_spot().text(), L"Daisy");
  EXPECT_EQ(row(0).count_spot().text(), L"x 4");
  EXPECT_EQ(row(0).price_spot().text(), L"8 gold") << "7 x 1.1 + 0.5";
  EXPECT_EQ(row(1).price_spot().text(), L"13 gold");
  EXPECT_EQ(sell_shop_->money_spot().text(), L"Money: 1,000");
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "sell_shop_three_kinds"));

  row(0).sell_one();
  EXPECT_EQ(game_->money(), 1008);
  EXPECT_EQ(row(0).count_spot().text(), L"x 3");
  EXPECT_FALSE(row(0).is_finished());
  row(0).sell_all();
  EXPECT_EQ(game_->money(), 1032) << "8 x 3";
  EXPECT_TRUE(row(0).is_finished());
  EXPECT_EQ(sounds, (std::vector<std::string>{"data/sounds/sell_one", "data/sounds/sell_all"}));
  int removed = 0;
  for (const auto& daisy : game_->inventory().groups().at("goods").items.at("daisy")) removed += daisy->is_removed();
  EXPECT_EQ(removed, 4) << "marked at once";

  // Nothing is left to sell in a finished row.
  row(0).sell_all();
  row(0).sell_one();
  EXPECT_EQ(game_->money(), 1032);
  EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(VoteAndSellShopTest, ASellSoundThatFailedToLoadBeforeIsTriedAgain) {
  own("daisy", 7, false, 3);
  open_sell_shop();
  // Missing here: each load fails and is remembered as failed; a forced one plays a silent
  // stand-in.
  for (const char* name : {"data/sounds/sell_one", "data/sounds/sell_all"}) ASSERT_EQ(ql::load_sound(name, false), -1);
  sounds.clear();
  handles.clear();
  row(0).sell_one();
  row(0).sell_all();
  EXPECT_EQ(sounds, (std::vector<std::string>{"data/sounds/sell_one", "data/sounds/sell_all"}));
  ASSERT_EQ(handles.size(), 2u);
  EXPECT_NE(handles[0], 0);
  EXPECT_NE(handles[1], 0);
}

TEST_F(VoteAndSellShopTest, ASoldOutKindsCellGoesToTheNextKindAtTheNextStepAndMoneyShowsAtTheNextDraw) {
  own("daisy", 7, false, 1);
  own("iris", 12, false, 2);
  own("heart", 30, true, 1);
  open_sell_shop();
  const Point first = row(0).position();
  const Point third = row(2).position();
  fh::SellShopScreen::GoodsUnit* iris = &row(1);
  const Point sell_one = row(0).sell_button().absolute_position();
  click(sell_one.x + row(0).sell_button().dimensions().width / 2,
        sell_one.y + row(0).sell_button().dimensions().height / 2);
  ASSERT_EQ(row_names(), (std::vector<std::string>{"iris", "heart"}));
  EXPECT_EQ(&row(0), iris);
  EXPECT_EQ(row(0).position(), first) << "moved up into the first cell";
  EXPECT_LT(row(1).position().y, third.y) << "the farm's kind moved up too";

  game_->add_money(250);
  step();
  EXPECT_EQ(sell_shop_->money_spot().text(), L"Money: " + std::to_wstring(game_->money()));

  key(pw::scancode::Escape);
  step(2);
  EXPECT_EQ(top<TownStandIn>(), town_);
}

TEST_F(VoteAndSellShopTest, UnitsSoldEarlierAreNotOfferedAgainWhenTheShopComesBack) {
  own("iris", 12, false, 2);
  own("heart", 30, true, 1);
  open_sell_shop();
  row(1).sell_all();
  row(0).sell_one();
  const int money = game_->money();
  // Back after a popup: the rows are made again from the inventories, which still hold the
  // sold units, marked.
  auto popup = boost::make_shared<fh::VoteScreen>(&app());
  screens().push_popup(popup);
  step(30);
  key(pw::scancode::Escape);
  step(30);
  ASSERT_EQ(top<fh::SellShopScreen>(), sell_shop_);
  ASSERT_EQ(row_names(), (std::vector<std::string>{"iris"}));
  EXPECT_EQ(row(0).count_spot().text(), L"x 1");
  row(0).sell_all();
  EXPECT_EQ(game_->money(), money + 12) << "only the iris still held";
}

}  // namespace
