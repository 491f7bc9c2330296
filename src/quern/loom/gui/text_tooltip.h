#pragma once
// A tooltip whose content is a static text: the text given, the language-file text it names, or
// the skin's text for the tooltip's path; wrapped to a width limit and sized to the text. A
// click function, when set, runs on a left press on it that nothing else handled.
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "src/quern/loom/gui/tooltip.h"

namespace Loom {
class Font;
}

namespace quern::loom {

class StaticText;

class TextTooltip : public Tooltip {
 public:
  // The properties live in the common manager. The second form takes the language skin's font
  // "<path>/font".
  TextTooltip(const std::string& skin_path, std::shared_ptr<Loom::Font> font, const std::wstring& text);
  TextTooltip(const std::string& skin_path, const std::wstring& text);
  ~TextTooltip() override;

  // Each lays the tooltip out again.
  void set_text(const std::wstring& text);
  const std::wstring& text() const;
  // Room around the text besides the frame's padding.
  void set_text_padding(int left, int top, int right, int bottom);
  // 0: a third of the application's width.
  void set_max_width(int width);
  void set_on_click(boost::function<void()> on_click);

  // Left presses only.
  EventFilterResult filter_event(const events::Event& event) override;
  EventHandleResult handle_event(const events::Event& event) override;

 private:
  struct Impl;
  void init_(const std::string& skin_path, std::shared_ptr<Loom::Font> font, const std::wstring& text);
  void lay_out_text_();

  std::unique_ptr<Impl> impl_;
};

boost::shared_ptr<TextTooltip> make_text_tooltip(const std::string& skin_path, const std::wstring& text);
boost::shared_ptr<TextTooltip> make_text_tooltip(const std::string& skin_path, std::shared_ptr<Loom::Font> font,
                                                 const std::wstring& text);

}  // namespace quern::loom
