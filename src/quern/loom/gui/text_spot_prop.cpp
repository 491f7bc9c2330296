#include "src/quern/loom/gui/text_spot_prop.h"

namespace quern::loom {

void TextSpotProp::UndoRedo::push(const std::wstring& text) {
  undo_.push_front(text);
  redo_.clear();
  redo_.push_front(text);
}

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

}  // namespace quern::loom
