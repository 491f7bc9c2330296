/*
 * Raises one skill and shows a notice about it that fades in. The constructor improves the skill,
 * keeps its progress from before and after, and sets up the text, paper and bar from them.
 * advance() moves the appearance towards 1, and on_draw() renders the parts once into a picture,
 * then draws that picture with an alpha that follows the appearance.
 */
#include "game/farm/skill_up_control.h"

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/farm/progress_spot.h"
#include "game/progress/character_skills.h"
#include "game/screens/resource_manager.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace skill_up_detail {

const char kPath[] = "root/game_screen/special_skill_up";
const char kNewProductSpecific[] = "new_product_specific_";
const char kAttackSpecific[] = "attack_specific_";

bool begins_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::shared_ptr<Loom::Image> common_image(const char* name) {
  return ResourceManager::instance()->get_image("common", name);
}

// Rounds half up, as the bars' widths always have.
int rounded(float value) { return static_cast<int>(value + 0.5f); }

// The prefixed kinds are tested first, and what follows the prefix names the thing. For
// "attack_specific_ant" the %bug% placeholder takes the text at "root/bug_names/@ant". A key with
// neither prefix is looked up as a characteristic.
std::wstring notice_text(const std::string& key) {
  quern::loom::Skin& skin = quern::loom::skin();
  PlaceholderMap placeholders;
  if (begins_with(key, kNewProductSpecific)) {
    // sizeof counts the closing zero as well, hence the minus 1. This needs the prefixes to be
    // arrays; on a pointer it would give the pointer's size.
    const std::string vegetation = key.substr(sizeof(kNewProductSpecific) - 1);
    placeholders.set(L"%vegetation_name%", skin.text("root/item_names/@" + vegetation));
    return skin.text_with_placeholders("root/skill_up/@new_product_specific_text", placeholders);
  }
  if (begins_with(key, kAttackSpecific)) {
    const std::string bug = key.substr(sizeof(kAttackSpecific) - 1);
    placeholders.set(L"%bug%", skin.text("root/bug_names/@" + bug));
    return skin.text_with_placeholders("root/skill_up/@attack_specific_text", placeholders);
  }
  placeholders.set(L"%skill_characteristic_name%", skin.text("root/skill_characteristic_names/@" + key));
  return skin.text_with_placeholders("root/skill_up/@text", placeholders);
}

}  // namespace skill_up_detail

// --- the bar -----------------------------------------------------------------------------------

SkillUpControl::ProgressSpot::ProgressSpot(quern::loom::Control* owner, const std::string& key)
    : back_(skill_up_detail::common_image("data/game/level_up/special_skills/progress_back")),
      bar_(skill_up_detail::common_image("data/game/level_up/progress")),
      glass_(skill_up_detail::common_image("data/game/level_up/glass")),
      progress_color_(255, 255, 255),
      next_progress_color_(255, 0, 0) {
  // The place is shared by every kind of notice, while the colours and the bar's offset sit one
  // level deeper, under the key.
  const std::string path = std::string(skill_up_detail::kPath) + "/progress";
  rectangle_ = std::make_unique<quern::loom::PropertySpotHolder>(this, owner, path, false,
                                                                 quern::loom::kLangPropertyManagerId);
  look_ = std::make_unique<quern::loom::LoomPropertyHolder>(path + "/" + key, quern::loom::kLangPropertyManagerId);
  using quern::properties::make_value_updater;
  progress_color_ = look_->property("progress_color", progress_color_, make_value_updater(&progress_color_));
  next_progress_color_ =
      look_->property("next_progress_color", next_progress_color_, make_value_updater(&next_progress_color_));
  // The spot takes the size of the back picture; the bar and glass are drawn over it, shifted by
  // progress_position_.
  if (back_) {
    const math::Dimensions2<int> size(back_->GetWidth(), back_->GetHeight());
    rectangle_->set_dimensions(size);
    set_dimensions(size);
  }
  progress_position_ = look_->property("progress_pos", progress_position_, make_value_updater(&progress_position_));
}

SkillUpControl::ProgressSpot::~ProgressSpot() = default;

void SkillUpControl::ProgressSpot::on_draw(Loom::Graphics* g) {
  const Rectangle& r = rectangle();
  if (back_) g->DrawImage(back_, r.left, r.top);
  const int bar_x = r.left + progress_position_.x;
  const int bar_y = r.top + progress_position_.y;
  draw_progress_bar(g, bar_.get(), bar_x, bar_y, progress_, next_progress_, progress_color_, next_progress_color_);
  if (glass_) g->DrawImage(glass_, bar_x, bar_y);
}

// --- the notice --------------------------------------------------------------------------------

SkillUpControl::SkillUpControl(CharacterSkills& skills, const std::string& key, float value) {
  // Must be read before improve() changes it. Building the control is what raises the skill, so a
  // second control for the same event would raise it again.
  progress_before_ = skills.progress(key);
  skills.improve(key, value);
  progress_after_ = skills.progress(key);

  quern::loom::Skin& skin = quern::loom::skin();
  // The set "root/font/default" may name another font; without a name the id itself is the font's.
  quern::loom::LoomPropertyHolder font("root/font/default", quern::loom::kLangPropertyManagerId);
  text_.set_font(skin.font(font.property_text("font", "root/font/default", nullptr)));
  text_.set_color(Loom::Color(60, 60, 60));
  text_.set_align(1);
  text_.set_text(skill_up_detail::notice_text(key));

  paper_ = skill_up_detail::common_image("data/game/level_up/special_skills/paper_sheet");
  if (paper_) set_dimensions({paper_->GetWidth(), paper_->GetHeight()});
  placement_ = std::make_unique<quern::loom::PropertyControlHolder>(this, skill_up_detail::kPath,
                                                                    quern::loom::kLangPropertyManagerId);
  text_placement_ = std::make_unique<quern::loom::PropertySpotHolder>(
      &text_, this, std::string(skill_up_detail::kPath) + "/text", false, quern::loom::kLangPropertyManagerId);

  progress_spot_ = std::make_shared<ProgressSpot>(this, look_key(key));
  // The bar shows the old progress as its value and the new one as the preview, so the gain
  // appears in the second colour.
  progress_spot_->set_progress(progress_before_);
  progress_spot_->set_next_progress(progress_after_);
}

SkillUpControl::~SkillUpControl() = default;

std::string SkillUpControl::look_key(const std::string& key) {
  // Drops the prefix's closing underscore: "attack_specific_ant" and "attack_specific_bee" both
  // give "attack_specific", so they share one set of colours. Other keys are used whole.
  for (const char* prefix : {skill_up_detail::kNewProductSpecific, skill_up_detail::kAttackSpecific}) {
    const std::string prefix_text(prefix);
    if (skill_up_detail::begins_with(key, prefix_text)) return prefix_text.substr(0, prefix_text.size() - 1);
  }
  return key;
}

// From 0, steps of 0.4 give 0.4, 0.8, then 1 instead of 1.2. Once at 1 it returns early and asks
// for no more redraws.
void SkillUpControl::advance(float step) {
  if (appearance_ >= 1.0f) return;
  appearance_ += step;
  if (appearance_ > 1.0f) appearance_ = 1.0f;
  mark_dirty();
}

// Flattens paper, text and bar into one picture so the fade applies to them as a whole; faded one
// by one, the layers would show through each other. on_draw() calls it only while picture_ is
// empty, so a later change to a part does not show in a picture already made.
void SkillUpControl::render_() {
  const math::Dimensions2<int> size = dimensions();
  picture_ = std::make_shared<Loom::MemoryImage>();
  picture_->Create(size.width, size.height);
  picture_->Clear();
  Loom::Graphics g(picture_.get());
  if (paper_) g.DrawImage(paper_, 0, 0);
  text_.draw(&g);
  progress_spot_->draw(&g);
}

void SkillUpControl::on_draw(Loom::Graphics* g) {
  if (!picture_) render_();
  if (appearance_ >= 1.0f) {
    g->DrawImage(picture_.get(), 0, 0);
    return;
  }
  Loom::Image* destination = g->GetDestImage();
  if (appearance_ <= 0.0f || !destination) return;
  // An appearance of 0.5 gives 127.5, rounded to 128.
  const int alpha = static_cast<int>(appearance_ * 255.0f + 0.5f);
  // Blit goes to the target image directly, so g's translation is added by hand.
  const int x = skill_up_detail::rounded(g->GetTranslateX());
  const int y = skill_up_detail::rounded(g->GetTranslateY());
  destination->Blit(picture_.get(), x, y, Loom::Rect(0, 0, picture_->GetWidth(), picture_->GetHeight()),
                    Loom::Color(255, 255, 255, alpha), 0);
}

}  // namespace quern::fern_hollow
