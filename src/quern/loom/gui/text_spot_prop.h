#pragma once
// A text spot whose text is the language text at a path and whose look is kept in property
// files; with the on-screen editor it can be typed in place. So far: the undo history of the
// on-screen editing.
#include <list>
#include <string>

namespace quern::loom {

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
};

}  // namespace quern::loom
