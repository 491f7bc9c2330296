#include "game/screens/bugs_loading_screen.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/farm/bug.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/loading_screen.h"
#include "game/screens/resource_manager.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_spot.h"

namespace quern::fern_hollow {

namespace bugs_loading_screen_detail {

boost::shared_ptr<bugs_loading::LS>& screen_slot() {
  static boost::shared_ptr<bugs_loading::LS> screen;
  return screen;
}

std::atomic<bool>& shown_flag() {
  static std::atomic<bool> shown{false};
  return shown;
}

}  // namespace bugs_loading_screen_detail

namespace bugs_loading {

LS::LS(GameSession& session, const std::set<std::string>& kinds)
    : FHBasicScreen(std::string()),
      session_(&session),
      step_(static_cast<float>(static_cast<uint64_t>(session.app()->frame_time_ms())) / 1000.0f) {
  App* app = session.app();
  width_ = app->mWidth;
  height_ = app->mHeight;
  control()->set_dimensions(math::Dimensions2<int>(width_, height_));
  quern::loom::Skin& skin = quern::loom::skin();
  skin.load_resources("Loading");

  progress_bar_ = std::make_unique<quern::loom::AnimationSpot>();
  progress_bar_->set_image(skin.image("root/loading/progress"));
  progress_bar_->set_play_time(1.0f);
  progress_bar_->play();
  progress_bar_->set_position(skin.position("root/loading/progress"));

  loader_.kinds = kinds;
  loader_.resources = ResourceManager::instance_shared();
  Game* game = session.game();
  loader_.farm = game ? game->current_farm().get() : nullptr;

  text_ = std::make_unique<quern::loom::StringSpot>();
  text_->set_font(skin.font("root/loading/font"));
  text_->set_color(Loom::Color(255, 255, 255));
  bug_ = make_crawling_bug(width_);
  if (bug_) update_text_();

  try {
    thread_ = std::thread([this] {
      loader_thread(&loader_);
      loader_ended_.store(true);
    });
  } catch (const std::system_error&) {
    // Without a thread the kinds load here, rather than the day waiting for ever.
    loaded_in_place_ = true;
    loader_thread(&loader_);
    loader_ended_.store(true);
  }
}

LS::~LS() {
  loader_.stop.store(true);
  if (thread_.joinable()) thread_.join();
}

int32_t LS::loader_thread(Loader* loader) {
  // The game's resource manager is the one the screen took: the loader keeps it alive, and its
  // caches take their own lock while the main thread draws.
  try {
    int count = 0;
    const float total = static_cast<float>(loader->kinds.size());
    for (const std::string& kind : loader->kinds) {
      {
        Bug bug(loader->farm);
        bug.set_type(kind);
        bug.load_animations();
      }
      ++count;
      loader->progress.store(static_cast<float>(count) / total);
      if (loader->stop.load()) return 0;
    }
    return 0;
  } catch (...) {
    loader->progress.store(1.0f);
    return -1;
  }
}

void LS::update_text_() {
  PlaceholderMap values;
  values.set_int(L"%percent%", fern_hollow::LS::percentage_of(shown_progress_));
  text_->set_text(quern::loom::skin().text_with_placeholders("root/loading/@text", values));
  text_->set_dimensions(text_->text_size());
  if (bug_) {
    const auto& spot = bug_->rectangle();
    const math::Dimensions2<int> frame = bug_->frame_dimensions();
    text_->set_position(
        math::Point2<int>(spot.left + frame.width, spot.top + (frame.height - text_->dimensions().height) / 2));
  }
}

void LS::on_deactivated() {
  FHBasicScreen::on_deactivated();
  auto& slot = bugs_loading_screen_detail::screen_slot();
  if (slot.get() == this) slot.reset();
}

void LS::on_calculate() {
  const float progress = loader_.progress.load();
  if (progress > shown_progress_) shown_progress_ += step_ / approach_time_;
  if (progress < shown_progress_) shown_progress_ = progress;
  if (drawn_) {
    if (fade_ < 1.0f) fade_ = std::min(1.0f, fade_ + 5.0f * step_);
    if (bug_) {
      bug_->update(step_);
      const int x = static_cast<int>(std::trunc((1.0f - shown_progress_) * static_cast<float>(width_) + 0.5f));
      bug_->set_position(math::Point2<int>(x, bug_->rectangle().top));
      update_text_();
    }
  }
  drawn_ = false;
  control()->mark_dirty();
  FHBasicScreen::on_calculate();
  if (!leaving_ && loader_ended_.load() && shown_progress_ > 0.9999f) {
    leaving_ = true;
    if (auto* system = screen_system()) system->pop_top();
    bugs_loading_screen_detail::shown_flag().store(false);
  }
}

void LS::on_click() { shown_progress_ = loader_.progress.load(); }

void LS::draw_parts_(Loom::Graphics* g) {
  if (bug_) bug_->draw(g);
  progress_bar_->set_current_time(shown_progress_);
  progress_bar_->draw(g);
  text_->draw(g);
}

void LS::on_draw(Loom::Graphics* g) {
  drawn_ = true;
  const Loom::Color kept = g->GetColor();
  g->SetColor(Loom::Color(0, 0, 0));
  g->FillRect(0, 0, width_, height_);
  g->SetColor(kept);
  if (fade_ >= 1.0f) {
    draw_parts_(g);
    return;
  }
  Loom::MemoryImage layer(session_->app());
  layer.Create(width_, height_);
  layer.Clear();
  {
    Loom::Graphics layer_graphics(&layer);
    draw_parts_(&layer_graphics);
  }
  const int alpha = static_cast<int>(std::trunc(fade_ * 255.0f + 0.5f));
  if (Loom::Image* target = g->GetDestImage())
    target->Blit(&layer, 0, 0, Loom::Rect(0, 0, width_, height_), Loom::Color(255, 255, 255, alpha), 0);
}

}  // namespace bugs_loading

void show_bugs_loading_screen(GameSession& session, const std::set<std::string>& kinds) {
  auto screen = boost::shared_ptr<bugs_loading::LS>(new bugs_loading::LS(session, kinds));
  bugs_loading_screen_detail::screen_slot() = screen;
  if (auto* system = session.app()->screen_system()) system->push_popup(screen);
  bugs_loading_screen_detail::shown_flag().store(true);
}

bool is_bugs_loading_shown() { return bugs_loading_screen_detail::shown_flag().load(); }

boost::shared_ptr<bugs_loading::LS> bugs_loading_screen() { return bugs_loading_screen_detail::screen_slot(); }

void release_bugs_loading_screen() {
  bugs_loading_screen_detail::screen_slot().reset();
  bugs_loading_screen_detail::shown_flag().store(false);
}

}  // namespace quern::fern_hollow
