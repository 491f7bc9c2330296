#pragma once
// The input state the toolkit's events read: the cursor in window coordinates and one byte per
// virtual-key code. The input processor owns the one instance; events refer to it and never copy
// it, so they always tell the state as it is now.
#include <memory>

#include "q/math/point2.h"

namespace quern::loom {

class Input {
 public:
  // Cursor at (0, 0), every key up.
  Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  virtual ~Input();

  // The first eight bytes of the block.
  math::Point2<int>* cursor_position();
  const math::Point2<int>* cursor_position() const;
  void set_cursor_position(const math::Point2<int>& position);
  // Adds the delta to both coordinates.
  void move_cursor(const math::Point2<int>& delta);

  // A key is down only while its byte is exactly 1. Codes outside 0 to 255 are never down and
  // are never stored.
  bool is_key_down(int key) const;
  void set_key_down(int key, bool down);

 private:
  struct Block {
    math::Point2<int> cursor;
    unsigned char keys[256];
  };
  static_assert(sizeof(Block) == 264, "the input block is 264 bytes: cursor x and y, then 256 key bytes");

  std::unique_ptr<Block> block_;
};

}  // namespace quern::loom
