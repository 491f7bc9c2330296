#pragma once
// Objects that draw the mouse cursor each frame.
#include <memory>

namespace Loom {

class Graphics;
class Image;

class BaseCursorDrawer {
public:
  virtual ~BaseCursorDrawer() = default;
  virtual void Update(float elapsed) {}
  virtual void Draw(Graphics* g, int x, int y) = 0;
};

// Draws an image centred on the cursor position.
class CursorImageDrawer : public BaseCursorDrawer {
public:
  explicit CursorImageDrawer(const std::shared_ptr<Image>& image) : mImage(image) {}

  void Draw(Graphics* g, int x, int y) override;

  std::shared_ptr<Image> mImage;
};

}  // namespace Loom
