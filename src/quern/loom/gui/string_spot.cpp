/*
 * Draws a single line of text from an image that is made on the first draw after a change and
 * reused from then on. The setters for text, font and colour drop the image when their value
 * differs; text and font also work out the new size at once, so text_size() is right before
 * anything has been drawn. Rotation and centring only place the finished image and leave it alone.
 */
#include "src/quern/loom/gui/string_spot.h"

#include <algorithm>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "q/math/dimensions2.h"

namespace quern::loom {

namespace {

// The line is drawn this far from the cache's left edge, with as much room on the right.
constexpr int kCacheMargin = 10;

}  // namespace

struct StringSpot::Impl {
  std::wstring text;
  std::shared_ptr<Loom::Font> font;
  Loom::Color color{0, 0, 0, 255};
  bool centered = false;
  float rotation = 0;
  std::unique_ptr<Loom::MemoryImage> cache;
  int cache_width = 0;
  int cache_height = 0;

  // Both margins count: a text 80 wide gives a cache 80 + 2 * 10 = 100 wide.
  void resize_cache() {
    cache_width = 0;
    cache_height = 0;
    if (font && !text.empty()) {
      cache_width = font->StringWidth(text) + 2 * kCacheMargin;
      cache_height = font->GetHeight();
    }
  }

  // Needs a font and a text; on_draw checks both before calling.
  void render_cache() {
    cache = std::make_unique<Loom::MemoryImage>();
    cache->Create(cache_width, cache_height);
    Loom::Graphics g(cache.get());
    font->DrawString(&g, kCacheMargin, font->GetAscent(), text, color,
                     Loom::Rect(0, 0, font->StringWidth(text), font->GetHeight()));
  }
};

StringSpot::StringSpot() : impl_(std::make_unique<Impl>()) {}

StringSpot::~StringSpot() = default;

void StringSpot::set_text(const std::wstring& text) {
  if (text == impl_->text) return;
  impl_->text = text;
  impl_->resize_cache();
  impl_->cache.reset();
}

void StringSpot::set_font(std::shared_ptr<Loom::Font> font) {
  if (font == impl_->font) return;
  impl_->font = std::move(font);
  impl_->resize_cache();
  impl_->cache.reset();
}

void StringSpot::set_color(const Loom::Color& color) {
  if (color == impl_->color) return;
  impl_->cache.reset();
  impl_->color = color;
}

void StringSpot::set_centered() { impl_->centered = true; }
bool StringSpot::is_centered() const { return impl_->centered; }
const std::wstring& StringSpot::text() const { return impl_->text; }
std::shared_ptr<Loom::Font> StringSpot::font() const { return impl_->font; }
const Loom::Color& StringSpot::color() const { return impl_->color; }
void StringSpot::set_rotation(float rotation) { impl_->rotation = rotation; }
math::Dimensions2<int> StringSpot::text_size() const { return {impl_->cache_width, impl_->cache_height}; }

void StringSpot::on_draw(Loom::Graphics* g) {
  Impl& d = *impl_;
  if (d.text.empty() || !d.font) return;
  if (!d.cache) d.render_cache();
  // A narrower spot cuts the image on the right. With an image 100 wide and a spot 60 wide at left
  // 200, 60 columns show, and centring moves x to 200 - 30 = 170.
  const int visible = std::min(dimensions().width, d.cache->GetWidth());
  int x = rectangle().left;
  if (d.centered) x -= visible / 2;
  const int y = rectangle().top;
  if (d.rotation != 0) {
    // The rotated draw turns about the image's centre and is given no source rectangle; only the
    // unrotated one crops to the visible width.
    g->DrawImageRotated(d.cache.get(), x, y, d.rotation, d.cache->GetWidth() / 2, d.cache->GetHeight() / 2, nullptr);
  } else {
    g->DrawImage(d.cache.get(), x, y, Loom::Rect(0, 0, visible, d.cache->GetHeight()));
  }
}

}  // namespace quern::loom
