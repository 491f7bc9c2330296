#pragma once
// The player screens on the real game application: their skin, texts and layout from the
// fixture root's xml/players, every font a block font (each character but the space a solid
// cell of 8 by 11 pixels, so widths count characters), a game session over a scratch profiles
// folder, and a question box standing in for the game's message screen.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "game/progress/game_session.h"
#include "game/progress/users_list.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/paths.h"
#include "game/screens/screen_makers.h"
#include "framework/shell/app_data_folder.h"
#include "game/support/data_home.h"
#include "game/support/game_skin_scope.h"
#include "game/support/screen_harness.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace player_screens {

class BlockFont : public Loom::Font {
 public:
  static constexpr int kCell = 8;

  BlockFont() {
    mHeight = 14;
    mAscent = 11;
  }
  int StringWidth(const std::wstring& text) override { return kCell * static_cast<int>(text.size()); }
  void DrawString(Loom::Graphics* g, int x, int y, const std::wstring& text, const Loom::Color& color,
                  const Loom::Rect&) override {
    const Loom::Color before = g->GetColor();
    g->SetColor(color);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != L' ') g->FillRect(x + kCell * static_cast<int>(i) + 1, y - mAscent, kCell - 2, mAscent);
    g->SetColor(before);
  }
  Loom::Font* Clone() override { return new BlockFont(*this); }
};

// Answers with the message box's numbering and pops itself, as the game's box does; Escape
// answers No.
class QuestionBox : public quern::loom::BasicScreen {
 public:
  QuestionBox(int button_set, std::wstring text, std::function<void(int)> on_answer)
      : BasicScreen("", new quern::loom::ScreenControl("", this)),
        button_set(button_set),
        text(std::move(text)),
        on_answer_(std::move(on_answer)) {
    control()->set_dimensions({160, 60});
  }
  void answer(int value) {
    if (on_answer_) on_answer_(value);
    if (screen_system()) screen_system()->pop_top();
  }
  void on_escape() override { answer(quern::fern_hollow::kMessageAnswerNo); }
  void on_draw(Loom::Graphics* g) override {
    g->SetColor(Loom::Color(30, 30, 90));
    g->FillRect(0, 0, 160, 60);
  }

  int button_set;
  std::wstring text;

 private:
  std::function<void(int)> on_answer_;
};

class PlayerScreensTest : public game_test::ScreenHarness {
 protected:
  void SetUp() override {
    namespace ql = quern::loom;
    namespace fh = quern::fern_hollow;
    game_test::ScreenHarness::SetUp();
    // The player's data of every test of the program in one scratch folder.
    Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
    ASSERT_TRUE(use_scratch_profiles("PlayerScreensTest"));
    font = std::make_shared<BlockFont>();
    for (const char* id : {"root/font/default", "root/select_user/list_box/font", "root/new_user/edit/font"})
      shelf_->add_font(id, font);
    skins_ = std::make_unique<game_test::GameSkinScope>("xml/players/skin.xml", "xml/players/texts.xml",
                                                        "xml/players/common_skin.xml",
                                                        "xml/players/lang_properties.xml", shelf_.get());
    // Popups are centred in the window.
    ql::set_screen_size(app().mWidth, app().mHeight);
    fh::message_screen_maker().install(
        [this](Loom::LoomAppBase* app, int button_set, const std::wstring& text, std::function<void(int)> on_answer) {
          EXPECT_EQ(app, static_cast<Loom::LoomAppBase*>(&this->app()));
          auto box = boost::make_shared<QuestionBox>(button_set, text, std::move(on_answer));
          boxes.push_back(box);
          return boost::shared_ptr<quern::screens::Screen>(box);
        });
    session = std::make_unique<fh::GameSession>(&app());
  }

  void TearDown() override {
    namespace ql = quern::loom;
    namespace fh = quern::fern_hollow;
    // The screens hold the session and the skin's fonts: the stack goes first.
    screens().clear();
    step();
    boxes.clear();
    session.reset();
    fh::message_screen_maker().remove();
    ql::set_screen_size(0, 0);
    skins_.reset();
    clear_profiles();
    game_test::ScreenHarness::TearDown();
    shelf_.reset();
    font.reset();
  }

  // A player with a folder and a record, as the new user screen leaves them.
  void add_player(const std::string& name) {
    quern::fern_hollow::UsersList& users = session->users();
    users.save_user(*users.create_user(name));
  }
  std::string player_folder(const std::string& name) {
    std::string path = quern::fern_hollow::profiles_folder() + "/" + session->users().load_user(name)->folder();
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }

  std::shared_ptr<BlockFont> font;
  std::unique_ptr<quern::fern_hollow::GameSession> session;
  std::vector<boost::shared_ptr<QuestionBox>> boxes;

 protected:
  std::unique_ptr<test_support::ResourceShelf> shelf_ = std::make_unique<test_support::ResourceShelf>();
  std::unique_ptr<game_test::GameSkinScope> skins_;
};

}  // namespace player_screens
