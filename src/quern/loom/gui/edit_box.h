#pragma once
// A one-line text entry skinned from a skin path: placement, font, background image and colours.
// Game code reacts through function objects: Enter, a change of the text (reported once per
// frame, after it happened) and a filter of typed characters.
#include <functional>
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "framework/shell/edit_widget.h"

namespace Loom {
class Font;
class Image;
class WidgetContainer;
}  // namespace Loom

namespace quern::loom {

namespace impl {

// The listener shared by every edit box: finds the box by the widget id.
class EBListener : public Loom::EditListener {
 public:
  void OnEditEnter(int id, const std::wstring& text) override;
  bool FilterKey(int id, int key) override;
  bool FilterChar(int id, wchar_t c) override;
  bool FilterText(int id, const std::wstring& text) override;
};

}  // namespace impl

class EditBox : public Loom::EditWidget {
 public:
  // Reads the skin at the path and joins the parent.
  EditBox(Loom::WidgetContainer* parent, const std::string& skin_path);
  // Joins the parent unskinned.
  explicit EditBox(Loom::WidgetContainer* parent);
  ~EditBox() override;

  void Update() override;
  void Draw(Loom::Graphics* g) override;
  void KeyChar(wchar_t c) override;

  // Answer whether the key, the character or the new text may pass.
  virtual bool filter_key(int key);
  virtual bool filter_char(wchar_t c);
  virtual bool filter_text(const std::wstring& text);

  // Shown from its first character.
  void set_text(const std::wstring& text);
  const std::wstring& text() const { return mString; }
  void focus();
  // -1: no limit.
  void set_max_chars(int count) { mMaxChars = count; }
  void set_max_pixels(int pixels) { mMaxPixels = pixels; }
  void set_font(const std::shared_ptr<Loom::Font>& font) { mFont = font; }
  void set_background_color(const Loom::Color& color) { SetColor(kBackground, color); }
  void set_border_color(const Loom::Color& color) { SetColor(kOutline, color); }
  void set_text_color(const Loom::Color& color) { SetColor(kText, color); }
  void set_hilite_color(const Loom::Color& color) { SetColor(kSelection, color); }
  void set_hilite_text_color(const Loom::Color& color) { SetColor(kSelectedText, color); }
  void set_background_image(const std::shared_ptr<Loom::Image>& image);
  void set_on_enter(std::function<void(const std::wstring&)> on_enter);
  void set_on_change(std::function<void()> on_change);
  void set_char_filter(std::function<bool(wchar_t)> filter);

 private:
  friend class impl::EBListener;
  struct Record;

  void apply_skin_();

  std::unique_ptr<Record> record_;
};

}  // namespace quern::loom
