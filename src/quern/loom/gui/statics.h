#pragma once
// Controls that show something and never take input: a text label and a picture. Each draws
// through one spot it owns and keeps sized to the control.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Font;
class Image;
}  // namespace Loom

namespace quern::loom {

class TextSpot;

class BasicStatic : public Control {
 public:
  BasicStatic();
  BasicStatic(const std::string& name, const std::string& group);
  BasicStatic(Control* parent, const std::string& name, const std::string& group);
  ~BasicStatic() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class StaticText : public BasicStatic {
 public:
  StaticText();
  explicit StaticText(Control* parent);
  // The path is the control's name; a path that is not empty loads the text's look from it.
  explicit StaticText(const std::string& path);
  StaticText(Control* parent, const std::string& path);
  ~StaticText() override;

  // Restarts a running typewriter.
  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  void set_font(std::shared_ptr<Loom::Font> font);
  void set_color(const Loom::Color& color);
  // The control takes the size of its text laid out at the control's current size.
  void fit_to_text();

  // Reveals `chars_per_step` more characters every `seconds_per_step`, the next ones fading
  // in; only a step time above 0 runs it.
  void set_typewriter(int chars_per_step, float seconds_per_step);
  void restart_typewriter();
  void update_typewriter(float seconds);
  bool typewriter_finished() const;
  void show_all_text();
  int shown_characters() const;

  TextSpot& text_spot();

 protected:
  void on_draw(Loom::Graphics* g) override;
  void on_dimensions_changing(math::Dimensions2<int>& requested) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class StaticImage : public BasicStatic {
 public:
  StaticImage();
  explicit StaticImage(Control* parent);
  // The path is both the control's name and the skin path of its image.
  StaticImage(const std::string& path, const std::string& group);
  StaticImage(Control* parent, const std::string& path, const std::string& group);
  ~StaticImage() override;

  // The control takes the size of an image; an empty one only clears the picture.
  void set_image(std::shared_ptr<Loom::Image> image);
  void set_path(const std::string& path);
  // The image of the skin node's "path", else the resource of that id; the control's size stays.
  void reload();
  const std::string& path() const;
  void set_scale(float scale);
  float scale() const;
  void set_mirrored(bool mirrored);
  bool is_mirrored() const;
  math::Dimensions2<int> image_dimensions() const;

  // The property editor may offer it.
  bool is_editable() override { return true; }

 protected:
  void on_draw(Loom::Graphics* g) override;
  void on_dimensions_changed() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How a static text loads itself from a path: from its property set ("font", "color" and its
// rectangle) when set, else from the skin. Set once at start-up, before any screen exists.
void set_static_text_property_mode(bool on);
bool static_text_property_mode();

}  // namespace quern::loom
