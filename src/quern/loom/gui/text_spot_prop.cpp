/*
 * Keeps a text spot in step with the language text at a path, binds its look to two property
 * holders and lets the text be typed in place. While editing, the language text itself is the
 * working copy: the event listener reads it from the skin, changes it, writes it back and has
 * refresh_text() pass it to the spot. The caret is a real character in that text, so its position,
 * its inserted flag and the text must change together. An edit first puts the text without its
 * caret on the history; undo and redo bring such texts back and add a fresh caret.
 */
#include "src/quern/loom/gui/text_spot_prop.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/font_loader.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "win32/clipboard.h"

namespace quern::loom {

namespace {

using properties::make_property_value_updater;
using properties::make_value_updater;

// An underscore typed by the user looks the same in the text, so the caret is found by its
// position and not by searching for this character.
constexpr wchar_t kCaret = L'_';

// Windows virtual key codes, as the editor hands them to on_key_down.
enum Key {
  kKeyBackspace = 8,
  kKeyReturn = 13,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyRight = 39,
  kKeyDelete = 46,
};

// Codes of V and v, and below of Z and z, so the case of the letter does not matter.
bool is_paste_key(int key) { return key == 86 || key == 118; }
bool is_undo_key(int key) { return key == 90 || key == 122; }

// A function-local static is built on first use, so a selecter can be set while other static
// objects are still being initialised.
std::shared_ptr<properties::PropertyValueSelecter>& font_value_selecter() {
  static std::shared_ptr<properties::PropertyValueSelecter> selecter;
  return selecter;
}

// A caret position set from outside may lie past the text: it goes to the text's end, which
// is before the caret character when that is in the text.
int clamped_caret(int caret, const std::wstring& text, bool inserted) {
  // With the caret in "abc_" the length is 3, so a caret of 10 becomes 3, the index of the caret
  // character. A caret of -1 stays -1.
  const int length = int(text.size()) - (inserted && !text.empty() ? 1 : 0);
  return std::min(caret, length);
}

// Calls the setter with the index of the chosen word; another word changes nothing.
properties::UpdaterPtr choice_updater(TextSpot* spot, void (TextSpot::*setter)(int),
                                      std::initializer_list<const char*> choices) {
  std::vector<const char*> words(choices);
  return make_property_value_updater<const std::string&>([spot, setter, words](const std::string& text) {
    const auto found = std::find_if(words.begin(), words.end(), [&](const char* w) { return text == w; });
    if (found != words.end()) (spot->*setter)(int(found - words.begin()));
  });
}

// Keeps the last font it found, so asking again for the same name costs no lookup.
class UniversalFontLoader : public FontLoader {
 public:
  std::shared_ptr<Loom::Font> load(const std::string& name) override {
    // A failed lookup leaves font_ null, so the same name is tried again on the next call.
    if (name != name_ || !font_) {
      name_ = name;
      font_ = skin().find_font(name);
      if (!font_) font_ = skin().get_font(name, false);
    }
    return font_;
  }

 private:
  std::string name_;
  std::shared_ptr<Loom::Font> font_;
};

// The clipboard's Unicode text up to its terminating zero, never past the block.
std::wstring clipboard_text() {
  std::wstring text;
  if (!OpenClipboard(GetDesktopWindow())) return text;
  // The clipboard keeps ownership of this handle: it is unlocked after reading but must not be
  // freed.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const WCHAR*>(GlobalLock(data))) {
      // The block can be larger than the text in it, hence the stop at the first zero as well as
      // at the size.
      const size_t count = GlobalSize(data) / sizeof(WCHAR);
      for (size_t i = 0; i < count && units[i] != 0; ++i) text.push_back(wchar_t(units[i]));
      GlobalUnlock(data);
    }
  }
  // The clipboard stays closed to other programs until this call, so each path after a successful
  // open has to reach it.
  CloseClipboard();
  return text;
}

// Tells whether a backslash followed by n stands at the index. The editing keys treat that pair as
// one character, so the caret never steps between its halves. Indexes outside the text give false,
// which lets callers probe next to the caret.
bool is_line_break_at(const std::wstring& text, int index) {
  return index >= 0 && size_t(index) + 1 < text.size() && text[index] == L'\\' && text[index + 1] == L'n';
}

// The editor's side of one text: every step reads the language text, changes it around the
// caret, writes it back and shows it.
class TextSpotPropEventListener : public LoomVisualHoldersEventListener {
 public:
  explicit TextSpotPropEventListener(TextSpotProp* prop) : prop_(prop) {}
  // The object is going away; the editor may still hold the listener for a moment.
  void detach() { prop_ = nullptr; }

  void on_key_down(RectanglePropertyHolderBase*, int key) override {
    if (!prop_ || prop_->text_path().empty()) return;
    key_down_(key);
  }

  void on_key_char(RectanglePropertyHolderBase*, wchar_t c) override {
    if (!prop_ || prop_->text_path().empty()) return;
    // Return, Escape and Backspace come as characters as well: Return's line break is typed by
    // its key, and no control character belongs in a text.
    if (prop_->caret_position() < 0 || c < 32 || ctrl_down()) return;
    std::wstring text = read_();
    record_(text);
    const int at = caret_(text);
    text.insert(size_t(at), 1, c);
    prop_->set_caret_position(at + 1);
    store_(text);
  }

  void on_selected(RectanglePropertyHolderBase*) override {
    if (!prop_ || prop_->text_path().empty()) return;
    std::wstring text = read_();
    // A position set beforehand is kept; with none the caret starts at the end of the text.
    if (prop_->caret_position() == -1) prop_->set_caret_position(int(text.size()));
    // A caret already in the text must not be put in twice, since just one would be taken out
    // later.
    if (prop_->caret_position() >= 0 && !prop_->caret_inserted()) {
      place_caret_(text, caret_(text));
      store_(text);
    }
  }

  void on_deselected(RectanglePropertyHolderBase*) override {
    if (!prop_ || prop_->text_path().empty() || prop_->caret_position() < 0) return;
    std::wstring text = read_();
    // take_caret_() needs both the position and the inserted flag, so they are reset after it.
    take_caret_(text);
    prop_->set_caret_position(-1);
    store_(text);
    prop_->set_caret_inserted(false);
  }

 private:
  // Paste, redo and undo are handled first, then the editing keys. Redo has to come before the
  // return on Shift, because its own shortcut holds Shift down.
  void key_down_(int key) {
    TextSpotProp::UndoRedo& history = prop_->history();
    if (ctrl_down() && is_paste_key(key)) paste_();
    if (ctrl_down() && shift_down() && is_undo_key(key) && history.can_redo()) restore_(history.redo());
    if (prop_->caret_position() < 0 || shift_down()) return;
    if (ctrl_down() && is_undo_key(key) && history.can_undo()) restore_(history.undo());

    // Read after the shortcuts above, which may have stored another text.
    std::wstring text = read_();
    int at = caret_(text);
    // In "ab_cd" the caret is at 2 and the size is 5, which leaves 5 - 2 - 1 = 2 characters behind
    // it.
    const int after = int(text.size()) - at - 1;  // characters after the caret
    switch (key) {
      case kKeyBackspace:
        // Leaving before record_() keeps a key press that changes nothing off the history.
        if (at < 1) return;
        record_(text);
        // An escaped line break goes as a pair: with x, backslash, n and the caret at 3, the two
        // characters from index 1 are erased and the caret moves to 1.
        if (at >= 2 && text.size() >= 3 && is_line_break_at(text, at - 2)) {
          text.erase(size_t(at - 2), 2);
          at -= 2;
        } else {
          text.erase(size_t(at - 1), 1);
          at -= 1;
        }
        prop_->set_caret_position(at);
        break;
      case kKeyDelete:
        if (after < 1) return;
        record_(text);
        // The caret character itself sits at `at`, so the character to delete is the one after it.
        text.erase(size_t(at + 1), is_line_break_at(text, at + 1) ? 2 : 1);
        break;
      case kKeyLeft:
        if (at < 1) return;
        take_caret_(text);
        // Moving takes the caret out and puts it back elsewhere: "ab_cd" becomes "abcd" and then
        // "a_bcd". Moves are not recorded on the history.
        place_caret_(text, at - (at >= 2 && is_line_break_at(text, at - 2) ? 2 : 1));
        break;
      case kKeyRight:
        if (after < 1) return;
        take_caret_(text);
        // With the caret taken out, the character that followed it is now at `at`, so the test for
        // a line break looks there and not at at + 1.
        place_caret_(text, at + (is_line_break_at(text, at) ? 2 : 1));
        break;
      case kKeyHome:
        take_caret_(text);
        place_caret_(text, 0);
        break;
      case kKeyEnd:
        take_caret_(text);
        // The size is read after the caret has gone, so it is the index just past the last
        // character.
        place_caret_(text, int(text.size()));
        break;
      case kKeyReturn:
        record_(text);
        // A real newline goes in, one character, so the caret moves by one; the escaped pair is
        // two.
        text.insert(size_t(at), 1, L'\n');
        prop_->set_caret_position(at + 1);
        break;
      default:
        // Other keys store nothing here. The shortcut letters end up here too, their work already
        // done.
        return;
    }
    store_(text);
  }

  void paste_() {
    const std::wstring pasted = clipboard_text();
    if (pasted.empty() || prop_->caret_position() < 0) return;
    std::wstring text = read_();
    record_(text);
    const int at = caret_(text);
    text.insert(size_t(at), pasted);
    // The pasted text goes in before the caret character: "xy" into "a_b" at 1 gives "axy_b" with
    // the caret at 3.
    prop_->set_caret_position(at + int(pasted.size()));
    store_(text);
  }

  // A text from the history, the caret at its end.
  void restore_(std::wstring text) {
    // Texts on the history carry no caret, so one can be put in without taking another out first.
    place_caret_(text, int(text.size()));
    store_(text);
  }

  std::wstring read_() const { return skin().text(prop_->text_path()); }

  void store_(const std::wstring& text) {
    skin().set_value(prop_->text_path(), text);
    prop_->refresh_text();
  }

  // Not a plain getter: the clamped position is written back to the object. While the inserted
  // flag is set the text passed must still contain the caret; for a bare "ab" the end position 2
  // would be cut to 1.
  int caret_(const std::wstring& text) {
    prop_->set_caret_position(clamped_caret(prop_->caret_position(), text, prop_->caret_inserted()));
    return prop_->caret_position();
  }

  // The text without its caret goes on the history.
  void record_(const std::wstring& text) {
    std::wstring before = text;
    take_caret_(before);
    prop_->history().push(before);
  }

  // Leaves the inserted flag set, so the caller follows with place_caret_() or clears the flag
  // itself.
  void take_caret_(std::wstring& text) {
    const int at = caret_(text);
    if (prop_->caret_inserted() && at >= 0 && size_t(at) < text.size()) text.erase(size_t(at), 1);
  }

  // The text must be without a caret, and `at` must lie between 0 and its size, or the insert
  // throws.
  void place_caret_(std::wstring& text, int at) {
    text.insert(size_t(at), 1, kCaret);
    prop_->set_caret_position(at);
    prop_->set_caret_inserted(true);
  }

  // Not owned; null after detach(), which is why each event handler tests it first.
  TextSpotProp* prop_;
};

}  // namespace

std::shared_ptr<FontLoader> make_universal_font_loader() { return std::make_shared<UniversalFontLoader>(); }

// A new edit drops the redo steps of the texts before it. The newest text is at the front of both
// lists.
void TextSpotProp::UndoRedo::push(const std::wstring& text) {
  undo_.push_front(text);
  redo_.clear();
  redo_.push_front(text);
}

// The reference is to current_, which the next undo or redo overwrites, so a caller that keeps the
// text must copy it.
const std::wstring& TextSpotProp::UndoRedo::undo() {
  if (undo_.empty()) return current_;
  current_ = undo_.front();
  redo_.push_front(current_);
  undo_.pop_front();
  return current_;
}

const std::wstring& TextSpotProp::UndoRedo::redo() {
  if (redo_.empty()) return current_;
  current_ = redo_.front();
  undo_.push_front(current_);
  redo_.pop_front();
  return current_;
}

TextSpotProp::TextSpotProp(Control* owner, const std::string& holder_name, const std::string& text_path,
                           const std::string& spot_manager_id, const std::string& text_manager_id)
    : TextSpotProp(owner, holder_name, text_path, spot_manager_id, text_manager_id, nullptr) {}

TextSpotProp::TextSpotProp(Control* owner, const std::string& holder_name, const std::string& text_path,
                           const std::string& spot_manager_id, const std::string& text_manager_id,
                           std::shared_ptr<FontLoader> font_loader)
    : spot_(std::make_shared<TextSpot>()),
      font_loader_(std::move(font_loader)),
      spot_holder_(std::make_unique<PropertySpotHolder>(spot_.get(), owner, holder_name, false, spot_manager_id)),
      text_holder_(std::make_unique<LoomPropertyHolder>(holder_name, text_manager_id)),
      text_path_(text_path),
      history_(std::make_shared<UndoRedo>()) {
  register_properties_();
}

TextSpotProp::~TextSpotProp() {
  // listener_ is only ever made as a TextSpotPropEventListener, which the cast relies on.
  if (listener_) static_cast<TextSpotPropEventListener&>(*listener_).detach();
  try {
    remove_caret_();
  } catch (...) {
    // The skin may be gone already; a destructor must not throw.
  }
}

void TextSpotProp::register_properties_() {
  if (!font_loader_) font_loader_ = make_universal_font_loader();
  // The updaters keep these bare pointers. The spot and the loader are declared before the two
  // holders and so are destroyed after them.
  TextSpot* spot = spot_.get();
  FontLoader* loader = font_loader_.get();
  text_holder_->property_text("font", "",
                              make_property_value_updater<const std::string&>([spot, loader](const std::string& name) {
                                // A name that gives no font leaves the spot with the font it had.
                                if (std::shared_ptr<Loom::Font> font = loader->load(name)) spot->set_font(font);
                              }));
  text_holder_->property("color", Loom::Color(0, 0, 0, 255), make_property_value_updater(spot, &TextSpot::set_color));
  text_holder_->property_text("align", "left", choice_updater(spot, &TextSpot::set_align, {"left", "center", "right"}));
  spot_holder_->property_text("rect_alignment_hor", "left",
                              choice_updater(spot, &TextSpot::set_rect_alignment_hor, {"left", "center", "right"}));
  spot_holder_->property_text("rect_alignment_ver", "top",
                              choice_updater(spot, &TextSpot::set_rect_alignment_ver, {"top", "center", "bottom"}));

  // Without an editor, or with text editing switched off, no listener exists and no caret gets
  // into the text by typing.
  if (LoomVisualHoldersManager* editor = visual_holders_manager(); editor && config_can_edit_text.value()) {
    listener_ = std::make_shared<TextSpotPropEventListener>(this);
    editor->add_listener(spot_holder_.get(), listener_);
  }

  if (ValueSelecterRegistry* registry = value_selecter_registry()) {
    auto horizontal = [] { return properties::make_strings_container_selecter("left;center;right", false, false, false); };
    auto& text_choices = (*registry)[text_holder_->name()];
    if (font_value_selecter()) text_choices["font"] = font_value_selecter();
    auto& spot_choices = (*registry)[spot_holder_->name()];
    spot_choices["rect_alignment_hor"] = horizontal();
    spot_choices["rect_alignment_ver"] =
        properties::make_strings_container_selecter("top;center;bottom", false, false, false);
    text_choices["align"] = horizontal();
  }

  // These updaters write straight into reveal_, the same fields set_reveal() writes, so the last
  // writer wins.
  text_holder_->property("chars_per_time", 0, make_value_updater(&reveal_.chars_per_step, [this] { reveal_changed_(); }));
  text_holder_->property("time_appear", 0.0f, make_value_updater(&reveal_.seconds_per_step, [this] { reveal_changed_(); }));
  refresh_text();
}

void TextSpotProp::reveal_changed_() {
  if (reveal_.on()) reveal_.restart(*spot_);
}

void TextSpotProp::refresh_text() {
  if (text_path_.empty()) return;
  Skin& s = skin();
  if (!s.exist(text_path_)) s.set_value(text_path_, std::wstring());
  // The spot ignores an equal text, so a refresh without a change neither shows the text in full
  // nor calls the changed callback.
  spot_->set_text(s.text(text_path_));
}

void TextSpotProp::remove_caret_() {
  if (!caret_inserted_ || text_path_.empty()) return;
  std::wstring text = skin().text(text_path_);
  // The position may lie past the text by now: 9 in "ab_" is clamped to 2, where the caret
  // character is.
  const int at = clamped_caret(caret_position_, text, true);
  if (at >= 0 && size_t(at) < text.size()) text.erase(size_t(at), 1);
  skin().set_value(text_path_, text);
  refresh_text();
  caret_inserted_ = false;
}

void TextSpotProp::set_text_path(const std::string& path) {
  if (path == text_path_) return;
  // This has to happen while text_path_ still names the old text, or the caret would be erased
  // from the wrong one.
  if (config_can_edit_text.value()) remove_caret_();
  caret_position_ = -1;
  text_path_ = path;
  refresh_text();
  // A new text shows in full, so the reveal is restarted after the refresh; the other way round
  // the refresh would undo it.
  restart_reveal();
}

// Unlike refresh_text() this writes nothing for a missing path, and the caret state and the reveal
// stay as they are.
void TextSpotProp::set_text_path_quiet(const std::string& path) {
  text_path_ = path;
  if (!path.empty()) spot_->set_text(skin().text(path));
}

void TextSpotProp::set_text_changed_callback(TextSpot::TextChanged callback) {
  spot_->set_text_changed_callback(std::move(callback));
}

void TextSpotProp::set_reveal(int chars_per_time, float time_appear) {
  reveal_.chars_per_step = chars_per_time;
  reveal_.seconds_per_step = time_appear;
}

void TextSpotProp::restart_reveal() {
  if (reveal_.on()) reveal_.restart(*spot_);
}

void TextSpotProp::update_reveal(float seconds) {
  if (reveal_.on()) reveal_.advance(*spot_, seconds);
}

bool TextSpotProp::reveal_finished() const { return reveal_.finished(*spot_); }

void TextSpotProp::set_font_value_selecter(std::shared_ptr<properties::PropertyValueSelecter> selecter) {
  font_value_selecter() = std::move(selecter);
}

}  // namespace quern::loom
