/*
 * Builds and runs the window that spends a skill point. The constructor fetches the level-up
 * options, gives each key a selector and an icon, disables the groups that cannot advance and
 * selects one of the others at random. A click on a selector moves the window's selected_ pointer,
 * and apply() later uses that selector's key to find the option to take. Drawing asks described()
 * which group to explain and which figure to highlight. The buttons only change the game or raise
 * flags, and the host reads applied() and ok_pressed() to learn that the window is done.
 */
#include "game/farm/level_up_control.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/screens/resource_manager.h"
#include "platform/include/platform/crt.h"
#include "q/log.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace level_up_detail {

const char kPath[] = "root/level_up";
const char kPictures[] = "data/game/level_up/";
const char kButtonStyle[] = "root/button_styles/normal_small";
// The window's size when its background picture is missing.
const math::Dimensions2<int> kFallbackSize(520, 380);

std::shared_ptr<Loom::Image> common_image(const std::string& name) {
  return ResourceManager::instance()->get_image("common", kPictures + name);
}

// A required picture that is missing costs its drawing, not the game.
std::shared_ptr<Loom::Image> required_image(const std::string& name) {
  std::shared_ptr<Loom::Image> image = common_image(name);
  if (!image) quern::log_error << "Level-up window: no picture \"" << kPictures << name << "\"";
  return image;
}

// Accepts null, so callers can pass a picture that failed to load and simply get no drawing.
void draw_picture(Loom::Graphics* g, Loom::Image* picture) {
  if (picture) g->DrawImage(picture, 0, 0);
}

}  // namespace level_up_detail

bool game_has_helper(const Game& game) { return game.helper() != nullptr; }

// --- the selector ------------------------------------------------------------------------------

LevelUpControl::SkillSelecter::SkillSelecter(LevelUpControl* owner, const std::string& key, bool view_only)
    : owner_(owner),
      key_(key),
      rectangle_(this, std::string(level_up_detail::kPath) + "/progresses/" + key, quern::loom::kLangPropertyManagerId),
      progress_(this, key),
      view_only_(view_only),
      selected_picture_(level_up_detail::required_image("selected")),
      hover_picture_(level_up_detail::required_image("overed")) {
  // The pictures face the helper's side; the girl's groups show them the other way round.
  if (!is_helper_key(key)) {
    // The mirrored copy replaces the picture for this selector only; the one from the resource
    // manager is left as it was. The test is needed because required_image() returns null for a
    // missing picture.
    if (selected_picture_) selected_picture_ = mirrored_selected_ = mirrored_copy(*selected_picture_);
    if (hover_picture_) hover_picture_ = mirrored_hover_ = mirrored_copy(*hover_picture_);
  }
  set_finger_cursor(true);
}

LevelUpControl::SkillSelecter::~SkillSelecter() = default;

void LevelUpControl::SkillSelecter::select() {
  // Also runs when this selector is itself the selected one: it is cleared and then set again
  // below, ending in the same state.
  if (SkillSelecter* former = owner_->selected_) {
    former->progress_.reset_preview();
    former->selected_ = false;
    owner_->selected_ = nullptr;
  }
  selected_ = true;
  owner_->selected_ = this;
  // A selector can exist without an option, since add_selector() takes any key. Such a group still
  // becomes selected, but its bar shows no preview.
  auto choice = owner_->choices_.find(key_);
  if (choice != owner_->choices_.end() && !view_only_) progress_.set_preview(choice->second.next_progress);
}

quern::loom::EventFilterResult LevelUpControl::SkillSelecter::filter_event(const quern::loom::events::Event& event) {
  // The cast makes the answer true for CursorEvent and classes derived from it, and false for
  // other events.
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::CursorEvent*>(&event) != nullptr);
}

quern::loom::EventHandleResult LevelUpControl::SkillSelecter::handle_event(const quern::loom::events::Event& event) {
  using quern::loom::EventHandleResult;
  // An event someone else has handled is ignored entirely, so it does not update cursor_ either.
  if (event.handled_by()) return EventHandleResult(false);
  if (const auto* moved = dynamic_cast<const quern::loom::PositionEvent*>(&event)) {
    if (const math::Point2<int>* p = moved->position()) cursor_ = *p;
    // The move is noted but not claimed. Each selector keeps its own cursor_ and has to see moves
    // outside its area too, or it would go on looking hovered after the cursor has left.
    return EventHandleResult(false);
  }
  if (const auto* press = dynamic_cast<const quern::loom::SelectPressEvent*>(&event)) {
    const math::Point2<int>* p = press->position();
    // Tests the position carried by the press, not the remembered cursor_. A press outside falls
    // through to false and stays open to other controls.
    if (p && hit_test(*p)) {
      select();
      return EventHandleResult(true);
    }
  }
  return EventHandleResult(false);
}

bool LevelUpControl::SkillSelecter::under_cursor() { return hit_test(cursor_); }

void LevelUpControl::SkillSelecter::on_draw(Loom::Graphics* g) {
  // The bar goes first so that the frame picture lies over it. Selection wins over hovering, so a
  // selected group under the cursor shows only the selected picture.
  progress_.draw(g);
  if (selected_)
    level_up_detail::draw_picture(g, selected_picture_.get());
  else if (under_cursor())
    level_up_detail::draw_picture(g, hover_picture_.get());
}

// --- the window --------------------------------------------------------------------------------

LevelUpControl::LevelUpControl(GameSession& session, bool view_only)
    : session_(&session),
      girl_(this, std::string(level_up_detail::kPath) + "/girl", "common"),
      helper_(this, std::string(level_up_detail::kPath) + "/helper", "common"),
      girl_highlight_(this, std::string(level_up_detail::kPath) + "/girl", "common"),
      helper_highlight_(this, std::string(level_up_detail::kPath) + "/helper", "common"),
      view_only_(view_only) {
  using namespace level_up_detail;
  const std::string path = kPath;
  // Has to come before the size is set below, because the window takes its size from the
  // background picture.
  load_background_();
  level_up_button_ = std::make_unique<quern::loom::StringButton>(this, path + "/level_up_button", kButtonStyle, nullptr);
  ok_button_ = std::make_unique<quern::loom::StringButton>(this, path + "/ok", kButtonStyle, nullptr);
  // The holder keeps a pointer to description_. It is declared after description_ in the class and
  // is therefore destroyed before it; keep that order.
  description_holder_ = std::make_unique<quern::loom::PropertySpotHolder>(&description_, this, path + "/description",
                                                                          false, quern::loom::kLangPropertyManagerId);
  girl_highlight_.set_image(std::string(kPictures) + "girl_highlight");
  helper_highlight_.set_image(std::string(kPictures) + "helper_highlight");

  quern::loom::Skin& skin = quern::loom::skin();
  level_up_button_->set_on_click([this] { apply(); });
  level_up_button_->set_text(skin.text("root/button/level_up/@label"));
  // Only raises the flag; closing is left to the host, which reads ok_pressed().
  ok_button_->set_on_click([this] { ok_pressed_ = true; });
  ok_button_->set_text(skin.text("root/button/ok/@label"));

  if (background_)
    set_dimensions({background_->GetWidth(), background_->GetHeight()});
  else
    set_dimensions(kFallbackSize);

  // Fills choices_ once for the life of the window. The previews and apply() use these stored
  // options, so they must be there before the selectors are made and one is selected.
  game_().skills().level_up_options(choices_);
  const bool helper = game_has_helper(game_());
  std::vector<SkillSelecter*> candidates;
  for (const auto& entry : choices_) {
    const CharacterSkills::LevelUpOption& choice = entry.second;
    add_skill(entry.first);
    SkillSelecter* added = selector(entry.first);
    added->progress().set_value(choice.progress);
    // Value and preview start out equal, so no bar shows a gain until select() sets the preview to
    // next_progress.
    added->progress().set_preview(choice.progress);
    // A missing helper disables the helper's groups only in the level-up form; in the view form
    // they stay enabled unless the test below finds no further progress.
    const bool without_helper = is_helper_key(entry.first) && !helper && !view_only_;
    if (without_helper || choice.next_progress == choice.progress)
      added->disable();
    else
      candidates.push_back(added);
  }
  // The empty test also prevents a modulo by zero. With three candidates the index is 0, 1 or 2.
  // With none, selected_ stays null and apply() spends the point without raising a skill. In the
  // view form a group is selected too, but without a preview.
  if (!candidates.empty()) candidates[platform::crt::rand() % static_cast<int>(candidates.size())]->select();

  // Both buttons are always created and exactly one is visible, so level_up_button() and
  // ok_button() can be dereferenced in either form.
  level_up_button_->set_visible(!view_only_);
  ok_button_->set_visible(view_only_);
  if (!view_only_) quern::loom::play_sound("data/sounds/level_up", false, true);

  using quern::properties::make_property_value_updater;
  // Attached last: the callbacks write to description_ through this window, which therefore has to
  // outlive the holder.
  description_holder_->property_text("font", std::string(),
                                     make_property_value_updater<const std::string&>([this](const std::string& name) {
                                       description_.set_font(quern::loom::skin().find_font(name));
                                     }));
  description_holder_->property("color", Loom::Color(0, 0, 0, 255),
                                make_property_value_updater<const Loom::Color&>(
                                    [this](const Loom::Color& color) { description_.set_color(color); }));
}

LevelUpControl::~LevelUpControl() = default;

// Asks the session on every call instead of keeping a pointer to the game. The session must have a
// game whenever this is used.
Game& LevelUpControl::game_() const { return *session_->game(); }

void LevelUpControl::load_background_() {
  background_ = quern::loom::skin().load_image(std::string(level_up_detail::kPictures) + "level_up_back", true);
  if (!background_) quern::log_error << "Level-up window: no picture \"" << level_up_detail::kPictures << "level_up_back\"";
}

bool LevelUpControl::is_helper_key(const std::string& key) { return key.find("helper") != std::string::npos; }

void LevelUpControl::add_skill(const std::string& key) {
  add_selector(key);
  add_icon(key);
}

void LevelUpControl::add_selector(const std::string& key) {
  auto made = std::make_shared<SkillSelecter>(this, key, view_only_);
  // The child list gets a bare pointer; ownership lies with the shared pointer stored in
  // selectors_ below.
  add_child(made.get());
  std::shared_ptr<SkillSelecter>& slot = selectors_[key];
  // Adding a key again destroys its former selector on the next line. If that one was selected,
  // selected_ would be left pointing at a dead object, so it is cleared first.
  if (slot && selected_ == slot.get()) selected_ = nullptr;
  slot = std::move(made);
}

void LevelUpControl::add_icon(const std::string& key) {
  auto icon = std::make_shared<quern::loom::StaticImage>(this, std::string(level_up_detail::kPath) + "/icons/" + key,
                                                         quern::loom::kLangPropertyManagerId);
  // Differs from the disabling in the constructor: the view form is not exempt, so without a
  // helper the helper's icons are the "_disabled" pictures in both forms.
  const bool disabled = is_helper_key(key) && !game_has_helper(game_());
  icon->set_image(level_up_detail::common_image(disabled ? key + "_disabled" : key));
  // Icons are only appended, so adding the same key twice keeps both, whereas a selector is
  // replaced.
  icons_.push_back(std::move(icon));
}

LevelUpControl::SkillSelecter* LevelUpControl::selector(const std::string& key) const {
  auto found = selectors_.find(key);
  return found == selectors_.end() ? nullptr : found->second.get();
}

void LevelUpControl::apply() {
  // One point per window, also when no group could take it.
  if (applied_) return;
  Game& game = game_();
  if (selected_) {
    auto choice = choices_.find(selected_->key());
    // Leaves before anything is spent and with applied_ still false, so the player can select
    // another group and try again.
    if (choice == choices_.end()) return;
    game.spend_skill_points(1);
    // Takes the option stored when the window was built, the same one whose next_progress the bar
    // previewed.
    game.skills().take_level(choice->second);
  } else {
    game.spend_skill_points(1);
  }
  applied_ = true;
}

LevelUpControl::SkillSelecter* LevelUpControl::described() {
  // Hovering wins over the selection, so the player can read about a group without selecting it.
  // If areas overlap, the first key in map order is taken.
  for (const auto& entry : selectors_)
    if (entry.second->under_cursor()) return entry.second.get();
  return selected_;
}

void LevelUpControl::on_draw(Loom::Graphics* g) {
  if (!background_) load_background_();
  level_up_detail::draw_picture(g, background_.get());
  SkillSelecter* shown = described();
  // False when nothing is described, so the girl's picture is the highlighted one in that case.
  const bool helper_described = shown && is_helper_key(shown->key());
  if (shown) {
    const std::wstring text = quern::loom::skin().text("root/level_desc/@" + shown->key());
    // Compared first, so that an unchanged text is not set again on each drawing.
    if (description_.text() != text) description_.set_text(text);
    description_.draw(g);
  }
  (helper_described ? girl_ : girl_highlight_).spot()->draw(g);
  // Without a helper the figure is left out altogether, even while one of the helper's groups is
  // described.
  if (game_has_helper(game_())) (helper_described ? helper_highlight_ : helper_).spot()->draw(g);
}

std::shared_ptr<Loom::MemoryImage> LevelUpControl::mirrored_copy(Loom::Image& source) {
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  auto copy = std::make_shared<Loom::MemoryImage>();
  copy->Create(width, height);
  // Starts from cleared pixels, which matters on the path that draws the source in rather than
  // overwriting the whole buffer.
  copy->Clear();
  // A memory picture is copied as it stands; any other is drawn in.
  auto* memory = dynamic_cast<Loom::MemoryImage*>(&source);
  const uint32_t* source_bits = memory ? memory->GetBits() : nullptr;
  if (source_bits && copy->GetBits()) {
    // The width is widened before multiplying so that the pixel count is not computed in int. The
    // source is only read, so a shared picture can be passed in.
    std::copy(source_bits, source_bits + static_cast<size_t>(width) * height, copy->GetBits());
  } else {
    Loom::Graphics g(copy.get());
    g.DrawImage(&source, 0, 0);
  }
  if (uint32_t* bits = copy->GetBits()) {
    for (int y = 0; y < height; ++y) {
      uint32_t* row = bits + static_cast<size_t>(y) * width;
      // Reverses whole pixels within one row: a, b, c, d becomes d, c, b, a. The order of the rows
      // stays.
      std::reverse(row, row + width);
    }
    // The pixels were changed directly through the buffer, so the picture has to be told.
    copy->MarkBitsChanged();
  }
  copy->mCelRows = source.mCelRows;
  copy->mCelColumns = source.mCelColumns;
  return copy;
}

}  // namespace quern::fern_hollow
