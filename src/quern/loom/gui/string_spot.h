#pragma once
// One line of text rendered once into an image and afterwards only blitted.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "src/quern/loom/gui/spot.h"

namespace Loom {
class Font;
}

namespace quern::loom {

class StringSpot : public BasicSpot {
 public:
  StringSpot();
  ~StringSpot() override;

  // Each of these drops the rendered line when the value changes.
  void set_text(const std::wstring& text);
  void set_font(std::shared_ptr<Loom::Font> font);
  void set_color(const Loom::Color& color);
  // The spot's left edge becomes the centre of the drawn line; there is no way back.
  void set_centered();
  bool is_centered() const;
  const std::wstring& text() const;
  std::shared_ptr<Loom::Font> font() const;
  const Loom::Color& color() const;
  // The angle of the rotated draw; 0 draws unrotated. The rendered line stays.
  void set_rotation(float rotation);
  // The rendered line's size: the text's width + 20 by the font's height; 0 x 0 without text
  // or font.
  math::Dimensions2<int> text_size() const;

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::loom
