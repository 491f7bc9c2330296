/*
 * Shows one static text inside a tooltip frame and sizes the frame to it. Both constructors go
 * through init_(), which chooses the text, font and colour; later changes of text, padding or
 * width limit end in lay_out_text_(), which wraps the text and sets the size again. The width is
 * therefore up to date as soon as a setter returns, without waiting for a draw. Presses arrive
 * through the event filter and reach the click function if one is set.
 */
#include "src/quern/loom/gui/text_tooltip.h"

#include <utility>

#include "framework/shell/loom_app_base.h"
#include "q/text.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/property_managers.h"

namespace quern::loom {

namespace {

// Empty: the skin's text for the tooltip; a language-file path: the text stored there; else the
// text itself.
std::wstring shown_text(const std::string& skin_path, const std::wstring& text) {
  Skin& s = skin();
  if (text.empty()) return s.text(skin_path + "/text");
  std::string path;
  // A text such as "menu/title" is replaced when the skin has that path, while one that cannot be
  // narrowed or names no path is shown as it stands.
  if (to_narrow(text.c_str(), static_cast<int>(text.size()), path) >= 0 && s.exist(path)) return s.text(path);
  return text;
}

}  // namespace

struct TextTooltip::Impl {
  boost::shared_ptr<StaticText> text;
  // Left, top, right, bottom.
  int text_padding[4] = {0, 0, 0, 0};
  int max_width = 0;
  boost::function<void()> on_click;
};

TextTooltip::TextTooltip(const std::string& skin_path, std::shared_ptr<Loom::Font> font, const std::wstring& text)
    : Tooltip(skin_path, kCommonPropertyManagerId), impl_(new Impl) {
  init_(skin_path, std::move(font), text);
}

TextTooltip::TextTooltip(const std::string& skin_path, const std::wstring& text)
    : Tooltip(skin_path, kCommonPropertyManagerId), impl_(new Impl) {
  init_(skin_path, skin().find_font(skin_path + "/font"), text);
}

TextTooltip::~TextTooltip() = default;

void TextTooltip::init_(const std::string& skin_path, std::shared_ptr<Loom::Font> font, const std::wstring& text) {
  impl_->text = boost::shared_ptr<StaticText>(new StaticText());
  impl_->text->set_position({padding_left(), padding_top()});
  impl_->text->set_text(shown_text(skin_path, text));
  impl_->text->set_font(std::move(font));
  impl_->text->set_color(skin().color(skin_path + "/text"));
  lay_out_text_();
}

void TextTooltip::lay_out_text_() {
  Impl& m = *impl_;
  int limit = m.max_width;
  if (limit == 0) limit = Loom::CurrentApp ? Loom::CurrentApp->mWidth / 3 : 0;
  // The width is the limit for wrapping, so it has to be set before fit_to_text() shrinks the spot
  // to the block it laid out.
  m.text->set_dimensions({limit, 0});
  m.text->fit_to_text();
  // set_content() runs the frame's own layout, which moves the text and sizes the tooltip, so the
  // position and size below come after it.
  set_content(m.text);
  const int* extra = m.text_padding;
  m.text->set_position({padding_left() + extra[0], padding_top() + extra[1]});
  const math::Dimensions2<int> size = m.text->dimensions();
  // A text 100 wide with a frame padding of 5 and a text padding of 2 on both sides gives 100 + 5
  // + 2 + 5 + 2 = 114.
  set_dimensions({size.width + padding_left() + extra[0] + padding_right() + extra[2],
                  size.height + padding_top() + extra[1] + padding_bottom() + extra[3]});
}

// The text is taken literally here: neither a path nor an empty text is looked up in the skin, as
// the constructors do.
void TextTooltip::set_text(const std::wstring& text) {
  impl_->text->set_text(text);
  lay_out_text_();
}

const std::wstring& TextTooltip::text() const { return impl_->text->text(); }

void TextTooltip::set_text_padding(int left, int top, int right, int bottom) {
  int* extra = impl_->text_padding;
  extra[0] = left;
  extra[1] = top;
  extra[2] = right;
  extra[3] = bottom;
  // The frame's own layout keeps this room too, so a later draw does not take it away.
  set_content_inset(left, top, right, bottom);
  lay_out_text_();
}

void TextTooltip::set_max_width(int width) {
  impl_->max_width = width;
  lay_out_text_();
}

void TextTooltip::set_on_click(boost::function<void()> on_click) { impl_->on_click = std::move(on_click); }

EventFilterResult TextTooltip::filter_event(const events::Event& event) {
  return EventFilterResult(dynamic_cast<const SelectPressEvent*>(&event) != nullptr);
}

EventHandleResult TextTooltip::handle_event(const events::Event& event) {
  const auto* press = dynamic_cast<const SelectPressEvent*>(&event);
  // Without a click function the press stays unhandled, so the tooltip does not swallow it from
  // whatever else wants it.
  if (!press || event.handled_by() || !hit_test(*press->position()) || !impl_->on_click) return EventHandleResult();
  EventHandleResult handled(true);
  impl_->on_click();
  return handled;
}

boost::shared_ptr<TextTooltip> make_text_tooltip(const std::string& skin_path, const std::wstring& text) {
  return boost::shared_ptr<TextTooltip>(new TextTooltip(skin_path, text));
}

boost::shared_ptr<TextTooltip> make_text_tooltip(const std::string& skin_path, std::shared_ptr<Loom::Font> font,
                                                 const std::wstring& text) {
  return boost::shared_ptr<TextTooltip>(new TextTooltip(skin_path, std::move(font), text));
}

}  // namespace quern::loom
