/*
 * Draws a button with a text label over an optional back image, choosing the label's font and
 * colour by the button's state. Construction creates the Impl, picks a font loader, binds the
 * button's own properties and then those of its style; the bound setters fill the Impl, with fonts
 * going through the loader. Each draw lends the state's look, the back offset and the control's
 * size to the one shared label. An unrotated label at full scale is drawn directly, others through
 * a cached image that state changes and rectangle alignment changes discard.
 */
#include "src/quern/loom/gui/string_button.h"

#include <utility>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/transform.h"
#include "src/quern/loom/bind_property.h"
#include "src/quern/loom/gui/image_masks.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

namespace {

// These are the keys of the font and colour maps and are looked up with the result of state(), so
// the numbers must agree with it.
constexpr int kNormal = 0;
constexpr int kActive = 1;
constexpr int kSelected = 2;
constexpr int kDisabled = 3;

const Loom::Color kWhite(255, 255, 255, 255);

// The position of the word in the list, or -1 for any other text (exact, case-sensitive).
int word_index(const std::string& text, std::initializer_list<const char*> words) {
  // The lists are written in the order of the label's alignment numbers: "center" in left, center,
  // right gives 1, while "Center" gives -1.
  int index = 0;
  for (const char* word : words) {
    if (text == word) return index;
    ++index;
  }
  return -1;
}

}  // namespace

StringButtonFontLoader::~StringButtonFontLoader() = default;

// The result is stored as it comes, null included; font_of passes over a null entry.
void ResourceFontLoader::load_normal_font(const std::string& name) { button().set_normal_font(skin().find_font(name)); }
void ResourceFontLoader::load_active_font(const std::string& name) { button().set_active_font(skin().find_font(name)); }
void ResourceFontLoader::load_disabled_font(const std::string& name) {
  button().set_disabled_font(skin().find_font(name));
}

struct StringButton::Impl {
  explicit Impl(StringButton* owner) : owner(owner) {}

  // The font and colour of a state fall back to the normal state's.
  std::shared_ptr<Loom::Font> font_of(int state) const;
  Loom::Color color_of(int state) const;
  void draw_label_transformed(Loom::Graphics* g, int state);

  std::shared_ptr<Loom::Image> back_image;
  math::Point2<int> back_offset{0, 0};
  std::shared_ptr<Loom::MemoryImage> label_image;
  // Both maps may lack a state: font_of and color_of supply the fallback, so read through them and
  // not directly.
  std::map<int, std::shared_ptr<Loom::Font>> fonts;
  std::map<int, Loom::Color> colors;
  float on_select_scale = 0.95f;
  TextSpot label;
  std::shared_ptr<StringButtonFontLoader> font_loader;
  bool auto_resize = false;
  bool use_by_mask = false;
  // Keeps the style's property set reachable for the editor while the button lives.
  std::shared_ptr<LoomPropertyHolder> style_holder;
  // Not owned; the button owns this Impl, so the pointer holds for the Impl's whole life.
  StringButton* owner;
};

std::shared_ptr<Loom::Font> StringButton::Impl::font_of(int state) const {
  // Tries the state, then normal: a disabled button looks under 3, then 0. An entry holding a null
  // font counts as missing, and null comes back when neither has one.
  for (int s : {state, kNormal}) {
    auto it = fonts.find(s);
    if (it != fonts.end() && it->second) return it->second;
  }
  return nullptr;
}

Loom::Color StringButton::Impl::color_of(int state) const {
  // Unlike fonts, a colour counts as soon as its entry exists, whatever its value. White is the
  // last resort.
  for (int s : {state, kNormal}) {
    auto it = colors.find(s);
    if (it != colors.end()) return it->second;
  }
  return kWhite;
}

// The label rendered once into an image, then drawn scaled about its centre while pressed and
// rotated by the angle.
void StringButton::Impl::draw_label_transformed(Loom::Graphics* g, int state) {
  // The image is as large as the label at this moment, which on_draw has just set to the control's
  // size, and carries the font and colour put on the label there. Later calls reuse it until
  // something resets it.
  if (!label_image) {
    const math::Dimensions2<int> size = label.dimensions();
    label_image = std::make_shared<Loom::MemoryImage>();
    label_image->Create(size.width, size.height);
    Loom::Graphics into(label_image.get());
    // Moves the label's top-left corner to the image's origin: a label at (12, 7) is shifted by
    // (-12, -7). Without this the offset would push part of the text out of the image.
    into.Translate(-label.rectangle().left, -label.rectangle().top);
    label.draw(&into);
  }
  const float width = float(label_image->GetWidth());
  const float height = float(label_image->GetHeight());
  Loom::Transform transform;
  // The scale belongs to the pressed state alone; a rotated button that is not pressed keeps its
  // full size.
  if (state == kSelected) transform.Scale(on_select_scale, on_select_scale);
  const float angle = owner->angle_;
  if (angle != 0) {
    transform.Translate(width / 2, height / 2);
    transform.Rotate(angle);
    transform.Translate(-width / 2, -height / 2);
  }
  // The transform is placed by the image's centre: an offset of 10 and a width of 80 give x = 50.
  g->DrawImageTransform(label_image.get(), transform, float(back_offset.x) + width * 0.5f,
                        float(back_offset.y) + height * 0.5f);
}

StringButton::StringButton(Control* parent, const std::string& skin_path, const std::string& style,
                           std::shared_ptr<StringButtonFontLoader> font_loader)
    : BasicButton(parent, skin_path, kLangPropertyManagerId),
      RectanglePropertyHolder(skin_path, kLangPropertyManagerId),
      impl_(std::make_unique<Impl>(this)) {
  // Called from the body because the setters it binds write through impl_.
  set_up_style_(style, std::move(font_loader));
}

StringButton::StringButton(Control* parent, const std::string& skin_path, const std::string& label_key)
    : BasicButton(parent, skin_path, kLangPropertyManagerId),
      RectanglePropertyHolder(skin_path, kLangPropertyManagerId),
      impl_(std::make_unique<Impl>(this)),
      label_key_(label_key) {
  set_up_style_(skin().value(skin_path, "button_style", std::string()), nullptr);
  // Comes after the style set-up, so the text of the key replaces one taken there from the
  // "/@label" node.
  if (!label_key_.empty()) update_label_();
}

StringButton::~StringButton() {
  // The editor's caret character stands in the skin text: take it out again.
  if (caret_shown_) {
    std::wstring text = skin().text(label_key_);
    // The skin text may be shorter than when the caret was put in, so the position is checked
    // before erasing. With position 2, "Pl_ay" becomes "Play" again. The result goes back under
    // the key because other readers of the skin share it.
    if (caret_position_ >= 0 && caret_position_ < int(text.size())) text.erase(size_t(caret_position_), 1);
    skin().set_value(label_key_, text);
    update_label_();
  }
}

void StringButton::set_up_style_(const std::string& style, std::shared_ptr<StringButtonFontLoader> font_loader) {
  // Must be in place before the style properties are bound, since their font setters call it. The
  // default loader refers back to this button, which holds it.
  impl_->font_loader = font_loader ? std::move(font_loader) : std::make_shared<ResourceFontLoader>(*this);
  if (ValueSelecterRegistry* registry = value_selecter_registry()) {
    // The words offered are the same ones the alignment setters look up; keep the lists in step,
    // since a word unknown to word_index changes no alignment.
    auto& choices = (*registry)[RectanglePropertyHolder::name()];
    choices["align"] = properties::make_strings_container_selecter("left;center;right", false, false, false);
    choices["rect_alignment_hor"] = properties::make_strings_container_selecter("left;center;right", false, false, false);
    choices["rect_alignment_ver"] = properties::make_strings_container_selecter("top;center;bottom", false, false, false);
  }
  register_own_properties_();

  std::string style_name = style;
  // A style passed by the caller wins; the button's own "button_style" property is asked only when
  // that is empty and a property set exists.
  if (style_name.empty() && properties()) style_name = property_text("button_style", std::string(), nullptr);
  // A button no property manager keeps has no style holder: the style's defaults apply.
  impl_->style_holder = properties() ? style_holder("button_style", style_name) : nullptr;
  register_style_properties_(impl_->style_holder.get());

  const std::string label_path = Control::name() + "/@label";
  // Without the node the label keeps its text instead of being emptied.
  if (skin().exist(label_path)) impl_->label.set_text(skin().text(label_path));
}

void StringButton::register_own_properties_() {
  Impl& d = *impl_;
  bind_property<math::Point2<int>>(this, "back_offset", d.back_offset,
                                   [this](math::Point2<int> offset) { impl_->back_offset = offset; });
  bind_property<math::Dimensions2<int>>(this, "dimensions", {50, 50},
                                        [this](math::Dimensions2<int> size) { set_dimensions(size); });
  bind_property<bool>(this, "use_by_mask", false, [this](bool on) { impl_->use_by_mask = on; });
  bind_property<std::string>(this, "align", "left", [this](std::string text) { set_align_(text); });
  bind_property<std::string>(this, "rect_alignment_hor", "left",
                             [this](std::string text) { set_rect_alignment_hor_(text); });
  bind_property<std::string>(this, "rect_alignment_ver", "top",
                             [this](std::string text) { set_rect_alignment_ver_(text); });
  // The default is worked out from align_value_ as it stands here, so "align" has to be bound
  // earlier: "center" gives false, other text gives true.
  bind_property<bool>(this, "auto_resize_by_content", align_value_ != "center",
                      [this](bool on) { set_auto_resize(on); });
  bind_property<std::string>(this, "back_image", "", [this](std::string path) { set_back_image_path_(path); });
  bind_property<float>(this, "angle", 0.0f, [this](float angle) { set_angle(angle); });
}

void StringButton::register_style_properties_(LoomPropertyHolder* style) {
  bind_property<std::string>(style, "sound_path", "data/sounds/buttons/simple_button_%state%",
                             [this](std::string path) { set_sound_path(path); });
  bind_property<std::string>(style, "normal_font", "",
                             [this](std::string name) { impl_->font_loader->load_normal_font(name); });
  bind_property<std::string>(style, "active_font", "",
                             [this](std::string name) { impl_->font_loader->load_active_font(name); });
  bind_property<std::string>(style, "disabled_font", "",
                             [this](std::string name) { impl_->font_loader->load_disabled_font(name); });
  bind_property<Loom::Color>(style, "normal_color", kWhite, [this](Loom::Color c) { impl_->colors[kNormal] = c; });
  // The style has one colour for active and pressed, so both entries are written; with the pressed
  // one left out, color_of would fall back to normal on a press.
  bind_property<Loom::Color>(style, "active_color", kWhite, [this](Loom::Color c) {
    impl_->colors[kActive] = c;
    impl_->colors[kSelected] = c;
  });
  bind_property<Loom::Color>(style, "disabled_color", kWhite, [this](Loom::Color c) { impl_->colors[kDisabled] = c; });
  bind_property<float>(style, "on_select_scale", 0.95f, [this](float scale) { set_on_select_scale(scale); });
}

void StringButton::set_align_(const std::string& text) {
  const int align = word_index(text, {"left", "center", "right"});
  // An unknown word leaves the label's alignment as it was.
  if (align >= 0) impl_->label.set_align(align);
  // Kept word for word even when unknown, so align_value returns what was given.
  align_value_ = text;
}

void StringButton::set_rect_alignment_hor_(const std::string& text) {
  const int alignment = word_index(text, {"left", "center", "right"});
  if (alignment >= 0) impl_->label.set_rect_alignment_hor(alignment);
  // The cached image shows the text at its old place inside the rectangle, so it has to be
  // rendered again.
  impl_->label_image.reset();
}

void StringButton::set_rect_alignment_ver_(const std::string& text) {
  const int alignment = word_index(text, {"top", "center", "bottom"});
  if (alignment >= 0) impl_->label.set_rect_alignment_ver(alignment);
  impl_->label_image.reset();
}

void StringButton::set_back_image_path_(const std::string& path) {
  // An empty path removes the back image, and hit testing then goes back to the control's own
  // rule.
  impl_->back_image = path.empty() ? nullptr : skin().load_image(path);
}

void StringButton::update_label_() {
  // With an empty key the label keeps its text, such as one given by set_text.
  if (!label_key_.empty()) impl_->label.set_text(skin().text(label_key_));
}

void StringButton::set_text(const std::wstring& text) { impl_->label.set_text(text); }
const std::wstring& StringButton::text() const { return impl_->label.text(); }

void StringButton::set_label_key(const std::string& key) {
  label_key_ = key;
  update_label_();
}

const std::string& StringButton::label_key() const { return label_key_; }
void StringButton::set_back_image(std::shared_ptr<Loom::Image> image) { impl_->back_image = std::move(image); }
math::Point2<int> StringButton::back_offset() const { return impl_->back_offset; }
void StringButton::set_normal_font(std::shared_ptr<Loom::Font> font) { impl_->fonts[kNormal] = std::move(font); }
std::shared_ptr<Loom::Font> StringButton::normal_font() const { return impl_->font_of(kNormal); }

void StringButton::set_active_font(std::shared_ptr<Loom::Font> font) {
  // Copied first and moved last: the other way round the active entry would receive an empty
  // pointer.
  impl_->fonts[kActive] = font;
  impl_->fonts[kSelected] = std::move(font);
}

void StringButton::set_disabled_font(std::shared_ptr<Loom::Font> font) { impl_->fonts[kDisabled] = std::move(font); }
void StringButton::set_on_select_scale(float scale) { impl_->on_select_scale = scale; }
// The cached label image is stored unrotated and the angle is applied at each draw, so a new angle
// needs no new image.
void StringButton::set_angle(float angle) { angle_ = angle; }
void StringButton::set_auto_resize(bool on) { impl_->auto_resize = on; }
bool StringButton::auto_resize() const { return impl_->auto_resize; }
bool StringButton::use_by_mask() const { return impl_->use_by_mask; }
const std::string& StringButton::align_value() const { return align_value_; }

void StringButton::set_dimensions(math::Dimensions2<int> dimensions) {
  Control::set_dimensions(dimensions);
  impl_->label.set_dimensions(dimensions);
}

bool StringButton::hit_test(const math::Point2<int>& p) {
  if (!impl_->back_image) return Control::hit_test(p);
  const math::Point2<int> a = absolute_position();
  const math::Dimensions2<int> size = Control::dimensions();
  // Left and top count as inside, right and bottom do not: a button at x = 100 with width 50 is
  // hit from 100 to 149.
  if (p.x < a.x || p.y < a.y || p.x >= a.x + size.width || p.y >= a.y + size.height) return false;
  // The mask matters only with a back image; without the option the whole rectangle is hit,
  // transparent parts included.
  if (!impl_->use_by_mask) return true;
  // Read at the image's own size: a back image smaller than the button has nothing to hit
  // beyond its edges.
  return opaque_at(*impl_->back_image, {p.x - a.x, p.y - a.y});
}

math::Point2<int> StringButton::window_position() const { return absolute_position(); }

bool StringButton::is_shown_in_editor() const { return is_visible() && is_on_top_screen(); }

void StringButton::on_draw(Loom::Graphics* g) {
  Impl& d = *impl_;
  if (d.back_image) g->DrawImage(d.back_image.get(), 0, 0);
  const int s = state();
  std::shared_ptr<Loom::Font> font = d.font_of(s);
  // With no font for the state or for normal, only the back image is drawn and the label is not
  // touched.
  if (!font) return;
  d.label.set_font(font);
  d.label.set_color(d.color_of(s));

  // The label's place and size are saved because the next lines change them for this draw only. If
  // they were not put back, the offset would add up: with an offset of 4, left would go 0, 4, 8
  // from draw to draw.
  const math::Point2<int> position(d.label.rectangle().left, d.label.rectangle().top);
  const math::Dimensions2<int> size = d.label.dimensions();
  d.label.set_position({position.x + d.back_offset.x, position.y + d.back_offset.y});
  d.label.set_dimensions(Control::dimensions());
  // A pressed button with scale 1 and angle 0 would look the same either way, so it skips the
  // image.
  if ((s == kSelected && d.on_select_scale != 1) || angle_ != 0) d.draw_label_transformed(g, s);
  else d.label.draw(g);
  // New code between the save and this point must not return early, or the label keeps its shifted
  // place.
  d.label.set_dimensions(size);
  d.label.set_position(position);
}

// The cached image has the font and colour of the state it was rendered in, so this hook and the
// three below drop it and the next transformed draw renders it afresh.
void StringButton::on_selected() { impl_->label_image.reset(); }
void StringButton::on_deselected() { impl_->label_image.reset(); }
void StringButton::on_activated() { impl_->label_image.reset(); }
void StringButton::on_deactivated() { impl_->label_image.reset(); }

}  // namespace quern::loom
