/*
 * Implements a text label and a picture as thin controls over a spot that does the drawing. Looks
 * are loaded from a path during construction, and size changes of the control are passed on to the
 * spot by a hook: the text hook runs with the requested size, the image hook reads the control's
 * own. The text also drives a typewriter, whose character count must stay in step with the spot's
 * text.
 */
#include "src/quern/loom/gui/statics.h"

#include <exception>

#include "framework/media/font.h"
#include "framework/media/image.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/image_spot.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/text_reveal.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

namespace {

// A function-local static is initialised at first use, so the mode can be read or set even while
// other statics are being constructed. A change affects later loads only; texts already loaded
// stay as they are.
bool& property_mode() {
  static bool on = false;
  return on;
}

}  // namespace

void set_static_text_property_mode(bool on) { property_mode() = on; }
bool static_text_property_mode() { return property_mode(); }

struct BasicStatic::Impl {
  BasicStatic* owner;
};

BasicStatic::BasicStatic() : impl_(new Impl{this}) {}
BasicStatic::BasicStatic(const std::string& name, const std::string& group)
    : Control(name, group), impl_(new Impl{this}) {}
BasicStatic::BasicStatic(Control* parent, const std::string& name, const std::string& group)
    : Control(parent, name, group), impl_(new Impl{this}) {}
BasicStatic::~BasicStatic() = default;

// ---- StaticText

struct StaticText::Impl {
  explicit Impl(StaticText* owner) : owner(owner) {}

  void load(const std::string& path);
  void load_properties(const std::string& path);
  void load_skin(const std::string& path);

  // Declared before holder so that it is destroyed after it: load_properties hands the address of
  // this spot to the updaters it registers there.
  TextSpot spot;
  TextReveal typewriter;
  std::unique_ptr<PropertyControlHolder> holder;
  StaticText* owner;
};

void StaticText::Impl::load(const std::string& path) {
  // The mode is read at each load, and just one of the two sources is used; there is no fallback
  // from one to the other.
  if (static_text_property_mode()) load_properties(path);
  else load_skin(path);
}

// The text itself stays with the callers.
void StaticText::Impl::load_properties(const std::string& path) {
  // The holder is kept in the Impl so that the property set lives as long as the text.
  holder = std::make_unique<PropertyControlHolder>(owner, path, false);
  holder->property_text("font", "", properties::make_property_value_updater(&spot, &TextSpot::set_font));
  holder->property("color", Loom::Color(0, 0, 0, 255), properties::make_property_value_updater(&spot, &TextSpot::set_color));
  spot.set_dimensions(holder->dimensions());
  owner->set_dimensions(holder->dimensions());
}

void StaticText::Impl::load_skin(const std::string& path) {
  Skin& s = skin();
  const math::Dimensions2<int> size = s.dimensions(path);
  spot.set_dimensions(size);
  owner->set_dimensions(size);
  spot.set_text(s.text(path));
  // A font id no loaded resource has leaves the font as it was.
  try {
    // Two lookups in order: the font named by the skin node, then a font found under the node's
    // own path. If both give null, the spot keeps its font.
    std::shared_ptr<Loom::Font> font = s.font_at(path + "/font");
    if (!font) font = s.find_font(path + "/font");
    if (font) spot.set_font(font);
  } catch (const std::exception&) {
  }
  // Stands outside the try block, so a failed font lookup does not cost the text its colour.
  spot.set_color(s.color(path));
}

StaticText::StaticText() : impl_(std::make_unique<Impl>(this)) {}

StaticText::StaticText(Control* parent)
    : BasicStatic(parent, std::string(), kLangPropertyManagerId), impl_(std::make_unique<Impl>(this)) {}

StaticText::StaticText(const std::string& path)
    : BasicStatic(path, kLangPropertyManagerId), impl_(std::make_unique<Impl>(this)) {
  // Loading waits for the constructor body because it resizes the owner, and the size hook reaches
  // the spot through impl_.
  if (!path.empty()) impl_->load(path);
}

StaticText::StaticText(Control* parent, const std::string& path)
    : BasicStatic(parent, path, kLangPropertyManagerId), impl_(std::make_unique<Impl>(this)) {
  if (!path.empty()) impl_->load(path);
}

StaticText::~StaticText() = default;

void StaticText::set_text(const std::wstring& text) {
  impl_->spot.set_text(text);
  // The count of shown characters belongs to the old text, so a running typewriter starts over
  // with the new one.
  if (impl_->typewriter.on()) impl_->typewriter.restart(impl_->spot);
}

const std::wstring& StaticText::text() const { return impl_->spot.text(); }
void StaticText::set_font(std::shared_ptr<Loom::Font> font) { impl_->spot.set_font(std::move(font)); }
void StaticText::set_color(const Loom::Color& color) { impl_->spot.set_color(color); }

void StaticText::fit_to_text() {
  // The spot first takes the control's size as the room for the layout, then shrinks or grows to
  // its text, and the control copies the result. Another order would measure against a stale size.
  impl_->spot.set_dimensions(dimensions());
  impl_->spot.fit_to_text();
  set_dimensions(impl_->spot.dimensions());
}

void StaticText::set_typewriter(int chars_per_step, float seconds_per_step) {
  impl_->typewriter.chars_per_step = chars_per_step;
  impl_->typewriter.seconds_per_step = seconds_per_step;
  // With a step time that does not run the typewriter, neither the count nor the spot's limit is
  // touched here.
  if (impl_->typewriter.on()) impl_->typewriter.restart(impl_->spot);
}

void StaticText::restart_typewriter() { impl_->typewriter.restart(impl_->spot); }

void StaticText::update_typewriter(float seconds) {
  if (impl_->typewriter.on()) impl_->typewriter.advance(impl_->spot, seconds);
}

bool StaticText::typewriter_finished() const { return impl_->typewriter.finished(impl_->spot); }

void StaticText::show_all_text() {
  // The count and the spot's limit are set together: shown_characters reads the first, drawing
  // goes by the second.
  impl_->typewriter.shown = int(impl_->spot.text().size());
  impl_->spot.set_shown_chars(impl_->typewriter.shown);
}

int StaticText::shown_characters() const { return impl_->typewriter.shown; }

TextSpot& StaticText::text_spot() { return impl_->spot; }

void StaticText::on_draw(Loom::Graphics* g) { impl_->spot.draw(g); }

// Takes the request unaltered; code that adjusts the request after this point must resize the spot
// too.
void StaticText::on_dimensions_changing(math::Dimensions2<int>& requested) { impl_->spot.set_dimensions(requested); }

// ---- StaticImage

struct StaticImage::Impl {
  explicit Impl(StaticImage* owner, std::string path = std::string()) : owner(owner), path(std::move(path)) {}
  StaticImage* owner;
  std::string path;
  ImageSpot spot;
};

StaticImage::StaticImage() : impl_(new Impl{this}) { reload(); }

StaticImage::StaticImage(Control* parent)
    : BasicStatic(parent, std::string(), kLangPropertyManagerId), impl_(new Impl{this}) {
  reload();
}

StaticImage::StaticImage(const std::string& path, const std::string& group)
    : BasicStatic(path, group), impl_(new Impl{this, path}) {
  reload();
}

StaticImage::StaticImage(Control* parent, const std::string& path, const std::string& group)
    : BasicStatic(parent, path, group), impl_(new Impl{this, path}) {
  reload();
}

StaticImage::~StaticImage() = default;

void StaticImage::set_image(std::shared_ptr<Loom::Image> image) {
  // The path is left alone, so a later reload brings the path's image back, while set_path with
  // that same path returns early and does not.
  impl_->spot.set_image(image);
  if (image) set_dimensions({image->GetWidth(), image->GetHeight()});
}

void StaticImage::set_path(const std::string& path) {
  if (path == impl_->path) return;
  impl_->path = path;
  reload();
}

void StaticImage::reload() {
  const std::string& path = impl_->path;
  // The constructors without a path also call reload and end here with an empty picture.
  if (path.empty()) return;
  std::shared_ptr<Loom::Image> image = skin().image_at(path);
  if (!image) image = skin().find_image(path);
  // Stored even when both lookups gave null, so a path without an image removes the previous
  // picture.
  impl_->spot.set_image(image);
  // Needed during construction: a virtual call made by a base constructor does not reach this
  // class's hook, so the spot would miss a size set there.
  impl_->spot.set_dimensions(dimensions());
}

const std::string& StaticImage::path() const { return impl_->path; }
void StaticImage::set_scale(float scale) { impl_->spot.set_scale(scale); }
float StaticImage::scale() const { return impl_->spot.scale(); }
void StaticImage::set_mirrored(bool mirrored) { impl_->spot.set_mirrored(mirrored); }
bool StaticImage::is_mirrored() const { return impl_->spot.is_mirrored(); }
math::Dimensions2<int> StaticImage::image_dimensions() const { return impl_->spot.image_dimensions(); }

void StaticImage::on_draw(Loom::Graphics* g) {
  // The base draws first so that the picture lies on top.
  BasicStatic::on_draw(g);
  impl_->spot.draw(g);
}

void StaticImage::on_dimensions_changed() {
  BasicStatic::on_dimensions_changed();
  impl_->spot.set_dimensions(dimensions());
}

}  // namespace quern::loom
