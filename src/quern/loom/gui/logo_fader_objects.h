#pragma once
// The logos a logo fader screen shows one after the other: a picture, an a3d animation or a
// Flash movie. Each draws itself at the alpha of its fade and may ask for its own times; a
// negative time leaves the choice to the screen's defaults.
#include <memory>
#include <string>

namespace Loom {
class Color;
class FlashWidget;
class Graphics;
class Image;
class MemoryImage;
class Widget;
}  // namespace Loom

namespace quern::loom {

// A picture of the application's width and height, every pixel the colour.
std::unique_ptr<Loom::MemoryImage> application_sized_image(const Loom::Color& colour);

namespace a3d {
class Animation;
class AnimationRender;
}  // namespace a3d

class LogoFaderObject {
 public:
  LogoFaderObject() = default;
  LogoFaderObject(const LogoFaderObject&) = delete;
  LogoFaderObject& operator=(const LogoFaderObject&) = delete;
  virtual ~LogoFaderObject() = default;

  // Once per frame step that follows a drawn frame.
  virtual void update(float seconds) {}
  // alpha in (0, 1].
  virtual void draw(Loom::Graphics* g, float alpha) = 0;
  // Seconds; negative: the screen's default.
  virtual float display_time() { return -1.0f; }
  virtual float fade_in_time() { return -1.0f; }
  virtual float fade_out_time() { return -1.0f; }
};

// A picture stretched to the application's desired size, centred in its actual one.
class ImageLogoFaderObject : public LogoFaderObject {
 public:
  explicit ImageLogoFaderObject(const std::shared_ptr<Loom::Image>& image);

  void draw(Loom::Graphics* g, float alpha) override;

  const std::shared_ptr<Loom::Image>& image() const { return image_; }

 private:
  std::shared_ptr<Loom::Image> image_;
};

// An animation played once, without fades: it stays for its play time and is drawn unfaded
// until it has finished.
class A3DLogoFaderObject : public LogoFaderObject {
 public:
  explicit A3DLogoFaderObject(const std::shared_ptr<a3d::Animation>& animation);
  ~A3DLogoFaderObject() override;

  void update(float seconds) override;
  void draw(Loom::Graphics* g, float alpha) override;
  float display_time() override;
  float fade_in_time() override { return 0.0f; }
  float fade_out_time() override { return 0.0f; }

  const a3d::AnimationRender& render() const { return *render_; }

 private:
  std::unique_ptr<a3d::AnimationRender> render_;
};

// A Flash movie of the application's size, faded by a black cover drawn over it. Where no Flash
// control exists the movie shows nothing, so the cover alone is seen, for the default times.
class FlashLogoFaderObject : public LogoFaderObject {
 public:
  explicit FlashLogoFaderObject(const std::string& movie_path);
  ~FlashLogoFaderObject() override;

  void draw(Loom::Graphics* g, float alpha) override;

  Loom::FlashWidget* flash_widget() const { return flash_.get(); }

 private:
  class Fader_;

  float alpha_ = 0.0f;
  std::unique_ptr<Loom::MemoryImage> black_;
  std::unique_ptr<Loom::FlashWidget> flash_;
  std::unique_ptr<Fader_> fader_;
};

}  // namespace quern::loom
