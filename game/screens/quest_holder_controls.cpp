// The town's quest holders: small pictures on the town background and the large talker.
#include <algorithm>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/screens/app.h"
#include "game/screens/resource_manager.h"
#include "game/screens/town_screen.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/image_masks.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace quest_holder_detail {

bool is_select_press(const quern::loom::events::Event& event) {
  return dynamic_cast<const quern::loom::SelectPressEvent*>(&event) != nullptr;
}

bool is_position(const quern::loom::events::Event& event) {
  return dynamic_cast<const quern::loom::PositionEvent*>(&event) != nullptr;
}

}  // namespace quest_holder_detail

TownScreen::FadingPicture::FadingPicture(TownScreen* screen, const std::string& name, HolderClick on_click)
    : name_(name), on_click_(std::move(on_click)), screen_(screen) {}

void TownScreen::FadingPicture::advance(float seconds) {
  alpha_ = std::clamp(alpha_ + fade_speed_ * seconds, 0.0f, 1.0f);
}

// Flips the sign only while the speed is negative, so a repeated call changes nothing. A speed of
// zero has no direction and stays zero.
void TownScreen::FadingPicture::fade_in() {
  if (fade_speed_ < 0.0f) fade_speed_ = -fade_speed_;
}

void TownScreen::FadingPicture::fade_out() {
  if (fade_speed_ > 0.0f) fade_speed_ = -fade_speed_;
}

// Picture and input mask change together, because opaque_at_ reads the mask at offsets measured
// from the picture's corner. An empty picture leaves the mask empty too, and filter_event then
// refuses input.
void TownScreen::FadingPicture::set_picture_(std::shared_ptr<Loom::Image> image) {
  image_ = std::move(image);
  mask_.reset();
  if (auto pixels = std::dynamic_pointer_cast<Loom::MemoryImage>(image_)) {
    // Shares the pixels without a copy: the deleter frees nothing, but the std::shared_ptr it
    // captures keeps the image alive for as long as a boost pointer to the mask exists.
    mask_ = boost::shared_ptr<Loom::MemoryImage>(pixels.get(), [pixels](Loom::MemoryImage*) {});
  } else if (image_) {
    // Any other kind of image is drawn into a memory image, since the hit test needs pixels it can
    // read.
    mask_ = boost::shared_ptr<Loom::MemoryImage>(new Loom::MemoryImage());
    quern::loom::draw_copy(*mask_, *image_);
  }
  set_input_mask(mask_);
}

quern::loom::EventFilterResult TownScreen::FadingPicture::filter_event(const quern::loom::events::Event& event) {
  using namespace quest_holder_detail;
  const bool wanted = (is_select_press(event) || is_position(event)) && image_ && takes_input_();
  return quern::loom::EventFilterResult(wanted);
}

bool TownScreen::FadingPicture::opaque_at_(const math::Point2<int>& at) {
  if (!mask_ || !hit_test(at)) return false;
  const math::Point2<int> corner = absolute_position();
  // The offsets below are cast to unsigned, so points left of or above the corner must leave
  // first: 5 - 8 would become 4294967293.
  if (at.x < corner.x || at.y < corner.y) return false;
  const math::Point2<unsigned> inside(static_cast<unsigned>(at.x - corner.x), static_cast<unsigned>(at.y - corner.y));
  return !is_transparent_point(mask_.get(), inside);
}

quern::loom::EventHandleResult TownScreen::FadingPicture::handle_event(const quern::loom::events::Event& event) {
  using namespace quest_holder_detail;
  const quern::loom::EventHandleResult passed(false);
  if (event.handled_by()) return passed;
  const auto* cursor = dynamic_cast<const quern::loom::CursorEvent*>(&event);
  const math::Point2<int>* at = cursor ? cursor->position() : nullptr;
  if (!at || !opaque_at_(*at)) return passed;
  if (is_position(event)) {
    if (App* app = screen_->app()) app->cursor_manager().set_cursor(kTalkCursor);
    return quern::loom::EventHandleResult(true);
  }
  if (!is_select_press(event)) return passed;
  // Marked first: the click may open a screen that replaces this control.
  event.set_handled_by(this);
  // The callback gets a local copy, so its argument stays valid even if the click destroys this
  // control and name_ with it.
  const std::string name = name_;
  if (on_click_) on_click_(name);
  return quern::loom::EventHandleResult(true);
}

void TownScreen::FadingPicture::on_draw(Loom::Graphics* g) {
  if (!image_) return;
  if (alpha_ == 1.0f) {
    g->DrawImage(image_, 0, 0);
    return;
  }
  const bool tinted = g->GetTintImages();
  const Loom::Color colour = g->GetColor();
  g->SetTintImages(true);
  // Scales the alpha already set on the graphics instead of replacing it, so an outer fade still
  // counts; the 0.5 rounds to nearest: 153 at half fade gives 76.5 and becomes 77. Tint flag and
  // colour are put back afterwards for whatever is drawn next.
  g->SetColor(Loom::Color(255, 255, 255, static_cast<int>(static_cast<float>(colour.mAlpha) * alpha_ + 0.5f)));
  g->DrawImage(image_, 0, 0);
  g->SetTintImages(tinted);
  g->SetColor(colour);
}

// ---- a holder on the town picture

TownScreen::QuestHolderControl::QuestHolderControl(TownScreen* screen, const std::string& location,
                                                   const std::string& holder, HolderClick on_click)
    : FadingPicture(screen, holder, std::move(on_click)) {
  holder_ = std::make_unique<quern::loom::PropertyControlHolder>(
      this, "root/locations/" + location + "/quest_holders/" + holder, false);
  // Bound only after holder_ is assigned, because load_image_ uses holder_ to set the size and
  // must find it ready even if the updater runs at once.
  holder_->property_text("image", std::string(),
                         quern::properties::make_property_value_updater<const std::string&>(
                             boost::function<void(const std::string&)>(
                                 [this](const std::string& value) { load_image_(value); })));
}

// The holder was given this control and a lambda that calls load_image_, so it goes first, while
// the members it reaches still exist.
TownScreen::QuestHolderControl::~QuestHolderControl() { holder_.reset(); }

void TownScreen::QuestHolderControl::load_image_(const std::string& value) {
  if (value.empty()) {
    set_picture_(nullptr);
    return;
  }
  set_picture_(quern::loom::skin().load_image("data/game/towns/quests/" + value, true));
  // The control takes the picture's size only when there is a picture; after an empty value the
  // old dimensions stay.
  if (const std::shared_ptr<Loom::Image>& picture = image())
    holder_->set_dimensions(math::Dimensions2<int>(picture->GetWidth(), picture->GetHeight()));
}

// ---- the large talker

TownScreen::LargeQuestHolderControl::LargeQuestHolderControl(TownScreen* screen, const std::string& holder,
                                                             HolderClick on_click)
    : FadingPicture(screen, holder, std::move(on_click)) {
  set_picture_(quern::loom::skin().load_image("data/game/towns/quests/talkers/" + holder));
  holder_ = std::make_unique<quern::loom::PropertyControlHolder>(this, "root/town_screen/large_quest_holder", false);
}

TownScreen::LargeQuestHolderControl::~LargeQuestHolderControl() { holder_.reset(); }

quern::loom::EventHandleResult TownScreen::LargeQuestHolderControl::handle_event(
    const quern::loom::events::Event& event) {
  if (!parent()) return quern::loom::EventHandleResult(false);
  return FadingPicture::handle_event(event);
}

}  // namespace quern::fern_hollow
