// The logo fader screen's logos: pictures, animations and Flash movies.
#include "src/quern/loom/gui/logo_fader_objects.h"

#include <algorithm>
#include <cstdint>

#include "animation/animation_playback.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/shell/flash_widget.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget.h"

namespace quern::loom {

namespace {

constexpr int kLogoFaderAllWidgetFlags = 63;

struct AppSize {
  int width = 0;
  int height = 0;
};

// Without an application the size is 0 by 0, so callers need no check of their own.
AppSize app_size() {
  if (!Loom::CurrentApp) return {};
  return {Loom::CurrentApp->mWidth, Loom::CurrentApp->mHeight};
}

// Opaque colour at alpha × 255 + 0.5, taken down.
Loom::Color white_at(float alpha) { return Loom::Color(255, 255, 255, static_cast<int>(alpha * 255.0f + 0.5f)); }

}  // namespace

// Fills the pixels directly with one packed value: alpha in the top byte, then red, green and
// blue, so opaque black is 0xFF000000.
std::unique_ptr<Loom::MemoryImage> application_sized_image(const Loom::Color& colour) {
  const AppSize size = app_size();
  auto image = std::make_unique<Loom::MemoryImage>(Loom::CurrentApp);
  image->Create(size.width, size.height);
  // Set, not blended: the pixels are exactly the colour.
  const uint32_t packed = static_cast<uint32_t>(colour.mAlpha) << 24 | static_cast<uint32_t>(colour.mRed) << 16 |
                          static_cast<uint32_t>(colour.mGreen) << 8 | static_cast<uint32_t>(colour.mBlue);
  uint32_t* bits = image->GetBits();
  // The width is widened before the multiplication, so the pixel count is not worked out in int.
  // Without bits nothing is filled.
  if (bits) std::fill(bits, bits + static_cast<std::size_t>(size.width) * size.height, packed);
  // The pixels were written through a bare pointer, so the image has to be told that they changed.
  image->MarkBitsChanged();
  return image;
}

// --- ImageLogoFaderObject -----------------------------------------------------------------------

ImageLogoFaderObject::ImageLogoFaderObject(const std::shared_ptr<Loom::Image>& image) : image_(image) {}

// Draws straight into the destination image, so the translation and clip of g are worked in by
// hand. In a 1024 by 768 window a desired size of 800 by 600 starts at (112, 84).
void ImageLogoFaderObject::draw(Loom::Graphics* g, float alpha) {
  if (!image_ || !g || !Loom::CurrentApp) return;
  const AppSize size = app_size();
  const int width = Loom::CurrentApp->GetDesiredWidth();
  const int height = Loom::CurrentApp->GetDesiredHeight();
  const int x = static_cast<int>(g->GetTranslateX());
  const int y = static_cast<int>(g->GetTranslateY());
  Loom::Image* dest = g->GetDestImage();
  dest->SetGraphics(g);
  // A desired size other than the window's keeps the picture in the window's middle.
  const Loom::Rect target(x + (size.width - width) / 2, y + (size.height - height) / 2, width, height);
  // A desired size larger than the window gives a negative start, such as (1024 - 1280) / 2 =
  // -128, and this clip cuts off what hangs over.
  const Loom::Rect clip = Loom::Rect(x, y, size.width, size.height).Intersection(g->GetClipRect());
  dest->BlitStretched(image_.get(), target, Loom::Rect(0, 0, image_->GetWidth(), image_->GetHeight()), clip,
                      white_at(alpha), 0, false);
}

// --- A3DLogoFaderObject -------------------------------------------------------------------------

A3DLogoFaderObject::A3DLogoFaderObject(const std::shared_ptr<a3d::Animation>& animation)
    : render_(std::make_unique<a3d::AnimationRender>()) {
  render_->set_animation(animation);
  if (Loom::CurrentApp) {
    // An offset of (40, 0) puts the animation at (-40, 0). It is read once, so a later change of
    // the offset does not move the animation.
    const POINT offset = Loom::CurrentApp->GetScreenOffset();
    render_->set_position(static_cast<float>(-offset.x), static_cast<float>(-offset.y));
  }
}

// Defined here because the header only declares AnimationRender, and the unique_ptr needs the
// whole type to delete it.
A3DLogoFaderObject::~A3DLogoFaderObject() = default;

void A3DLogoFaderObject::update(float seconds) { render_->update(seconds); }

void A3DLogoFaderObject::draw(Loom::Graphics* g, float) {
  // Once the animation has finished nothing is drawn, and what lies behind it shows.
  if (g && !render_->is_finished()) render_->render(*g);
}

float A3DLogoFaderObject::display_time() { return render_->play_time(); }

// --- FlashLogoFaderObject -----------------------------------------------------------------------

// Lies inside the Flash widget and covers the movie with black at the remaining alpha.
class FlashLogoFaderObject::Fader_ : public Loom::Widget {
 public:
  // The pointer does not own: the owner holds this widget and deletes it in its own destructor.
  explicit Fader_(FlashLogoFaderObject* owner) : owner_(owner) {}

  void Draw(Loom::Graphics* g) override {
    // Only the alpha of this colour matters, as white leaves the black picture black. A movie at
    // 0.25 gets a cover of 0.75, which is 191 of 255; at 1 the cover's alpha is 0 and it is not
    // drawn.
    const Loom::Color colour = white_at(1.0f - owner_->alpha_);
    if (colour.mAlpha <= 0 || !owner_->black_) return;
    Loom::Image* dest = g->GetDestImage();
    dest->SetGraphics(g);
    const int x = static_cast<int>(g->GetTranslateX());
    const int y = static_cast<int>(g->GetTranslateY());
    const Loom::Rect target(x, y, owner_->black_->GetWidth(), owner_->black_->GetHeight());
    const Loom::Rect clipped = target.Intersection(g->GetClipRect());
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0) return;
    // The source starts as far into the black picture as the clip cut into the target: a target at
    // (0, 0) clipped to start at (100, 50) reads from (100, 50).
    dest->Blit(owner_->black_.get(), clipped.mX, clipped.mY,
               Loom::Rect(clipped.mX - x, clipped.mY - y, clipped.mWidth, clipped.mHeight), colour, 0);
  }

 private:
  FlashLogoFaderObject* owner_;
};

FlashLogoFaderObject::FlashLogoFaderObject(const std::string& movie_path) {
  const AppSize size = app_size();
  black_ = application_sized_image(Loom::Color(0, 0, 0, 255));
  flash_ = std::make_unique<Loom::FlashWidget>(0, nullptr);
  flash_->Resize(0, 0, size.width, size.height);
  fader_ = std::make_unique<Fader_>(this);
  fader_->Resize(0, 0, size.width, size.height);
  // The Flash widget gets a bare pointer while fader_ keeps the ownership, which is why the
  // destructor takes the cover out by hand.
  flash_->AddWidget(fader_.get());
  // Started last, when the widget has its size and the cover is in place.
  flash_->StartMovie(movie_path);
}

FlashLogoFaderObject::~FlashLogoFaderObject() {
  // Taken out before it is deleted, so the Flash widget is not left with a pointer to a dead
  // child. The black picture outlives both, as members go after this body.
  flash_->RemoveWidget(fader_.get());
  fader_.reset();
  flash_.reset();
}

void FlashLogoFaderObject::draw(Loom::Graphics* g, float alpha) {
  if (!g) return;
  // Stored before the tree is drawn, because the cover reads it when its own turn in DrawTree
  // comes.
  alpha_ = alpha;
  Loom::TreeFlags flags;
  flags.above = kLogoFaderAllWidgetFlags;
  flags.below = kLogoFaderAllWidgetFlags;
  flash_->DrawTree(flags, g);
}

}  // namespace quern::loom
