/*
 * Renders a button's label ahead of time into one image per state, so that drawing only has to
 * choose an image. Each setter stores its value and calls render_(), which rebuilds all four
 * images from the normal font's measurements, resizes the control and points the current image at
 * the normal one. The state hooks then move that pointer among the finished images, while on_draw
 * prefers the disabled image as long as the button is disabled. Nothing is rendered or drawn until
 * there is a normal font.
 */
#include "src/quern/loom/gui/string_push_button.h"

#include <utility>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/transform.h"
#include "src/quern/loom/gui/image_drawing.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

namespace {

// The framework's drawing mode for the shrunk selected rendering.
constexpr int kSelectedDrawMode = 3;

std::unique_ptr<Loom::MemoryImage> blank(int width, int height) {
  auto image = std::make_unique<Loom::MemoryImage>();
  image->Create(width, height);
  return image;
}

// The label at x 0 on the baseline y.
std::unique_ptr<Loom::MemoryImage> rendered(Loom::Font& font, const std::wstring& label, int width, int height,
                                            int baseline, const Loom::Color& color) {
  std::unique_ptr<Loom::MemoryImage> image = blank(width, height);
  Loom::Graphics g(image.get());
  font.DrawString(&g, 0, baseline, label, color, Loom::Rect());
  return image;
}

}  // namespace

// The four images are owned here, while current only points at one of them. It is null before the
// first rendering and has to be set again whenever the images are replaced, or it would point at a
// freed one.
struct StringPushButton::Impl {
  std::unique_ptr<Loom::MemoryImage> normal;
  std::unique_ptr<Loom::MemoryImage> active;
  std::unique_ptr<Loom::MemoryImage> selected;
  std::unique_ptr<Loom::MemoryImage> disabled;
  Loom::MemoryImage* current = nullptr;
  std::shared_ptr<Loom::Font> font;
  // Any of the three state fonts may be null: the active and disabled images then use the normal
  // font, and the pressed image is made from the active one.
  std::shared_ptr<Loom::Font> active_font;
  std::shared_ptr<Loom::Font> selected_font;
  std::shared_ptr<Loom::Font> disabled_font;
  Loom::Color normal_color{0, 0, 0, 255};
  Loom::Color active_color{0, 0, 0, 255};
  // Takes effect only together with selected_font; without that font the pressed image shows the
  // active colour.
  Loom::Color selected_color{255, 255, 255, 255};
  Loom::Color disabled_color{0, 0, 0, 255};
  float on_select_scale = 0.95f;
  std::wstring label;
};

StringPushButton::StringPushButton(Control* parent)
    : BasicButton(parent, std::string(), kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {
  use_hit_test_cursor();
}

StringPushButton::StringPushButton(Control* parent, const std::string& skin_path)
    : BasicButton(parent, skin_path, kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {
  use_hit_test_cursor();
  Skin& s = skin();
  // The fields are filled directly and rendered once at the end, whereas set_up_style_ goes
  // through the setters and renders at each of them.
  Impl& d = *impl_;
  d.font = s.font(skin_path + "/font");
  d.active_font = s.find_font(skin_path + "/active_font");
  d.disabled_font = s.find_font(skin_path + "/disabled_font");
  d.normal_color = s.color(skin_path + "/normal");
  d.active_color = s.color(skin_path + "/active");
  d.disabled_color = s.color(skin_path + "/disabled");
  if (s.value_exist_at(skin_path, "on_select_scale")) d.on_select_scale = s.float_value(skin_path, "on_select_scale");
  d.label = s.text(skin_path);
  render_();
}

StringPushButton::StringPushButton(Control* parent, const std::string& name, const std::string& style_path)
    : BasicButton(parent, name, kLangPropertyManagerId), impl_(std::make_unique<Impl>()) {
  use_hit_test_cursor();
  set_up_style_(style_path);
}

StringPushButton::StringPushButton(Control* parent, const std::string& name, const std::string& style_path,
                                   const std::string& label_path)
    : StringPushButton(parent, name, style_path) {
  // The delegated constructor has already labelled the button from its own name; this replaces
  // that label and renders again.
  set_text(skin().text(label_path + "/@label"));
}

// Defined here, where Impl is complete, because the unique_ptr must be able to destroy it.
StringPushButton::~StringPushButton() = default;

void StringPushButton::set_up_style_(const std::string& style_path) {
  Skin& s = skin();
  const std::string& name = Control::name();
  set_position(s.position(name));
  // With the font in place, each setter below renders the images again; the set_text at the end is
  // the one that renders them with the whole style and the label.
  set_font(s.font(style_path + "/font"));
  set_active_font(s.find_font(style_path + "/active_font"));
  set_disabled_font(s.find_font(style_path + "/disabled_font"));
  set_normal_color(s.color(style_path + "/normal"));
  set_active_color(s.color(style_path + "/active"));
  set_disabled_color(s.color(style_path + "/disabled"));
  if (s.value_exist_at(style_path, "on_select_scale")) set_on_select_scale(s.float_value(style_path, "on_select_scale"));
  set_text(s.text(name + "/@label"));
}

void StringPushButton::set_font(std::shared_ptr<Loom::Font> font) {
  impl_->font = std::move(font);
  render_();
}

void StringPushButton::set_active_font(std::shared_ptr<Loom::Font> font) {
  impl_->active_font = std::move(font);
  render_();
}

void StringPushButton::set_selected_font(std::shared_ptr<Loom::Font> font) {
  impl_->selected_font = std::move(font);
  render_();
}

void StringPushButton::set_disabled_font(std::shared_ptr<Loom::Font> font) {
  impl_->disabled_font = std::move(font);
  render_();
}

void StringPushButton::set_normal_color(const Loom::Color& color) {
  impl_->normal_color = color;
  render_();
}

void StringPushButton::set_active_color(const Loom::Color& color) {
  impl_->active_color = color;
  render_();
}

void StringPushButton::set_selected_color(const Loom::Color& color) {
  impl_->selected_color = color;
  render_();
}

void StringPushButton::set_disabled_color(const Loom::Color& color) {
  impl_->disabled_color = color;
  render_();
}

void StringPushButton::set_on_select_scale(float scale) {
  impl_->on_select_scale = scale;
  render_();
}

void StringPushButton::set_text(const std::wstring& text) {
  impl_->label = text;
  render_();
}

const std::wstring& StringPushButton::text() const { return impl_->label; }
Loom::MemoryImage* StringPushButton::normal_image() const { return impl_->normal.get(); }
Loom::MemoryImage* StringPushButton::active_image() const { return impl_->active.get(); }
Loom::MemoryImage* StringPushButton::selected_image() const { return impl_->selected.get(); }
Loom::MemoryImage* StringPushButton::disabled_image() const { return impl_->disabled.get(); }
Loom::MemoryImage* StringPushButton::current_image() const { return impl_->current; }

// All four images anew; without a font the previous ones stay.
void StringPushButton::render_() {
  Impl& d = *impl_;
  // Values set before there is a font are only stored; the set_font that brings one renders with
  // all of them.
  if (!d.font) return;
  Loom::Font& font = *d.font;
  // All images share the normal font's width, height and baseline, so swapping them keeps the
  // control's size. A state font with wider glyphs loses what falls outside the image.
  const int width = font.StringWidth(d.label);
  const int height = font.GetHeight();
  const int baseline = font.GetAscent();
  d.normal = rendered(font, d.label, width, height, baseline, d.normal_color);
  d.active = rendered(d.active_font ? *d.active_font : font, d.label, width, height, baseline, d.active_color);
  d.disabled = rendered(d.disabled_font ? *d.disabled_font : font, d.label, width, height, baseline, d.disabled_color);

  // Pressed: the selected font's rendering, else the active one, shrunk about the centre.
  std::unique_ptr<Loom::MemoryImage> pressed;
  if (d.selected_font) {
    pressed = rendered(*d.selected_font, d.label, width, height, baseline, d.selected_color);
  } else {
    pressed = blank(width, height);
    Loom::Graphics g(pressed.get());
    // Copies the active image, which therefore has to be rendered before this point.
    draw_image(d.active.get(), &g, 0, 0);
  }
  d.selected = blank(width, height);
  {
    Loom::Graphics g(d.selected.get());
    g.SetDrawMode(kSelectedDrawMode);
    Loom::Transform shrink;
    shrink.Scale(d.on_select_scale, d.on_select_scale);
    // The label is placed by its centre: at a scale of 0.95 a 100 by 20 label is drawn 95 by 19
    // about (50, 10), while the image itself keeps the full size.
    g.DrawImageTransform(pressed.get(), shrink, float(width) * 0.5f, float(height) * 0.5f);
  }

  Control::set_dimensions({d.normal->GetWidth(), d.normal->GetHeight()});
  // The assignments above freed the previous images, so current must move to a new one before the
  // next draw.
  d.current = d.normal.get();
  mark_dirty();
}

void StringPushButton::on_draw(Loom::Graphics* g) {
  // Being disabled is tested here and not stored in current, so the image for the other states is
  // still at hand once the button is enabled again.
  Loom::MemoryImage* image = !is_enabled() && impl_->disabled ? impl_->disabled.get() : impl_->current;
  if (image) g->DrawImage(image, 0, 0);
}

void StringPushButton::on_selected() {
  BasicButton::on_selected();
  impl_->current = impl_->selected.get();
  mark_dirty();
}

void StringPushButton::on_deselected() {
  BasicButton::on_deselected();
  // A release while the button is still active goes back to the active image, not to the normal
  // one.
  impl_->current = is_active() ? impl_->active.get() : impl_->normal.get();
  mark_dirty();
}

void StringPushButton::on_activated() {
  BasicButton::on_activated();
  // The pressed look wins over the active one while the button is selected.
  impl_->current = is_selected() ? impl_->selected.get() : impl_->active.get();
  mark_dirty();
}

void StringPushButton::on_deactivated() {
  BasicButton::on_deactivated();
  impl_->current = impl_->normal.get();
  mark_dirty();
}

}  // namespace quern::loom
