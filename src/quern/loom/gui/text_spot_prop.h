#pragma once
// A text spot whose text is the language text at a path and whose look is kept in property
// files: font, colour, alignments and reveal speed are properties of a holder named by the owner.
// With the on-screen editor present and "debug/@can_edit_text" set, the text can be typed in
// place while the spot's rectangle is selected: a caret "_" is written into the language text,
// keys edit around it, Ctrl+V pastes, Ctrl+Z and Ctrl+Shift+Z step through the history.
#include <list>
#include <memory>
#include <string>

#include "src/quern/loom/gui/text_reveal.h"
#include "src/quern/loom/gui/text_spot.h"

namespace quern::properties {
class PropertyValueSelecter;
}

namespace quern::loom {

class Control;
class FontLoader;
class LoomPropertyHolder;
class LoomVisualHoldersEventListener;
class PropertySpotHolder;

class TextSpotProp {
 public:
  // Texts as they were before each edit. Pushing puts the text on both lists, so that redo right
  // after an undo gives the text that undo gave.
  class UndoRedo {
   public:
    void push(const std::wstring& text);
    // The front of the undo list, moved to the redo list; nothing changes while it is empty.
    const std::wstring& undo();
    // The front of the redo list, moved to the undo list; nothing changes while it is empty.
    const std::wstring& redo();
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    const std::wstring& current() const { return current_; }

   private:
    std::list<std::wstring> undo_;
    std::list<std::wstring> redo_;
    std::wstring current_;
  };

  // The spot's rectangle lives under the spot manager id, its look under the text manager id,
  // both in the set named `holder_name`. Registers the properties, which shows the text. Without
  // a font loader font names are looked up as resource ids, then as font files of the skin.
  TextSpotProp(Control* owner, const std::string& holder_name, const std::string& text_path,
               const std::string& spot_manager_id, const std::string& text_manager_id);
  TextSpotProp(Control* owner, const std::string& holder_name, const std::string& text_path,
               const std::string& spot_manager_id, const std::string& text_manager_id,
               std::shared_ptr<FontLoader> font_loader);
  // Takes an inserted caret back out of the language text.
  ~TextSpotProp();
  TextSpotProp(const TextSpotProp&) = delete;
  TextSpotProp& operator=(const TextSpotProp&) = delete;

  const std::shared_ptr<TextSpot>& text_spot() const { return spot_; }

  // Another path takes the caret out of the old text first and restarts a running reveal.
  void set_text_path(const std::string& path);
  // Only stores the path and shows its text.
  void set_text_path_quiet(const std::string& path);
  // Shows the language text at the path, writing an empty one first when the path is missing.
  void refresh_text();
  void set_text_changed_callback(TextSpot::TextChanged callback);

  // Stored without restarting; a time of 0 switches the reveal off.
  void set_reveal(int chars_per_time, float time_appear);
  // Each does nothing while the reveal is off.
  void restart_reveal();
  void update_reveal(float seconds);
  bool reveal_finished() const;
  int chars_per_time() const { return reveal_.chars_per_step; }
  float time_appear() const { return reveal_.seconds_per_step; }
  int shown_chars() const { return reveal_.shown; }
  float reveal_fraction() const { return reveal_.fraction; }

  // Index of the caret character in the language text; -1 for none. A position set while the
  // caret is out of the text is where the next editing puts it.
  int caret_position() const { return caret_position_; }
  void set_caret_position(int position) { caret_position_ = position < 0 ? -1 : position; }
  bool caret_inserted() const { return caret_inserted_; }
  void set_caret_inserted(bool inserted) { caret_inserted_ = inserted; }
  UndoRedo& history() { return *history_; }
  PropertySpotHolder* spot_holder() const { return spot_holder_.get(); }
  LoomPropertyHolder* text_holder() const { return text_holder_.get(); }
  const std::string& text_path() const { return text_path_; }

  // The chooser offered for "font" by every object registered afterwards.
  static void set_font_value_selecter(std::shared_ptr<properties::PropertyValueSelecter> selecter);

 private:
  void register_properties_();
  // Erases the caret character from the language text and shows the text.
  void remove_caret_();
  void reveal_changed_();

  std::shared_ptr<TextSpot> spot_;
  std::shared_ptr<FontLoader> font_loader_;
  std::unique_ptr<PropertySpotHolder> spot_holder_;
  std::unique_ptr<LoomPropertyHolder> text_holder_;
  std::string text_path_;
  std::shared_ptr<UndoRedo> history_;
  std::shared_ptr<LoomVisualHoldersEventListener> listener_;
  int caret_position_ = -1;
  bool caret_inserted_ = false;
  TextReveal reveal_;
};

}  // namespace quern::loom
