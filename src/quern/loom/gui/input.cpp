/*
 * Keeps the cursor and the key bytes in one heap block that the setters change in place, so a
 * pointer from cursor_position shows later moves too and stays valid as long as the Input lives.
 */
#include "src/quern/loom/gui/input.h"

namespace quern::loom {

namespace {

// Guards the key array before each access: 255 is the last code taken, while -1 and 256 are
// refused.
bool is_key_code(int key) { return key >= 0 && key < 256; }

}  // namespace

// Value-initialised: the cursor and every key byte start at zero.
Input::Input() : block_(new Block()) {}

Input::~Input() = default;

math::Point2<int>* Input::cursor_position() { return &block_->cursor; }

const math::Point2<int>* Input::cursor_position() const { return &block_->cursor; }

void Input::set_cursor_position(const math::Point2<int>& position) { block_->cursor = position; }

void Input::move_cursor(const math::Point2<int>& delta) {
  block_->cursor.x += delta.x;
  block_->cursor.y += delta.y;
}

bool Input::is_key_down(int key) const { return is_key_code(key) && block_->keys[key] == 1; }

void Input::set_key_down(int key, bool down) {
  if (is_key_code(key)) block_->keys[key] = down ? 1 : 0;
}

}  // namespace quern::loom
