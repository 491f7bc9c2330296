// The drawers that change a covered screen's look.
#include "src/quern/loom/gui/inactive_screen_drawer.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstddef>
#include <cstdint>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/widget_manager.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/utils.h"

namespace quern::loom {

namespace {

constexpr char kNodeSuffix[] = "/InactiveScreenDrawer/BlackAndWhite";

}  // namespace

// Keeps a plain pointer without owning the screen, so the screen must outlive the drawer. It must
// be non-null and already have its root control, which is used at once.
InactiveScreenDrawer::InactiveScreenDrawer(BasicScreen* screen) : screen_(screen) {
  Loom::FlagMasks& masks = widget()->mMasks;
  // Cleared from the added flags as well as set in the removed ones, so the two masks do not
  // contradict each other.
  masks.add &= ~Loom::kWidgetAllowMouse;
  masks.remove |= Loom::kWidgetAllowMouse;
  place_above_root_();
}

InactiveScreenDrawer::~InactiveScreenDrawer() = default;

void InactiveScreenDrawer::place_above_root_() {
  Control_Impl_* root = screen_->control()->widget();
  Loom::WidgetManager* widgets = root->GetManager();
  // A root outside any manager leaves the drawer where it is; on_update tries again before the
  // next capture.
  if (!widgets) return;
  if (widget()->GetManager() != widgets || widget()->GetParent() != root->GetParent()) widgets->AddWidget(widget());
  widgets->PlaceAbove(widget(), root);
}

InactiveScreenDrawer_BlackAndWhite::InactiveScreenDrawer_BlackAndWhite(BasicScreen* screen, const std::string& node)
    : InactiveScreenDrawer_BlackAndWhite(screen, common_skin().float_value(node, "alpha_inc_time", 1.0f)) {}

InactiveScreenDrawer_BlackAndWhite::InactiveScreenDrawer_BlackAndWhite(BasicScreen* screen, float alpha_inc_time)
    : InactiveScreenDrawer(screen), alpha_inc_time_(alpha_inc_time) {}

InactiveScreenDrawer_BlackAndWhite::~InactiveScreenDrawer_BlackAndWhite() = default;

// Each covering runs through one capture and then a fade: with a fade time of 2 seconds, an update
// of 0.5 adds 63.75 to alpha. Keep 255 as the first argument of std::min: with a fade time of 0
// and no time passed the sum is NaN, and that order yields 255.
void InactiveScreenDrawer_BlackAndWhite::on_update(float seconds) {
  InactiveScreenDrawer::on_update(seconds);
  BasicScreen* covered = screen();
  if (covered->screen_system() && covered->is_shown() && !covered->is_top()) {
    // An empty pointer marks the start of a covering, so the costly capture and conversion run
    // once and not at each update.
    if (!grey_image_) {
      ScopeProfiler profiler("m_screen_image_black_and_white creation");
      place_above_root_();
      grey_image_ = create_screen_image(covered);
      convert_to_grey(grey_image_.get());
      alpha_ = 0.0f;
    }
    // A fade time of 0 shows the copy at once; a negative one never takes it below clear.
    alpha_ = std::max(0.0f, std::min(255.0f, alpha_ + seconds * 255.0f / alpha_inc_time_));
  } else {
    // Also makes the next covering take a fresh picture and start again from clear.
    grey_image_.reset();
  }
}

void InactiveScreenDrawer_BlackAndWhite::on_draw(Loom::Graphics* g) {
  InactiveScreenDrawer::on_draw(g);
  if (!grey_image_) return;
  const Loom::Color colour = g->GetColor();
  const bool tint = g->GetTintImages();
  // White leaves the grey pixels as they are, so only the alpha acts.
  g->SetColor(Loom::Color(255, 255, 255, static_cast<int>(alpha_)));
  g->SetTintImages(true);
  g->DrawImage(grey_image_.get(), 0, 0);
  g->SetColor(colour);
  g->SetTintImages(tint);
}

boost::shared_ptr<InactiveScreenDrawer> create_inactive_screen_drawer(BasicScreen* screen) {
  if (!screen || !common_skin_exists()) return nullptr;
  const std::string node = screen->screen_skin_path() + kNodeSuffix;
  Skin& common = common_skin();
  if (!common.value_exist_at(node, "enabled") || !common.bool_value(node, "enabled", false)) return nullptr;
  auto drawer = boost::make_shared<InactiveScreenDrawer_BlackAndWhite>(screen, node);
  ScreenControl* root = screen->control();
  // Copied once at creation; nothing here follows the root if it moves or is resized later.
  drawer->set_position(root->position());
  drawer->set_dimensions(root->dimensions());
  return drawer;
}

void convert_to_grey(Loom::MemoryImage* image) {
  ScopeProfiler profiler("convert_to_grey");
  uint32_t* bits = image->GetBits();
  if (!bits) return;
  // Widened before multiplying so that a large image cannot overflow int. The pixels are walked as
  // one unbroken run, without a row pitch.
  const std::size_t count = static_cast<std::size_t>(image->GetWidth()) * static_cast<std::size_t>(image->GetHeight());
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t p = bits[i];
    const float r = static_cast<float>(p >> 16 & 0xFF);
    const float g = static_cast<float>(p >> 8 & 0xFF);
    const float b = static_cast<float>(p & 0xFF);
    // The weights sum to 1, so the result fits a byte: R 101, G 200, B 50 gives 120 + 30.3 + 5 =
    // 155.3, stored as 155.
    const uint32_t grey = static_cast<uint32_t>(0.6f * g + 0.3f * r + 0.1f * b);
    bits[i] = (p & 0xFF000000u) | grey << 16 | grey << 8 | grey;
  }
  // Comes after the last write, since the pixels were changed directly through the pointer.
  image->MarkBitsChanged();
}

}  // namespace quern::loom
