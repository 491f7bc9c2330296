#pragma once
// A text push button that renders its label once into four images (normal, active, selected,
// disabled) whenever its text, fonts, colours or press scale change, and then only swaps images
// in the state hooks. The control takes the size of the rendered label; the look comes from
// plain skin keys of a style path.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "src/quern/loom/gui/basic_button.h"

namespace Loom {
class Font;
}

namespace quern::loom {

class StringPushButton : public BasicButton {
 public:
  // Unnamed, nothing rendered.
  explicit StringPushButton(Control* parent);
  // The style keys at the path itself, the label the path's text.
  StringPushButton(Control* parent, const std::string& skin_path);
  // Placed at the name's skin position, looking as the style says, labelled by "<name>/@label".
  StringPushButton(Control* parent, const std::string& name, const std::string& style_path);
  // The same, then labelled by "<label_path>/@label".
  StringPushButton(Control* parent, const std::string& name, const std::string& style_path,
                   const std::string& label_path);
  ~StringPushButton() override;

  // Each renders the four images again.
  void set_font(std::shared_ptr<Loom::Font> font);
  void set_active_font(std::shared_ptr<Loom::Font> font);
  void set_selected_font(std::shared_ptr<Loom::Font> font);
  void set_disabled_font(std::shared_ptr<Loom::Font> font);
  void set_normal_color(const Loom::Color& color);
  void set_active_color(const Loom::Color& color);
  void set_selected_color(const Loom::Color& color);
  void set_disabled_color(const Loom::Color& color);
  void set_on_select_scale(float scale);
  void set_text(const std::wstring& text);
  const std::wstring& text() const;

  // The renderings; null before the first.
  Loom::MemoryImage* normal_image() const;
  Loom::MemoryImage* active_image() const;
  Loom::MemoryImage* selected_image() const;
  Loom::MemoryImage* disabled_image() const;
  Loom::MemoryImage* current_image() const;

  bool is_editable() override { return true; }

 protected:
  // At its own size; the disabled rendering while disabled.
  void on_draw(Loom::Graphics* g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

 private:
  struct Impl;

  // "<style>/font" must name a font resource: its absence ends the construction.
  void set_up_style_(const std::string& style_path);
  void render_();

  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::loom
