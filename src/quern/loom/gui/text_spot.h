#pragma once
// A block of text wrapped to the spot's width, each line aligned on its own or the block placed
// as a whole, optionally showing only a prefix in full colour followed by a faded run. Texts from
// language files carry escapes ("\n", "&quot;", "\t"), replaced on the way in. The lines are laid
// out lazily and kept until the text, the font or the size changes.
#include <boost/function.hpp>
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "src/quern/loom/gui/spot.h"

namespace Loom {
class Font;
}

namespace quern::loom {

class TextSpot : public BasicSpot {
 public:
  using TextChanged = boost::function<void()>;

  TextSpot();
  ~TextSpot() override;

  // An equal text changes nothing; another one shows in full and calls the callback.
  void set_text(const std::wstring& text);
  void set_font(std::shared_ptr<Loom::Font> font);
  void set_color(const Loom::Color& color);
  // 0 left, 1 centre, 2 right: each line within the spot.
  void set_align(int align);
  // Where the whole block goes with align 0 (0 left, 1 centre, 2 right), and vertically (0 top,
  // 1 centre, 2 bottom).
  void set_rect_alignment_hor(int alignment);
  void set_rect_alignment_ver(int alignment);
  void set_break_words(bool on);
  // x indents the first line of every paragraph, y separates paragraphs after the first.
  void set_paragraph_offset(const math::Point2<int>& offset);
  // Those characters in full colour, then `count` more at alpha × factor.
  void set_shown_chars(int count);
  void set_appearing_chars(int count, float factor);
  void set_text_changed_callback(TextChanged callback);

  const std::wstring& text() const;
  std::shared_ptr<Loom::Font> font() const;
  const Loom::Color& color() const;
  int shown_chars() const;

  // These lay the text out first when no layout is kept.
  int line_count();
  // Empty out of range.
  std::wstring line_text(int index);
  // (0, 0) out of range.
  math::Point2<int> line_offset(int index);
  math::Dimensions2<int> text_size();
  // The spot takes the block's size.
  void fit_to_text();
  // The spot takes the last laid-out block's size, without laying out.
  void apply_text_size();

 protected:
  void on_draw(Loom::Graphics* g) override;
  void on_dimensions_changed() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::loom
