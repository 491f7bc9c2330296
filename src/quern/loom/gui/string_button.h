#pragma once
// The toolkit's text button: a label drawn with a font and colour per button state over an
// optional back image, scaled while pressed and optionally rotated. Its look is made of named
// properties: its own (alignment, offset, back image, angle) and those of a button style shared
// by many buttons (fonts, colours, sound, press scale), which the on-screen editor can change.
#include <map>
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "src/quern/loom/gui/basic_button.h"
#include "src/quern/loom/rectangle_property_holder.h"

namespace Loom {
class Font;
class Image;
}  // namespace Loom

namespace quern::loom {

class StringButton;

// Turns the style's font names into fonts for a button.
class StringButtonFontLoader {
 public:
  explicit StringButtonFontLoader(StringButton& button) : button_(button) {}
  virtual ~StringButtonFontLoader();

  virtual void load_normal_font(const std::string& name) = 0;
  virtual void load_active_font(const std::string& name) = 0;
  virtual void load_disabled_font(const std::string& name) = 0;

 protected:
  StringButton& button() { return button_; }

 private:
  StringButton& button_;
};

// Fonts by skin resource id; an id the skin does not know gives no font.
class ResourceFontLoader : public StringButtonFontLoader {
 public:
  using StringButtonFontLoader::StringButtonFontLoader;

  void load_normal_font(const std::string& name) override;
  void load_active_font(const std::string& name) override;
  void load_disabled_font(const std::string& name) override;
};

class StringButton : public BasicButton, public RectanglePropertyHolder {
 public:
  // Named by the skin path in the language property manager; the style's fonts go through the
  // loader (null: by resource id).
  StringButton(Control* parent, const std::string& skin_path, const std::string& style,
               std::shared_ptr<StringButtonFontLoader> font_loader);
  // The style comes from the skin's "button_style" at the path; a label key that is not empty
  // names the label's text in the skin.
  StringButton(Control* parent, const std::string& skin_path, const std::string& label_key);
  ~StringButton() override;

  // The control's, not the property holder's.
  using Control::dimensions;
  using Control::name;
  using Control::position;
  using Control::set_position;

  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  void set_label_key(const std::string& key);
  const std::string& label_key() const;

  void set_back_image(std::shared_ptr<Loom::Image> image);
  math::Point2<int> back_offset() const;
  void set_normal_font(std::shared_ptr<Loom::Font> font);
  // The font the label is drawn with when nothing else is asked of the button.
  std::shared_ptr<Loom::Font> normal_font() const;
  // The active font serves the selected state as well.
  void set_active_font(std::shared_ptr<Loom::Font> font);
  void set_disabled_font(std::shared_ptr<Loom::Font> font);
  void set_on_select_scale(float scale);
  // Radians; 0 draws the label unrotated.
  void set_angle(float angle);
  void set_auto_resize(bool on);
  void disable_auto_resize() { set_auto_resize(false); }
  bool auto_resize() const;
  bool use_by_mask() const;
  const std::string& align_value() const;

  // The control and the label take the size. Taken by value, so the property holder's own
  // set_dimensions (which stores the property, and through it lands here) stays as it is: hiding
  // it from callers of the button is the point, which clang warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  void set_dimensions(math::Dimensions2<int> dimensions);
#pragma GCC diagnostic pop

  // The on-screen text editor's caret in the label text.
  void set_caret_position(int position) { caret_position_ = position; }
  int caret_position() const { return caret_position_; }
  void set_caret_shown(bool shown) { caret_shown_ = shown; }
  bool caret_shown() const { return caret_shown_; }

  // Game code calls it after set_text; nothing is left to do.
  void empty_update() {}

  bool hit_test(const math::Point2<int>& p) override;

  math::Point2<int> window_position() const override;
  bool is_shown_in_editor() const override;

 protected:
  void on_draw(Loom::Graphics* g) override;
  // Each only drops the cached label rendering: a string button plays no state sounds.
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

 private:
  struct Impl;

  void set_up_style_(const std::string& style, std::shared_ptr<StringButtonFontLoader> font_loader);
  void register_own_properties_();
  void register_style_properties_(LoomPropertyHolder* style);
  void update_label_();
  void set_align_(const std::string& text);
  void set_rect_alignment_hor_(const std::string& text);
  void set_rect_alignment_ver_(const std::string& text);
  void set_back_image_path_(const std::string& path);

  std::unique_ptr<Impl> impl_;
  std::string align_value_;
  float angle_ = 0;
  std::string label_key_;
  int caret_position_ = -1;
  bool caret_shown_ = false;
};

}  // namespace quern::loom
