/*
 * Shows a smoothed progress while the resource group loads, then hands over to the main menu. The
 * constructor starts a worker that loads entry after entry and publishes its state through the
 * atomics of the Loader. On the main thread on_calculate reads them, moves the view along and
 * raises a failure of the worker as an exception. When no thread could be started, on_calculate
 * loads one entry per step itself through the same helpers. The view's own progress lags behind
 * the loader's and drives the bar, the bug and the percentage.
 */
#include "game/screens/loading_screen.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/resource_manager.h"
#include "platform/crt.h"
#include "q/exception.h"
#include "q/placeholder_map.h"
#include "q/split_list.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/resource_manager.h"
#include "src/quern/loom/utils.h"
#include "win32/time.h"

namespace quern::fern_hollow {

namespace loading_screen_detail {

const char kGroup[] = "Common";

// Returned by reference, so callers replace or reset the kept pointer in place.
boost::shared_ptr<LS>& loading_screen_slot() {
  static boost::shared_ptr<LS> screen;
  return screen;
}

// Loaded over total; a group of no entries is complete at once.
float group_progress(const quern::loom::ResourceManager& resources) {
  const int32_t total = resources.total_count();
  if (total <= 0) return 1.0f;
  // Divided as double, which holds both 32-bit counts exactly: 3 of 4 entries give 0.75.
  return static_cast<float>(static_cast<double>(resources.loaded_count()) / static_cast<double>(total));
}

// One more entry, and done once the group is complete.
void load_next_entry(LS::Loader* loader) {
  loader->resources->load_next();
  float progress = group_progress(*loader->resources);
  if (progress >= 1.0f) progress = 1.0f;
  // Stored before done, so a reader that sees done set below also finds the progress at 1.
  loader->progress.store(progress);
  if (progress >= 1.0f) loader->done.store(true);
}

void record_load_failure(LS::Loader* loader) {
  loader->error_text = loader->resources->GetErrorText();
  // The text is a plain string, so this release store pairs with the acquire load in on_calculate:
  // whoever sees the flag also sees the finished text.
  loader->error.store(true, std::memory_order_release);
}

}  // namespace loading_screen_detail

std::shared_ptr<quern::loom::AnimationSpot> make_crawling_bug(int window_width) {
  quern::loom::LoomPropertyHolder loading("root/loading", quern::loom::kCommonPropertyManagerId);
  std::vector<std::string> kinds;
  split_list(kinds, loading.property_text("bugs", "snail", nullptr));
  // An empty list ends here, which also keeps the remainder below from dividing by zero.
  if (kinds.empty()) return nullptr;
  const std::string& kind = kinds[static_cast<size_t>(platform::crt::rand()) % kinds.size()];
  quern::loom::LoomPropertyHolder move("root/bugs/" + kind + "/anims/move", "bugs");
  const float play_time = move.property("play_time", 1.0f, nullptr);
  const int columns = move.property("anim_cols", 1, nullptr);
  const int rows = move.property("anim_rows", 1, nullptr);
  const int centre_y = loading.property("pos_y", 300, nullptr);
  std::shared_ptr<Loom::Image> picture =
      ResourceManager::instance()->get_image("loading", "data/bugs/" + kind + "/move/right");
  if (!picture) return nullptr;
  // The cell counts go on the picture before frame_dimensions is asked for below, since a frame is
  // one cell of it.
  picture->mCelColumns = columns;
  picture->mCelRows = rows;
  auto bug = std::make_shared<quern::loom::AnimationSpot>();
  bug->set_image(picture);
  bug->set_play_time(play_time);
  bug->set_loop(true);
  bug->set_mirrored(true);
  // The property names the centre line while the spot wants its top: pos_y 300 and a frame 80 high
  // give 260. With x at the window's width the bug starts just outside the right edge.
  bug->set_position(math::Point2<int>(window_width, centre_y - bug->frame_dimensions().height / 2));
  bug->play();
  return bug;
}

LoadingView::LoadingView(Loom::LoomAppBase* app, int width, int height)
    : app_(app), width_(width), height_(height) {
  quern::loom::Skin& skin = quern::loom::skin();
  skin.load_resources("Loading");
  progress_bar_ = std::make_unique<quern::loom::AnimationSpot>();
  progress_bar_->set_image(skin.image("root/loading/progress"));
  // With a play time of one second, the drawing code can pass the progress from 0 to 1 directly as
  // the animation's time.
  progress_bar_->set_play_time(1.0f);
  progress_bar_->play();
  progress_bar_->set_position(skin.position("root/loading/progress"));

  text_ = std::make_unique<quern::loom::StringSpot>();
  text_->set_font(skin.font("root/loading/font"));
  text_->set_color(Loom::Color(255, 255, 255));
  bug_ = make_crawling_bug(width_);
  if (bug_) update_text();
}

LoadingView::~LoadingView() = default;

void LoadingView::advance(float step, float loader_progress, float approach_time) {
  // Grows at a fixed rate and is then held to the loader's progress. With a step of 0.01 s and an
  // approach time of 8 s each step adds 0.00125, so a full bar takes 800 steps however fast the
  // loader is.
  if (loader_progress > shown_progress_) shown_progress_ += step / approach_time;
  if (loader_progress < shown_progress_) shown_progress_ = loader_progress;
  // draw sets the flag and each step clears it, so the fade and the bug move only in a step that
  // follows a drawing. The progress above advances regardless, and the bug catches up because its
  // place is computed from it.
  if (drawn_) {
    if (fade_ < 1.0f) fade_ = std::min(1.0f, fade_ + 5.0f * step);
    if (bug_) {
      bug_->update(step);
      // The left edge runs from the window's width at progress 0 to 0 at progress 1: in a window
      // 800 wide, a progress of 0.25 puts it at 600.
      const int x = static_cast<int>(std::trunc((1.0f - shown_progress_) * static_cast<float>(width_) + 0.5f));
      bug_->set_position(math::Point2<int>(x, bug_->rectangle().top));
      update_text();
    }
  }
  drawn_ = false;
}

void LoadingView::update_text() {
  const int percentage = LS::percentage_of(shown_progress_);
  PlaceholderMap values;
  values.set_int(L"%percent%", percentage);
  text_->set_text(quern::loom::skin().text_with_placeholders("root/loading/@text", values));
  // The spot takes the measured size of the new text, which the placement below reads back.
  text_->set_dimensions(text_->text_size());
  if (bug_) {
    const auto& spot = bug_->rectangle();
    const math::Dimensions2<int> frame = bug_->frame_dimensions();
    // The text trails the bug; while the bug is still coming in from the right edge there is no
    // room behind it, and the text leads it instead of being cut off.
    const int width = text_->dimensions().width;
    // In a window 800 wide, a bug at 780 with a frame of 60 would put a text of 100 at 840, past
    // the edge, so it moves to 680.
    int x = spot.left + frame.width;
    if (x + width > width_) x = spot.left - width;
    text_->set_position(math::Point2<int>(x, spot.top + (frame.height - text_->dimensions().height) / 2));
  }
}

void LoadingView::draw_parts_(Loom::Graphics* g) {
  if (bug_) bug_->draw(g);
  progress_bar_->set_current_time(shown_progress_);
  progress_bar_->draw(g);
  text_->draw(g);
}

void LoadingView::draw(Loom::Graphics* g) {
  drawn_ = true;
  const Loom::Color kept = g->GetColor();
  g->SetColor(Loom::Color(0, 0, 0));
  g->FillRect(0, 0, width_, height_);
  g->SetColor(kept);
  // During the fade the parts are composed at full strength on a layer that is then blended once,
  // so overlapping parts do not show through each other. Afterwards they go straight to the
  // target.
  if (fade_ < 1.0f) {
    // Owned by the application, so the device forgets its texture when it goes.
    Loom::MemoryImage layer(app_);
    layer.Create(width_, height_);
    layer.Clear();
    {
      // The inner block ends this graphics object before the layer is blitted.
      Loom::Graphics layer_graphics(&layer);
      if (bug_) bug_->draw(&layer_graphics);
      text_->draw(&layer_graphics);
      progress_bar_->set_current_time(shown_progress_);
      progress_bar_->draw(&layer_graphics);
    }
    // Rounded to the nearest step: a fade of 0.5 gives an alpha of 128.
    const int alpha = static_cast<int>(std::trunc(fade_ * 255.0f + 0.5f));
    if (Loom::Image* target = g->GetDestImage())
      target->Blit(&layer, 0, 0, Loom::Rect(0, 0, width_, height_), Loom::Color(255, 255, 255, alpha), 0);
  } else {
    draw_parts_(g);
  }
}

// The session must have an application, which is used unchecked here. Its frame time in
// milliseconds becomes the step in seconds: 10 ms give 0.01.
LS::LS(GameSession& session)
    : FHBasicScreen("loading"),
      session_(&session),
      step_(static_cast<float>(static_cast<uint64_t>(session.app()->frame_time_ms())) / 1000.0f),
      view_(session.app(), session.app()->mWidth, session.app()->mHeight) {
  App* app = session.app();
  control()->set_dimensions(math::Dimensions2<int>(app->mWidth, app->mHeight));
  // Set before the thread starts, because the worker uses it at once.
  loader_.resources = app->loom_resource_manager();

  try {
    // The worker reaches loader_ and thread_ended_ through this, so the destructor has to join it
    // before the members go. The ended flag is set after success and failure alike, since
    // loader_thread catches what is thrown.
    thread_ = std::thread([this] {
      loader_thread(&loader_);
      thread_ended_.store(true);
    });
  } catch (const std::system_error&) {
    // Loaded one entry per calculation step on the main thread instead.
  }
  Sleep(10);
}

LS::~LS() {
  // The worker looks at done between entries, so the join may have to wait for the entry in hand.
  // Destroying a thread that is still joinable would terminate the program.
  loader_.done.store(true);
  if (thread_.joinable()) thread_.join();
  quern::loom::skin().cache_loaded_images();
}

int32_t LS::loader_thread(Loader* loader) {
  // An exception that left the thread's function would terminate the program; caught here, it
  // becomes the error flag that on_calculate turns into an exception on the main thread.
  try {
    loader->resources->start_loading(loading_screen_detail::kGroup);
    loader->started = true;
    while (!loader->done.load()) loading_screen_detail::load_next_entry(loader);
    return 0;
  } catch (...) {
    loading_screen_detail::record_load_failure(loader);
    return -1;
  }
}

void LS::load_step(Loader* loader) {
  // on_calculate calls this every step when there is no worker, so a finished or failed load has
  // to be a no-op.
  if (loader->done.load() || loader->error.load()) return;
  try {
    // A plain bool is enough: the group is loaded either by the worker or, through this function,
    // by the main thread.
    if (!loader->started) {
      loader->resources->start_loading(loading_screen_detail::kGroup);
      loader->started = true;
    }
    loading_screen_detail::load_next_entry(loader);
  } catch (...) {
    loading_screen_detail::record_load_failure(loader);
  }
}

// 0.994 gives 99 and 0.996 already gives 100, slightly before the bar is full.
int LS::percentage_of(float progress) { return static_cast<int>(std::trunc(progress * 100.0f + 0.5f)); }

void LS::load() {
  quern::loom::set_loading_mode(true);
  FHBasicScreen::load();
}

void LS::unload() {
  quern::loom::set_loading_mode(false);
  FHBasicScreen::unload();
}

void LS::on_deactivated() {
  FHBasicScreen::on_deactivated();
  // A newer screen may have taken the slot by now, and the old one must not drop it.
  if (loading_screen_detail::loading_screen_slot().get() == this) loading_screen_detail::loading_screen_slot().reset();
}

void LS::on_calculate() {
  // A thread that has finished stays joinable until it is joined, so a screen that had a worker
  // does not fall back to load_step.
  const bool threaded = thread_.joinable();
  if (!threaded) load_step(&loader_);
  view_.advance(step_, loader_.progress.load(), approach_time_);
  control()->mark_dirty();
  FHBasicScreen::on_calculate();
  // Tested before the way out below, so a failed load ends in the exception and not in the main
  // menu.
  if (loader_.error.load(std::memory_order_acquire)) {
    // A failure without a text of its own still ends the start with an error.
    const std::string text = loader_.error_text.empty() ? "Can't load resources" : loader_.error_text;
    quern::throw_runtime_error(
        quern::ThrowSite{"LoadingScreen", 247, "quern::fern_hollow::`anonymous-namespace'::LS::on_calculate"},
        text.c_str());
  }
  const bool loader_ended = !threaded || thread_ended_.load();
  // A click can fill the bar while the worker is still returning, so its end is awaited too.
  // leaving_ keeps a further step from popping again and opening a second menu.
  if (!leaving_ && loader_ended && view_.shown_progress() > 0.9999f) {
    leaving_ = true;
    if (auto* system = screen_system()) system->pop_top();
    show_main_menu(*session_);
    session_->app()->apply_custom_cursor_option();
  }
  Sleep(3);
}

// Jumps to what is really loaded, not to the end: with 0.2 shown and 0.6 loaded, the bar goes to
// 0.6 and creeps on from there.
void LS::on_click() { view_.jump_to(loader_.progress.load()); }

void LS::on_draw(Loom::Graphics* g) { view_.draw(g); }

void show_loading_screen(GameSession& session) {
  auto screen = boost::shared_ptr<LS>(new LS(session));
  loading_screen_detail::loading_screen_slot() = screen;
  if (auto* system = session.app()->screen_system()) system->push(screen);
}

boost::shared_ptr<LS> loading_screen() { return loading_screen_detail::loading_screen_slot(); }

void release_loading_screen() { loading_screen_detail::loading_screen_slot().reset(); }

}  // namespace quern::fern_hollow
