/*
 * Breaks a text into lines that fit the spot's width and draws them aligned, with a leading run in
 * full colour and a following run faded. Layout is lazy: changing the text, font or dimensions
 * clears the lines, and the next draw or query for lines or size builds them again. Alignment,
 * colour and the two character counts are applied while drawing, so they can change every frame
 * without a new layout. The counts are used up line by line, which is what a typewriter effect
 * builds on.
 */
#include "src/quern/loom/gui/text_spot.h"

#include <algorithm>
#include <vector>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/trunc_int.h"
#include "platform/line_breaks.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "q/scope_profiler.h"

namespace quern::loom {

namespace {

// The search resumes after the inserted text, so a replacement is not itself searched. The sought
// text must not be empty, or the loop would go on matching.
void replace_all(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Language files write line breaks, quotes and tabs as escapes; a tab shows as one space.
std::wstring replace_escapes(std::wstring text) {
  replace_all(text, L"\\n", L"\n");
  replace_all(text, L"&quot;", L"\"");
  replace_all(text, L"\\t", L" ");
  return text;
}

}  // namespace

// A line's x is an indent added to its aligned left edge, and its y is extra space above it;
// neither is a position in the spot.
struct TextSpot::Impl {
  struct Line {
    std::wstring text;
    int x = 0;
    int y = 0;
  };

  explicit Impl(TextSpot* owner) : owner(owner) {}

  // Builds the lines and the block size; empty without a font.
  void lay_out();
  // An empty list doubles as the mark of a stale layout. An empty text yields no lines, so it is
  // laid out again at each request, which costs little.
  void lay_out_if_needed() {
    if (lines.empty()) lay_out();
  }
  // The left edge of a line of that width.
  int line_x(int width) const;

  TextSpot* owner;
  std::wstring text;
  std::shared_ptr<Loom::Font> font;
  Loom::Color color{0, 0, 0, 255};
  // 1 centres each line, other values except 0 put it to the right, and 0 leaves the placing to
  // rect_alignment_hor.
  int align = 0;
  int rect_alignment_hor = 0;
  int rect_alignment_ver = 0;
  int shown_chars = 0;
  int appearing_chars = 0;
  float appear_factor = 0.5f;
  int block_width = 0;
  int block_height = 0;
  bool break_words = true;
  // x indents the first line and every line after a newline; y is added above lines after a
  // newline, not above the first. Wrapped lines get neither.
  math::Point2<int> paragraph_offset{0, 0};
  TextChanged on_text_changed;
  std::vector<Line> lines;
};

void TextSpot::Impl::lay_out() {
  lines.clear();
  block_width = 0;
  block_height = 0;
  if (!font) return;
  const int width = owner->dimensions().width;
  const int n = int(text.size());
  int line_start = -1;  // the index before the current line's first character
  // Counts the characters already dealt with, including newlines and whatever is skipped at a
  // break, so that the rest can be found after the loop.
  int consumed = 0;
  int x = paragraph_offset.x;
  int y = 0;
  // Adds the characters first to last, both included, and returns how many there were; last before
  // first gives an empty line, as between two newlines.
  auto emit = [&](int first, int last) {
    lines.push_back({text.substr(first, std::max(0, last - first + 1)), x, y});
    return std::max(0, last - first + 1);
  };
  for (int i = 0; i < n; ++i) {
    if (text[i] == L'\n') {
      consumed += emit(line_start + 1, i - 1) + 1;
      x = paragraph_offset.x;
      y = paragraph_offset.y;
      line_start = i;
      continue;
    }
    const int candidate = font->StringWidth(text.substr(line_start + 1, i - line_start)) + x;
    if (candidate > width) {
      // The loop goes on from the next character whatever the break, so a line may end empty: at a
      // space that begins it, or before a first character that does not fit.
      const platform::LineBreak at =
          platform::line_break<wchar_t>(text, line_start + 1, i, break_words, platform::EmptyLines::allowed);
      // Without breaking words the line grows past the width until a space comes.
      if (at.next == std::wstring::npos) continue;
      consumed += emit(line_start + 1, int(at.end) - 1) + int(at.next - at.end);
      line_start = int(at.next) - 1;
      x = 0;
      y = 0;
    } else if (i == n - 1) {
      consumed += emit(line_start + 1, i);
      x = 0;
      y = 0;
    }
  }
  // Picks up the tail when the last character caused a break or no break was found. For "ab cd"
  // breaking at the final d with end 2 and next 3, consumed is 2 + 1 = 3 and "cd" is added here.
  if (consumed < n) emit(consumed, n - 1);

  // Line spacing counts between lines only, so the last one's is taken off again: three lines of
  // height 20 with spacing 2 and no offsets give 3 * 22 - 2 = 64.
  for (const Line& line : lines) {
    block_width = std::max(block_width, line.x + font->StringWidth(line.text));
    block_height += font->GetHeight() + font->GetLineSpacingOffset() + line.y;
  }
  if (!lines.empty()) block_height -= font->GetLineSpacingOffset();
}

int TextSpot::Impl::line_x(int width) const {
  const BasicSpot::Rectangle& r = owner->rectangle();
  const int room = r.right - r.left;
  if (align == 1) return r.left + (room - width) / 2;
  if (align != 0) return room + r.left - width;
  if (rect_alignment_hor == 1) return r.left + (room - block_width) / 2;
  if (rect_alignment_hor == 2) return r.left + room - block_width;
  return r.left;
}

TextSpot::TextSpot() : impl_(std::make_unique<Impl>(this)) {}

TextSpot::~TextSpot() = default;

void TextSpot::set_text(const std::wstring& text) {
  if (text == impl_->text) return;
  impl_->text = replace_escapes(text);
  impl_->lines.clear();
  // Each escape shrinks when replaced, so the raw length is at least the stored one and the new
  // text starts fully shown.
  impl_->shown_chars = int(text.size());
  if (impl_->on_text_changed) impl_->on_text_changed();
}

void TextSpot::set_font(std::shared_ptr<Loom::Font> font) {
  impl_->font = std::move(font);
  impl_->lines.clear();
}

void TextSpot::set_color(const Loom::Color& color) {
  ScopeProfiler profiler("TextSpotProp::set_color");
  impl_->color = color;
}

// The alignments are read at each draw, so the lines and block size stay valid.
void TextSpot::set_align(int align) { impl_->align = align; }
void TextSpot::set_rect_alignment_hor(int alignment) { impl_->rect_alignment_hor = alignment; }
void TextSpot::set_rect_alignment_ver(int alignment) { impl_->rect_alignment_ver = alignment; }
void TextSpot::set_break_words(bool on) { impl_->break_words = on; }
void TextSpot::set_paragraph_offset(const math::Point2<int>& offset) { impl_->paragraph_offset = offset; }
void TextSpot::set_shown_chars(int count) { impl_->shown_chars = count; }

void TextSpot::set_appearing_chars(int count, float factor) {
  impl_->appearing_chars = count;
  impl_->appear_factor = factor;
}

void TextSpot::set_text_changed_callback(TextChanged callback) { impl_->on_text_changed = std::move(callback); }

const std::wstring& TextSpot::text() const { return impl_->text; }
std::shared_ptr<Loom::Font> TextSpot::font() const { return impl_->font; }
const Loom::Color& TextSpot::color() const { return impl_->color; }
int TextSpot::shown_chars() const { return impl_->shown_chars; }

int TextSpot::line_count() {
  if (!impl_->text.empty()) impl_->lay_out_if_needed();
  return int(impl_->lines.size());
}

std::wstring TextSpot::line_text(int index) {
  // Besides checking the range, line_count() lays the text out if needed, so the list is up to
  // date when it is indexed.
  if (index < 0 || index >= line_count()) return {};
  return impl_->lines[index].text;
}

math::Point2<int> TextSpot::line_offset(int index) {
  if (index < 0 || index >= line_count()) return {0, 0};
  return {impl_->lines[index].x, impl_->lines[index].y};
}

math::Dimensions2<int> TextSpot::text_size() {
  impl_->lay_out_if_needed();
  return {impl_->block_width, impl_->block_height};
}

void TextSpot::fit_to_text() { set_dimensions(text_size()); }

// Takes the size of the last layout as it stands, whereas fit_to_text first lays the text out if
// its lines were dropped.
void TextSpot::apply_text_size() { set_dimensions({impl_->block_width, impl_->block_height}); }

void TextSpot::on_dimensions_changed() { impl_->lines.clear(); }

void TextSpot::on_draw(Loom::Graphics* g) {
  ScopeProfiler profiler("TextSpot::on_draw");
  Impl& d = *impl_;
  if (d.text.empty() || !d.font) return;
  d.lay_out_if_needed();
  Loom::Font& font = *d.font;
  const Rectangle& r = rectangle();
  const int height = r.bottom - r.top;

  // The pen is on the baseline, hence the ascent; vertical alignment shifts the whole block.
  int pen_y = r.top + font.GetAscent();
  if (d.rect_alignment_ver == 1) pen_y += (height - d.block_height) / 2;
  else if (d.rect_alignment_ver == 2) pen_y += height - d.block_height;

  const Loom::Color faded(d.color.mRed, d.color.mGreen, d.color.mBlue,
                          Loom::TruncToInt(float(d.color.mAlpha) * d.appear_factor));
  // The clip has the graphics' translation added, while the positions passed to DrawString do not.
  const Loom::Rect clip(Loom::TruncToInt(g->GetTranslateX() + float(r.left)),
                        Loom::TruncToInt(g->GetTranslateY() + float(r.top)), r.right - r.left + 1, height + 1);
  // Both budgets run across lines. With 5 full and 3 fading over "abc" and "defgh", the first line
  // takes 3, then "de" is drawn in full and "fgh" faded. Characters skipped at breaks are in no
  // line and use up nothing.
  int full = d.shown_chars;
  int fade = d.appearing_chars;
  for (const Impl::Line& line : d.lines) {
    if (full == 0 && fade == 0) break;
    std::wstring s = line.text;
    s.erase(std::remove(s.begin(), s.end(), L'\n'), s.end());
    int x = d.line_x(font.StringWidth(s)) + line.x;
    pen_y += line.y;
    if (full > 0) {
      if (full >= int(s.size())) {
        font.DrawString(g, x, pen_y, s, d.color, clip);
        full -= int(s.size());
        s.clear();
      } else {
        const std::wstring shown = s.substr(0, full);
        font.DrawString(g, x, pen_y, shown, d.color, clip);
        // The faded run continues where the shown part's last character would be kerned to.
        const wchar_t next = s[full];
        // The kerned width less the plain width leaves just the kerning of the pair: 40 + 9 - 10
        // moves x by 39. Both characters exist, as full is above 0 and below the line's length
        // here.
        x += font.StringWidth(shown) + font.CharWidthKern(next, shown.back()) - font.CharWidth(next);
        s.erase(0, full);
        full = 0;
      }
    }
    if (full == 0 && fade > 0 && !s.empty()) {
      const int count = std::min(fade, int(s.size()));
      font.DrawString(g, x, pen_y, s.substr(0, count), faded, clip);
      fade -= count;
    }
    pen_y += font.GetHeight() + font.GetLineSpacingOffset();
  }
}

}  // namespace quern::loom
