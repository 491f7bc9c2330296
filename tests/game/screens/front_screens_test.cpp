// The options, credits and high scores screens on the real game application, with their own
// skin, texts and layout from the fixture root's xml/front_screens and the tests' block font:
// options stored and applied at once, the credits' line timing and batches, the table's layout
// and colours, the main menu's buttons opening them, the downloaded-updates notice, and reviewed
// frames of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/screens/background_patches_downloader.h"
#include "game/screens/credits_screen.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/options.h"
#include "game/screens/options_screen.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "platform/window/events.h"
#include "q/text.h"
#include "player_screens_fixture.h"
#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/slidebar.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/music.h"
#include "src/quern/loom/music_player.h"
#include "src/quern/loom/named_sounds.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace sc = platform::window::scancode;

// Drives the options, credits and high scores screens through the real screen stack and frame
// loop, then checks stored options, text placement and reference frames. FrontScreens loads this
// folder's skin and texts, puts plain pictures on the resource shelf and lays a backdrop under
// everything; the fixtures derived from it open one screen each, or the main menu that leads to
// them. Options, score tables and the opened credits are global state, so the tests set the
// options they depend on, and the fixture resets the tables and releases the credits.
const char kSet[] = "xml/front_screens/";

// An empty screen that stays at the bottom of the stack, so that closing the screen under test
// leaves something else on top.
class FrontBackdrop : public ql::BasicScreen {
 public:
  FrontBackdrop() : BasicScreen("", new ql::ScreenControl("", this)) { control()->set_dimensions({800, 600}); }
};

class FrontScreens : public player_screens::PlayerScreensTest {
 protected:
  // The base setup comes first because the shelf, the font and the session are used from here on.
  // Fonts and pictures go on the shelf before use_texts builds the skins over it, and the backdrop
  // is pushed once the skins exist.
  void SetUp() override {
    PlayerScreensTest::SetUp();
    ql::property_manager_selecter()->register_property_manager(ql::kLangPropertyManagerId,
                                                               std::string(kSet) + "lang_properties.xml");
    ql::property_manager_selecter()->register_property_manager("bugs", std::string(kSet) + "bugs.xml");
    for (const char* id : {"root/credits/font", "root/highscores/font"}) shelf_->add_font(id, font);
    add_control_images();
    use_texts("texts.xml");
    // Tables are kept in memory between tests, so scores entered by an earlier one would otherwise
    // show up here.
    fh::HighScores::reset_tables();
    screens().push(boost::make_shared<FrontBackdrop>());
    step();
  }
  void TearDown() override {
    // Screens are cleared and a frame is run before anything they use is taken away. The credits
    // are held globally as well as by the stack, so they need a release of their own, and the
    // pictures leave the shelf while the application still exists.
    screens().clear();
    step();
    fh::release_credits();
    fh::HighScores::reset_tables();
    drop_control_images();
    ql::property_manager_selecter()->register_property_manager("bugs", "");
    PlayerScreensTest::TearDown();
  }

  static std::shared_ptr<Loom::Image> solid(int width, int height, const Loom::Color& color) {
    auto image = std::make_shared<Loom::MemoryImage>();
    image->Create(width, height);
    image->FillRect(Loom::Rect(0, 0, width, height), color, 0);
    return image;
  }
  // Plain pictures for the sliders and the check boxes.
  void add_control_images() {
    // Four pictures serve all 28 ids: two sliders with a track and a thumb each, and three boxes
    // with four states, each unchecked and checked. The four states look alike, so in a frame a
    // box's colour tells only whether it is checked.
    const auto track = solid(200, 8, Loom::Color(120, 110, 100));
    const auto thumb = solid(12, 20, Loom::Color(255, 250, 235));
    const auto off = solid(28, 28, Loom::Color(90, 60, 40));
    const auto on = solid(28, 28, Loom::Color(80, 200, 90));
    for (const char* slider : {"music_volume", "sound_volume"}) {
      image_ids_.push_back(std::string("root/options/") + slider + "/track");
      shelf_->add_image(image_ids_.back(), track);
      image_ids_.push_back(std::string("root/options/") + slider + "/thumb");
      shelf_->add_image(image_ids_.back(), thumb);
    }
    for (const char* box : {"fullscreen", "custom_cursor", "game_warnings"})
      for (const char* state : {"normal", "active", "selected", "disabled"}) {
        image_ids_.push_back(std::string("root/options/") + box + "/" + state);
        shelf_->add_image(image_ids_.back(), off);
        image_ids_.push_back(std::string("root/options/") + box + "/checked-" + state);
        shelf_->add_image(image_ids_.back(), on);
      }
  }
  // Their device textures must go before the application does.
  void drop_control_images() {
    for (const std::string& id : image_ids_) shelf_->add_image(id, nullptr);
  }
  // Each id added by add_control_images, kept so that drop_control_images can clear exactly those
  // entries.
  std::vector<std::string> image_ids_;

  // Builds both skins anew for the given texts file. The file names are set after the old skins
  // are deleted and before the new ones are created. Tests that want other texts call it again
  // before they open their screen, because the credits take their lines from the skin.
  void use_texts(const std::string& texts) {
    ql::delete_skin();
    ql::delete_common_skin();
    ql::set_skin_file((std::string(kSet) + "skin.xml").c_str());
    ql::set_language_file((std::string(kSet) + texts).c_str());
    ql::set_common_skin_file((std::string(kSet) + "common_skin.xml").c_str());
    ql::create_skin(shelf_.get());
    ql::create_common_skin(shelf_.get());
  }
  void click_on(ql::Control& control) {
    // Aims at the middle of the control in window coordinates: a control at (100, 50) of size 40
    // by 20 is clicked at (120, 60).
    const quern::math::Point2<int> at = control.absolute_position();
    const quern::math::Dimensions2<int> size = control.dimensions();
    click(at.x + size.width / 2, at.y + size.height / 2);
  }
};

// ---- options ----

class OptionsScreenTest : public FrontScreens {
 protected:
  // The 40 frames let the popup settle on top of the stack before a test clicks or presses a key.
  boost::shared_ptr<fh::OptionsScreen> open() {
    auto screen = boost::make_shared<fh::OptionsScreen>(session.get());
    screens().push_popup(screen);
    step(40);
    return screen;
  }
};

TEST_F(OptionsScreenTest, ToggledFullScreenSwitchesTheWindowAtOnceAndEscapeKeepsEveryChange) {
  fh::set_music_volume_option(40);
  fh::set_sound_volume_option(70);
  fh::set_custom_cursor_option(false);
  fh::set_game_warnings_option(true);
  ASSERT_TRUE(app().IsWindowed());
  auto options = open();
  EXPECT_EQ(options->music_slider().percent(), 40);
  EXPECT_EQ(options->sound_slider().percent(), 70);
  EXPECT_FALSE(options->full_screen_check().is_checked());
  EXPECT_TRUE(options->game_warnings_check().is_checked());

  click_on(options->full_screen_check());
  EXPECT_TRUE(options->full_screen_check().is_checked());
  EXPECT_FALSE(app().IsWindowed()) << "the window switches on the box's change, not at close";
  EXPECT_TRUE(fh::full_screen_option());

  options->game_warnings_check().set_checked(false);
  EXPECT_FALSE(fh::game_warnings_option()) << "every box stores at once";
  // Nothing is checked right after this call, because the slider's value is expected in the
  // options only once the screen has closed.
  options->sound_slider().set_percent(25);
  key(sc::Escape);
  step(40);
  EXPECT_NE(top<fh::OptionsScreen>(), options) << "Escape closes";
  EXPECT_EQ(fh::sound_volume_option(), 25) << "no cancel: the slider's value is stored on the way out";
  EXPECT_TRUE(fh::full_screen_option());
  EXPECT_FALSE(fh::game_warnings_option());
  EXPECT_EQ(fh::music_volume_option(), 40);
}

TEST_F(OptionsScreenTest, TheFullScreenBoxFollowsTheWindowSwitchedElsewhere) {
  fh::set_full_screen_option(true);  // stale: the window is windowed
  auto options = open();
  // The window's real state wins over the stored option: opening the screen leaves the box
  // unchecked and writes the option back as false.
  EXPECT_FALSE(options->full_screen_check().is_checked());
  EXPECT_FALSE(fh::full_screen_option());
}

// A mono 16-bit WAV of silent samples at 22050 Hz.
std::string silent_wav(int samples) {
  // Gives the four bytes of a number lowest first, as RIFF lengths are stored: 2038 becomes F6 07
  // 00 00.
  const auto le32 = [](uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
    return bytes;
  };
  const uint32_t size = static_cast<uint32_t>(samples * 2);
  // The RIFF length counts what follows it: the 34 bytes of the literal, 4 for the data length,
  // and the samples. 1000 samples make 2000 bytes and a length of 2038. The literal's own length
  // is passed because it contains zero bytes, at which a plain conversion to a string would stop.
  return "RIFF" + le32(38 + size) +
         std::string("WAVEfmt \x12\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0\x12\0data", 34) +
         le32(size) + std::string(size, '\0');
}

TEST_F(OptionsScreenTest, TheSoundSampleIsPlayedAgainOnlyAfterTheLastOneEnded) {
  const std::string sample = ql::skin().path("root/sounds/slider");
  std::filesystem::create_directories(std::filesystem::path(sample).parent_path());
  {
    std::ofstream out(sample + ".wav", std::ios::binary);
    out << silent_wav(1000);
  }
  auto options = open();
  int plays = 0;
  // The observer counts started sounds in a local variable, so it is taken off at the end of the
  // test, before that variable goes.
  ql::set_sound_play_observer([&](const std::string& name, bool looping, int) {
    EXPECT_FALSE(looping);
    ++plays;
  });
  options->on_sound_slider(20);
  const int first = options->sound_sample();
  ASSERT_GT(first, 0) << "the sample plays";
  EXPECT_EQ(options->sound_sample(), first);
  options->on_sound_slider(25);
  EXPECT_EQ(plays, 1) << "not again while it plays";
  // The sample lasts about 45 ms, 1000 samples at 22050 Hz; the limit of 300 frames keeps the loop
  // from hanging if the sound is never reported as ended.
  for (int i = 0; i < 300 && ql::is_sound_playing(first); ++i) step();
  ASSERT_FALSE(ql::is_sound_playing(first));
  options->on_sound_slider(30);
  EXPECT_EQ(plays, 2);
  EXPECT_NE(options->sound_sample(), first);
  ql::set_sound_play_observer(nullptr);
}

TEST_F(OptionsScreenTest, ASliderTuneThatCannotLoadIsTriedAgainAtTheNextChange) {
  auto options = open();
  options->on_music_slider(30);
  // With no file at the skin's path nothing starts, and -1 stands for no sample. The failure must
  // not be remembered, or the change after the file is written would stay silent too.
  EXPECT_EQ(options->music_sample(), -1);
  const std::string sample = ql::skin().path("root/sounds/slider");
  std::filesystem::create_directories(std::filesystem::path(sample).parent_path());
  {
    std::ofstream out(sample + ".ogg", std::ios::binary);
    // The bytes are WAV although the name ends in .ogg, so the check below relies on the loader
    // going by content. 20000 samples last about 0.9 seconds, long enough to be still playing when
    // asked.
    out << silent_wav(20000);
  }
  options->on_music_slider(35);
  ASSERT_NE(options->music_sample(), -1);
  EXPECT_TRUE(ql::is_music_playing(options->music_sample()));
}

TEST_F(OptionsScreenTest, TheMusicSliderPlaysTheSampleTuneOnlyWhileNoMusicPlays) {
  const std::string sample = ql::skin().path("root/sounds/slider");
  std::filesystem::create_directories(std::filesystem::path(sample).parent_path());
  {
    std::ofstream out(sample + ".ogg", std::ios::binary);
    out << silent_wav(20000);
  }
  {
    std::ofstream out("menu_list.txt");
    // The play list is a text file with one tune on its line, here the same file that the slider
    // would play as its sample.
    out << sample << ".ogg\n";
  }
  auto options = open();
  ql::MusicPlayer& player = app().music_player();
  ASSERT_TRUE(player.load_play_list("menu_list.txt"));
  player.play();
  step();
  ASSERT_TRUE(player.is_playing());
  options->on_music_slider(30);
  EXPECT_EQ(options->music_sample(), -1) << "the change is heard on the playing music";
  player.stop();
  // A frame is run after the stop, so the next slider change finds no music playing and starts the
  // sample itself.
  step();
  options->on_music_slider(40);
  ASSERT_NE(options->music_sample(), -1);
  EXPECT_TRUE(ql::is_music_playing(options->music_sample()));
}

TEST_F(OptionsScreenTest, TheCreditsButtonOpensTheCreditsOverTheOptionsAndEscapeOrAClickLeaves) {
  auto options = open();
  // The hint says "click anywhere": a player with only the mouse must not be stuck there.
  for (const bool by_click : {false, true}) {
    SCOPED_TRACE(by_click ? "click" : "Escape");
    // The second round opens the credits again from the same options screen, which also shows that
    // the first return left the button usable.
    click_on(options->credits_button());
    step(40);
    ASSERT_NE(fh::opened_credits(), nullptr);
    EXPECT_EQ(top<fh::CreditsScreen>().get(), fh::opened_credits());
    if (by_click) {
      click(app().mWidth / 3, app().mHeight / 3);
    } else {
      key(sc::Escape);
    }
    step(40);
    EXPECT_EQ(top<fh::OptionsScreen>(), options);
    EXPECT_EQ(fh::opened_credits(), nullptr);
  }
}

TEST_F(OptionsScreenTest, FrameWithACheckedBox) {
  // All the options that the screen shows are set first, because they are global and values left
  // by another test would change the frame.
  fh::set_music_volume_option(50);
  fh::set_sound_volume_option(100);
  fh::set_custom_cursor_option(false);
  fh::set_game_warnings_option(false);
  auto options = open();
  click_on(options->game_warnings_check());
  step(5);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "options_game_warnings_checked"));
}

// ---- credits ----

class CreditsScreenTest : public FrontScreens {
 protected:
  // Runs no frame, so a test can count frames from the very first one. The returned reference is
  // to the globally held screen and is good only until the credits close.
  fh::CreditsScreen& open() {
    fh::open_credits(session.get());
    fh::CreditsScreen* credits = fh::opened_credits();
    EXPECT_NE(credits, nullptr);
    return *credits;
  }
};

TEST_F(CreditsScreenTest, LinesAreReadUpToTheEndMarkerSkippingGaps) {
  fh::CreditsScreen& credits = open();
  EXPECT_EQ(credits.lines(), (std::vector<std::wstring>{L"AAAA", L"BB", L"CCC"}));
  EXPECT_FLOAT_EQ(credits.step_seconds(), 0.01f);
}

TEST_F(CreditsScreenTest, TheFirstLineStartsOnTheFirstFrameAndTheNextOneASecondLater) {
  fh::CreditsScreen& credits = open();
  step();
  ASSERT_EQ(credits.chunks().size(), 1u);
  const fh::CreditsScreen::Chunk& first = *credits.chunks()[0];
  EXPECT_FALSE(first.moving_right);
  EXPECT_FLOAT_EQ(first.position.y, 50);
  ASSERT_TRUE(first.bug) << "the test crawler's picture is in the fixture data";
  EXPECT_EQ(first.bug->dimensions(), (quern::math::Dimensions2<int>{40, 30})) << "cut into two frames";
  EXPECT_TRUE(first.bug->is_mirrored());
  // One frame is 0.01 seconds, so after 100 frames 0.99 seconds have passed since the line that
  // started on the first. The two frames that follow cross the full second, with one to spare for
  // rounding in the sum.
  step(99);
  EXPECT_EQ(credits.chunks().size(), 1u);
  step(2);
  ASSERT_EQ(credits.chunks().size(), 2u);
  const fh::CreditsScreen::Chunk& second = *credits.chunks()[1];
  EXPECT_TRUE(second.moving_right);
  EXPECT_FLOAT_EQ(second.position.y, 140);
  EXPECT_FALSE(second.bug->is_mirrored());
  // Right-moving text trails left of its bug, left-moving text right of it, placed where the bug
  // stood before this frame's step of one pixel.
  EXPECT_EQ(second.text->rectangle().right, second.bug->rectangle().left - 1);
  EXPECT_EQ(first.text->rectangle().left, first.bug->rectangle().right + 1);
}

TEST_F(CreditsScreenTest, ASixthLineWaitsUntilTheWholeBatchHasLeft) {
  use_texts("texts_six.xml");
  fh::CreditsScreen& credits = open();
  // Lines start about 100 frames apart, so the fifth comes a little after frame 400 and 505 frames
  // are enough for all five. A sixth would be due at about this point, and the 300 frames after it
  // show that it is held back.
  step(5 * 101);
  ASSERT_EQ(credits.chunks().size(), 5u);
  // Lines are counted from zero, so 5 is the sixth line, the one whose text is L5.
  EXPECT_EQ(credits.next_line(), 5);
  step(300);
  EXPECT_EQ(credits.chunks().size(), 5u) << "the batch is still on the screen";
  EXPECT_EQ(credits.next_line(), 5);
  int steps = 0;
  // The limit of 2000 frames turns a batch that never leaves into a failed check instead of an
  // endless loop.
  while (!credits.all_chunks_finished() && steps < 2000) {
    step();
    ++steps;
  }
  ASSERT_TRUE(credits.all_chunks_finished());
  step(2);
  // A single chunk means that the five finished ones were dropped when the new batch began.
  ASSERT_EQ(credits.chunks().size(), 1u);
  EXPECT_EQ(credits.chunks()[0]->text->text(), L"L5");
  EXPECT_FLOAT_EQ(credits.chunks()[0]->position.y, 50) << "a new batch starts on the first row";
}

TEST_F(CreditsScreenTest, WithNoLineNoBugShowsButTheBottomLinesDo) {
  use_texts("texts_none.xml");
  fh::CreditsScreen& credits = open();
  // One and a half seconds is past the time at which a second line would have started.
  step(150);
  EXPECT_TRUE(credits.lines().empty());
  EXPECT_TRUE(credits.chunks().empty());
  EXPECT_EQ(credits.hint().text(), L"BACK");
  EXPECT_EQ(credits.publisher().text(), L"PUB");
  for (ql::StringSpot* line : {&credits.hint(), &credits.publisher()}) {
    EXPECT_GT(line->text_size().width, 0);
    // Both halves are whole-number divisions, so the expected value rounds in the same way: a text
    // 96 wide in a window 800 wide starts at 352.
    EXPECT_EQ(line->rectangle().left, app().mWidth / 2 - line->text_size().width / 2) << "centred";
  }
  EXPECT_EQ(credits.hint().rectangle().top, 550);
  EXPECT_EQ(credits.publisher().rectangle().top, 580);
}

TEST_F(CreditsScreenTest, ALineWithoutItsBugPictureIsCarriedAndFinishesAllTheSame) {
  // The picture is gone from the (scratch) data folder and from the cache.
  std::filesystem::remove("data/bugs/snail/move/right.png");
  // Without this the group could still hand out the picture loaded before the file was removed,
  // and the chunk would have its bug after all.
  fh::ResourceManager::instance()->remove_group("credits");
  fh::CreditsScreen::Chunk bare(true, L"NOBUG", 140);
  ASSERT_FALSE(bare.bug);
  const int start = bare.text->rectangle().left;
  bare.update(1.0f);
  // The text is placed where the chunk stood before the step, so the first update's move shows
  // only after another. A step of zero seconds reveals it without adding distance: one second at
  // 100 pixels a second gives start + 100.
  bare.update(0.0f);
  EXPECT_EQ(bare.text->rectangle().left, start + 100) << "moves at the same speed";
  // Twenty seconds at that speed are 2000 pixels, enough to carry the text off the screen; the
  // limit also ends the loop should it never finish.
  for (int i = 0; i < 20 && !bare.finished; ++i) bare.update(1.0f);
  EXPECT_TRUE(bare.finished);
}

TEST_F(CreditsScreenTest, ClosingDropsTheCreditsPicturesAndTheHeldScreen) {
  fh::CreditsScreen& credits = open();
  // Two frames start only the first line, so a single bug holds the picture when the references
  // are counted.
  step(2);
  ASSERT_FALSE(credits.chunks().empty());
  const std::shared_ptr<Loom::Image> shown = credits.chunks()[0]->bug->image();
  EXPECT_EQ(fh::ResourceManager::instance()->get_image("credits", "data/bugs/snail/move/right"), shown);
  // The test's own copy is part of the count and keeps the picture alive after closing. If the bug
  // and the group are the only other holders, 3 falls to 1.
  const long held = shown.use_count();
  key(sc::Escape);
  step(40);
  EXPECT_EQ(fh::opened_credits(), nullptr);
  EXPECT_EQ(shown.use_count(), held - 2) << "neither the screen's bug nor the group \"credits\" holds it";
}

TEST_F(CreditsScreenTest, FrameAfterThreeSeconds) {
  open();
  // Three seconds are enough for all three lines to have started, the first having moved about 300
  // pixels by then.
  step(300);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "credits_after_three_seconds"));
}

// ---- high scores ----

class HighScoresScreenTest : public FrontScreens {
 protected:
  // The highlight is an index into the table, with -1 for none, and the result is the entry just
  // reached; an empty entry stands for no result.
  boost::shared_ptr<fh::HighScoresScreen> open(int highlight, const fh::HighScores::Entry& result) {
    auto screen = boost::make_shared<fh::HighScoresScreen>(&app(), "adventure", highlight, result);
    screens().push_popup(screen);
    step(40);
    return screen;
  }
  void fill() {
    fh::HighScores& table = fh::HighScores::table("adventure");
    table.insert(fh::HighScores::Entry("Ann", 10, 3000));
    table.insert(fh::HighScores::Entry("Bob", 12, 1500));
    table.insert(fh::HighScores::Entry("Cyd", 20, 900));
  }
  // The block font gives each character the same cell, so a text's right edge is its x plus the
  // cell width times its length.
  static int right(const fh::HighScoresScreen::PlacedText& text) {
    return text.x + player_screens::BlockFont::kCell * static_cast<int>(text.text.size());
  }
};

TEST_F(HighScoresScreenTest, ColumnsEndAtTheOffsetsAndTheHighlightedLineTakesTheSelectionColour) {
  fill();
  const std::vector<fh::HighScores::Entry>& entries = fh::HighScores::table("adventure").entries();
  ASSERT_EQ(entries.size(), 3u);
  auto screen = open(0, entries[0]);
  // The origin is passed in, so the expected places do not depend on where the popup stands:
  // numbers end 300 and 400 pixels right of it and lines are 30 apart.
  const std::vector<fh::HighScoresScreen::PlacedText> texts =
      screen->table_texts({100, 200}, 0, "adventure", 0, entries[0]);
  ASSERT_EQ(texts.size(), 9u);
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    const auto* t = &texts[static_cast<size_t>(line) * 3];
    EXPECT_EQ(t[0].text, std::wstring(entries[static_cast<size_t>(line)].name.begin(),
                                      entries[static_cast<size_t>(line)].name.end()));
    EXPECT_EQ(t[0].x, 100);
    EXPECT_EQ(right(t[1]), 400);
    EXPECT_EQ(right(t[2]), 500);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t[i].y, 200 + 30 * line);
      EXPECT_EQ(t[i].color, line == 0 ? Loom::Color(176, 60, 20) : Loom::Color(70, 42, 18));
    }
  }
  // Bob is searched for rather than expected at a fixed line, so this part does not depend on how
  // the table sorts its entries.
  bool seen = false;
  for (size_t i = 0; i < texts.size(); i += 3)
    if (texts[i].text == L"Bob") {
      EXPECT_EQ(texts[i + 1].text, L"12");
      EXPECT_EQ(texts[i + 2].text, L"1500");
      seen = true;
    }
  EXPECT_TRUE(seen);
}

TEST_F(HighScoresScreenTest, FromTheMainMenuNothingIsHighlightedAndNoSeparateLineIsDrawn) {
  fill();
  auto screen = open(-1, fh::HighScores::Entry());
  const auto texts = screen->table_texts({100, 200}, 0, "adventure", -1, fh::HighScores::Entry());
  // Nine texts are the three table lines alone; a separate line for the result would make twelve.
  ASSERT_EQ(texts.size(), 9u);
  for (const auto& text : texts) EXPECT_EQ(text.color, Loom::Color(70, 42, 18));
}

TEST_F(HighScoresScreenTest, AnEmptyTableHasNoLineButAResultOutsideItHasItsOwn) {
  auto screen = open(-1, fh::HighScores::Entry());
  EXPECT_TRUE(screen->table_texts({100, 200}, 0, "adventure", -1, fh::HighScores::Entry()).empty());
  // An index of -1 with a named result means that the player did not get into the table. The
  // result then has a line of its own, 140 pixels below the origin, labelled "Yours" instead of
  // the name.
  const auto texts = screen->table_texts({100, 200}, 0, "adventure", -1, fh::HighScores::Entry("Dee", 31, 250));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, L"Yours");
  EXPECT_EQ(texts[0].x, 100);
  EXPECT_EQ(texts[0].y, 340);
  EXPECT_EQ(right(texts[1]), 400);
  EXPECT_EQ(texts[2].text, L"250");
  EXPECT_EQ(right(texts[2]), 500);
  for (const auto& text : texts) EXPECT_EQ(text.color, Loom::Color(176, 60, 20));
}

TEST_F(HighScoresScreenTest, OkEscapeAndEnterClose) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // Each way out gets a newly opened screen, since the one before has already closed.
    auto screen = open(-1, fh::HighScores::Entry());
    ASSERT_EQ(top<fh::HighScoresScreen>(), screen);
    if (way == 0) click_on(screen->ok_button());
    if (way == 1) key(sc::Escape);
    if (way == 2) key(sc::Return);
    step(40);
    EXPECT_EQ(top<fh::HighScoresScreen>(), nullptr);
  }
}

TEST_F(HighScoresScreenTest, FrameWithAHighlightedLine) {
  fill();
  // This copies the entries, so the one handed to the screen does not depend on the table staying
  // unchanged.
  const auto entries = fh::HighScores::table("adventure").entries();
  open(1, entries[1]);
  step(5);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "high_scores_second_line_highlighted"));
}

// ---- opened from the main menu ----

class MainMenuButtonsTest : public FrontScreens {
 protected:
  void SetUp() override {
    FrontScreens::SetUp();
    // Options applied with the farm cursor on would bind the cursors to this fixture's layout,
    // which goes before the application does.
    fh::set_custom_cursor_option(false);
    // The menu needs a current player, since without one it would open the user selection over
    // itself.
    session->set_user(session->users().create_user("Ann"));
    fh::show_main_menu(*session);
    step(3);
    menu = fh::main_menu();
  }
  void TearDown() override {
    // The menu is held both here and globally. Both references go before the base teardown clears
    // the screens and lets the application go.
    menu.reset();
    fh::release_main_menu();
    FrontScreens::TearDown();
  }
  boost::shared_ptr<fh::MainMenuScreen> menu;
};

// Options and high scores open as popups over the menu and are let go once the menu is on top
// again; the version label opens the credits over the whole screen.
TEST_F(MainMenuButtonsTest, TheOptionsHighScoresAndVersionButtonsOpenTheirScreens) {
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(top<fh::MainMenuScreen>(), menu);

  // Selecting the button from code has the effect of a click, without depending on where the menu
  // places it.
  menu->options_button().set_selected(true);
  step(40);
  ASSERT_NE(menu->options_screen(), nullptr);
  EXPECT_EQ(top<fh::OptionsScreen>(), menu->options_screen());
  EXPECT_TRUE(menu->options_screen()->is_popup());
  key(sc::Escape);
  step(40);
  EXPECT_EQ(top<fh::MainMenuScreen>(), menu);
  // The menu must let go of the closed popup by itself.
  EXPECT_EQ(menu->options_screen(), nullptr);

  fh::HighScores::table("adventure").insert(fh::HighScores::Entry("Ann", 10, 3000));
  menu->highscores_button().set_selected(true);
  step(40);
  ASSERT_NE(menu->high_scores_screen(), nullptr);
  EXPECT_EQ(top<fh::HighScoresScreen>(), menu->high_scores_screen());
  EXPECT_TRUE(menu->high_scores_screen()->is_popup());
  for (const auto& text : menu->high_scores_screen()->table_texts({100, 200}, 0, "adventure", -1, fh::HighScores::Entry()))
    EXPECT_EQ(text.color, Loom::Color(70, 42, 18)) << "no line is highlighted";
  step(5);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "high_scores_over_the_main_menu"));
  key(sc::Escape);
  step(40);
  EXPECT_EQ(top<fh::MainMenuScreen>(), menu);
  EXPECT_EQ(menu->high_scores_screen(), nullptr);

  menu->version_button().set_selected(true);
  step(3);
  ASSERT_NE(fh::opened_credits(), nullptr);
  EXPECT_EQ(top<fh::CreditsScreen>().get(), fh::opened_credits());
  // Unlike the other two, the credits replace the view instead of lying over the menu, yet closing
  // them still leads back to it.
  EXPECT_FALSE(top<fh::CreditsScreen>()->is_popup());
  key(sc::Escape);
  step(40);
  EXPECT_EQ(top<fh::MainMenuScreen>(), menu);
}

// A high-score table that cannot be read is told over the list the button opens, which shows the
// defaults; the list is on top again after the box's OK.
TEST_F(MainMenuButtonsTest, ADamagedHighScoreTableIsToldOverTheList) {
  ASSERT_NE(menu, nullptr);
  // Dropping the tables from memory makes the next use read the file again; otherwise the bytes
  // written below would go unnoticed.
  fh::HighScores::reset_tables();
  // The game's paths may hold backslashes, which the platform layer reads as slashes.
  std::string path = fh::high_scores_path("adventure");
  std::replace(path.begin(), path.end(), '\\', '/');
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The length of 11 is given because the text contains zero bytes, which would otherwise cut it
  // short.
  std::ofstream(path, std::ios::binary) << std::string("\3\0\0\0\x40\0\0\0adv", 11);
  menu->highscores_button().set_selected(true);
  step(40);
  ASSERT_NE(menu->high_scores_screen(), nullptr);
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), L"Scores kept as " + quern::to_wstring(path) + L".damaged.");
  // The unreadable file is kept under a new name, the one the message tells the player.
  EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
  key(sc::Return);
  step(40);
  EXPECT_EQ(top<fh::HighScoresScreen>(), menu->high_scores_screen());
}

// The notice the game shows once the background downloads are over, over the menu.
TEST_F(MainMenuButtonsTest, TheDownloadedPatchesNoticeShowsItsTextWithOnlyAnOkButton) {
  // The notice is taken straight from its maker, so no download has to run; the cast checks that
  // the maker really gives a message screen.
  auto notice =
      boost::dynamic_pointer_cast<fh::MessageScreen>(fh::patches_message_maker().make(app(), fh::kPatchesDownloadedTextPath));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->button_set(), fh::MessageScreen::ok_only);
  EXPECT_EQ(notice->text(), L"UPDATES READY");
  EXPECT_TRUE(notice->ok_button().is_visible());
  EXPECT_FALSE(notice->yes_button().is_visible());
  screens().push_popup(notice);
  step(40);
  ASSERT_EQ(top<fh::MessageScreen>(), notice);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "patches_notice_over_the_main_menu"));
  // The box is clicked where it was laid out, so this works only after the frames above have put
  // it on top.
  click_on(notice->ok_button());
  step(5);
  EXPECT_EQ(top<fh::MainMenuScreen>(), menu);
}

}  // namespace
