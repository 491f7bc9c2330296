/*
 * Runs the credits as lines of text that cross the screen in turn, each pulled by a randomly
 * chosen animated bug. The constructor reads the lines from the skin; on_calculate then releases
 * them in batches, moves them by a fixed step per frame and starts over after the last. One shared
 * pointer, set by open_credits and cleared on deactivation, keeps the open screen reachable from
 * outside.
 */
#include "game/screens/credits_screen.h"

#include <cstdio>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/resource_manager.h"
#include "platform/include/platform/crt.h"
#include "q/split_list.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace credits_screen {

constexpr char kGroup[] = "credits";
constexpr char kLineFont[] = "root/credits/font";
constexpr int kMaxChunks = 5;
// Multiplied by seconds in Chunk::update, so a line moves 100 pixels per second.
constexpr float kSpeed = 100.0f;
const Loom::Color kWhite(255, 255, 255);

// The one place that holds the open screen; the static is made on the first call and is empty
// while no credits are open.
boost::shared_ptr<CreditsScreen>& opened() {
  static boost::shared_ptr<CreditsScreen> screen;
  return screen;
}

int app_width() { return Loom::CurrentApp ? Loom::CurrentApp->mWidth : 0; }

// A white line sized to its text and centred across the application at the holder's "y".
std::unique_ptr<quern::loom::StringSpot> make_bottom_line(const std::string& font, const std::string& text_key,
                                                          const std::string& holder, int default_y) {
  quern::loom::Skin& skin = quern::loom::skin();
  auto spot = std::make_unique<quern::loom::StringSpot>();
  spot->set_font(skin.find_font(font));
  spot->set_color(kWhite);
  spot->set_text(skin.text(text_key));
  const math::Dimensions2<int> size = spot->text_size();
  spot->set_dimensions(size);
  quern::loom::LoomPropertyHolder properties(holder, true);
  const int y = properties.property("y", default_y, nullptr);
  // Half the text's width is taken off the middle: an 800 wide application and a 200 wide text
  // give x 300.
  spot->set_position({app_width() / 2 - size.width / 2, y});
  return spot;
}

}  // namespace credits_screen

CreditsScreen::Chunk::Chunk(bool moving_right, const std::wstring& line, int y) : moving_right(moving_right) {
  using namespace credits_screen;
  namespace ql = quern::loom;
  ql::Skin& skin = ql::skin();
  text = std::make_unique<ql::TextSpot>();
  ql::LoomPropertyHolder loading("root/loading", ql::kCommonPropertyManagerId);
  std::vector<std::string> names;
  split_list(names, loading.property_text("bugs", "snail", nullptr));
  // An empty list would make the modulo below divide by zero.
  if (names.empty()) names.push_back("snail");
  const std::string name = names[static_cast<size_t>(platform::crt::rand()) % names.size()];
  ql::LoomPropertyHolder move("root/bugs/" + name + "/anims/move", "bugs");
  const float play_time = move.property("play_time", 1.0f, nullptr);
  const int cols = move.property("anim_cols", 1, nullptr);
  const int rows = move.property("anim_rows", 1, nullptr);
  // Without a picture bug stays null, and update and on_draw carry on with the text alone.
  if (std::shared_ptr<Loom::Image> picture =
          ResourceManager::instance()->get_image(kGroup, "data/bugs/" + name + "/move/right")) {
    bug = std::make_shared<ql::AnimationSpot>();
    // Only the picture facing right is loaded; a line moving left mirrors it.
    bug->set_mirrored(!moving_right);
    // Column and row counts below 1 from the properties become 1.
    picture->mCelColumns = cols > 0 ? cols : 1;
    picture->mCelRows = rows > 0 ? rows : 1;
    bug->set_image(picture);
    bug->set_play_time(play_time);
    bug->set_loop(true);
    bug->play();
  }
  text->set_font(skin.find_font(kLineFont));
  text->set_color(kWhite);
  text->set_text(line);
  text->set_dimensions({app_width(), text->dimensions().height});
  text->fit_to_text();
  position = math::Vector2<float>(moving_right ? -100.0f : 900.0f, static_cast<float>(y));
  // A step of zero moves nothing but puts the bug at its starting point, from which the next
  // update places the text.
  update(0);
}

CreditsScreen::Chunk::~Chunk() = default;

// The text trails its bug. Moving right, a bug at 300 with a 120 wide text puts the text at 180;
// moving left, a 40 wide bug at 300 puts it at 340.
void CreditsScreen::Chunk::update(float seconds) {
  using credits_screen::kSpeed;
  // The text follows the bug as it stood before this step; a line without a bug picture follows
  // the point the bug would be at.
  int bug_x = static_cast<int>(position.x);
  int bug_y = static_cast<int>(position.y);
  math::Dimensions2<int> frame;
  if (bug) {
    bug_x = bug->rectangle().left;
    bug_y = bug->rectangle().top;
    frame = bug->dimensions();
  }
  const math::Dimensions2<int> text_size = text->dimensions();
  const int text_y = bug_y + (frame.height - text_size.height) / 2;
  if (moving_right) {
    position.x += seconds * kSpeed;
    const int text_x = bug_x - text_size.width;
    text->set_position({text_x, text_y});
    // The line is done once it is a full text width past the edge: with an 800 wide application
    // and a 100 wide text, when text_x exceeds 900. On the way left the bound is -100. A finished
    // line keeps moving until the whole batch is cleared.
    if (text_x - credits_screen::app_width() > text_size.width) finished = true;
  } else {
    position.x -= seconds * kSpeed;
    const int text_x = bug_x + frame.width;
    text->set_position({text_x, text_y});
    if (text_x < -text_size.width) finished = true;
  }
  if (bug) {
    bug->update(seconds);
    bug->set_position(position);
  }
}

CreditsScreen::CreditsScreen(GameSession* session) : FHBasicScreen(""), session_(session) {
  using namespace credits_screen;
  quern::loom::Skin& skin = quern::loom::skin();
  App* app = session_->app();
  // The step is fixed from the application's frame time, 20 ms giving 0.02, so the speed follows
  // the number of frames and not a clock.
  step_seconds_ = static_cast<float>(app->frame_time_ms() / 1000.0);
  control()->set_dimensions({app->mWidth, app->mHeight});
  // Gaps in the numbering are skipped; the search ends at the line "%end%" or after number 10000.
  for (int n = 0; n <= 10000; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "root/credits/@t%d", n);
    if (!skin.exist(key)) continue;
    std::wstring line = skin.text(key);
    if (line == L"%end%") break;
    lines_.push_back(std::move(line));
  }
  skin.load_resources(kGroup);
  // As if a line had started long ago: the first one starts on the first frame.
  line_timer_.restart(Stopwatch::frequency() * 100000 / 1000);
  publisher_ = make_bottom_line("root/font/default", "root/publisher/@text", "root/credits_screen/publisher_text", 580);
  hint_ = make_bottom_line(kLineFont, "root/credits/@back", "root/credits_screen/hint_text", 550);
}

CreditsScreen::~CreditsScreen() = default;

void CreditsScreen::add_line(const std::wstring& line) {
  // The place in the batch decides direction and height: the first line moves left at y 50, the
  // second right at 140, and the fifth left at 410.
  const int count = static_cast<int>(chunks_.size());
  chunks_.push_back(std::make_shared<Chunk>(count % 2 == 1, line, count * 90 + 50));
}

// True for an empty list as well.
bool CreditsScreen::all_chunks_finished() const {
  for (const std::shared_ptr<Chunk>& chunk : chunks_)
    if (!chunk->finished) return false;
  return true;
}

// A new line starts when more than a second has passed, up to five. The batch is then cleared only
// when all five are done, and as the timer isn't restarted there, the next line comes in the
// following frame. Seven lines run as five and then two, after which the count returns to the
// first.
void CreditsScreen::on_calculate() {
  if (next_line_ < static_cast<int>(lines_.size())) {
    if (line_timer_.elapsed_ms() > 1000) {
      if (chunks_.size() < static_cast<size_t>(credits_screen::kMaxChunks)) {
        line_timer_.restart();
        add_line(lines_[static_cast<size_t>(next_line_)]);
        ++next_line_;
      } else if (all_chunks_finished()) {
        chunks_.clear();
      }
    }
  } else if (all_chunks_finished()) {
    next_line_ = 0;
    chunks_.clear();
  }
  // The lines move in every frame, so the control has to be redrawn each time.
  control()->mark_dirty();
  for (const std::shared_ptr<Chunk>& chunk : chunks_) chunk->update(step_seconds_);
  FHBasicScreen::on_calculate();
}

void CreditsScreen::on_escape() {
  if (screen_system()) screen_system()->pop_top();
}

void CreditsScreen::on_click() { on_escape(); }

void CreditsScreen::on_draw(Loom::Graphics* g) {
  // The colour is put back after the black fill, so that the fill doesn't change what later
  // drawing uses.
  const Loom::Color before = g->GetColor();
  g->SetColor(Loom::Color(0, 0, 0));
  g->FillRect(0, 0, session_->app()->mWidth, session_->app()->mHeight);
  g->SetColor(before);
  for (const std::shared_ptr<Chunk>& chunk : chunks_) {
    chunk->text->draw(g);
    if (chunk->bug) chunk->bug->draw(g);
  }
  hint_->draw(g);
  publisher_->draw(g);
}

void CreditsScreen::on_deactivated() {
  FHBasicScreen::on_deactivated();
  // This may drop the last pointer to the screen, so nothing after it uses a member.
  release_credits();
  ResourceManager::instance()->remove_group(credits_screen::kGroup);
}

// A screen opened earlier loses its place in the shared pointer. Without a screen system the new
// one is held but not shown.
void open_credits(GameSession* session) {
  boost::shared_ptr<CreditsScreen>& screen = credits_screen::opened();
  screen = boost::make_shared<CreditsScreen>(session);
  if (quern::loom::ScreenSystem* screens = session->app()->screen_system()) screens->push(screen);
}

// Null when no credits are open; the caller gets no ownership.
CreditsScreen* opened_credits() { return credits_screen::opened().get(); }

void release_credits() { credits_screen::opened().reset(); }

}  // namespace quern::fern_hollow
