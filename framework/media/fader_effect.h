#pragma once
// Screen fader effects: widgets are rendered into an offscreen capture of the application's
// size and later drawn into a given drawing context, darkened by a translucent black cover.
#include <memory>

namespace Loom {

class Graphics;
class Image;
class Widget;

class WidgetsFaderEffect {
public:
  virtual ~WidgetsFaderEffect() = default;
  virtual bool IsActive() = 0;
  virtual void Draw(Graphics* g) = 0;
  virtual void DrawWidget(Widget* widget) = 0;
  virtual void Activate() = 0;
  virtual void Update() = 0;
};

class BlackWidgetsFaderEffect : public WidgetsFaderEffect {
public:
  ~BlackWidgetsFaderEffect() override;

  bool IsActive() override { return mActive; }
  // Widgets are captured only between Activate and Draw; a call outside that cycle is ignored.
  void DrawWidget(Widget* widget) override;
  // Leaves g untranslated, unclipped and with the cover colour.
  void Draw(Graphics* g) override;
  void Activate() override;
  void Update() override {}

  bool mActive = false;
  bool mPrepared = false;
  int mCoverAlpha = 128;
  std::shared_ptr<Image> mOffscreenImage;
  std::shared_ptr<Graphics> mOffscreenGraphics;

private:
  // The last cycle's capture, released by Draw but kept for the next cycle of the same size: a
  // modal dialog captures the screen every frame, and a new render target each time costs
  // allocating and clearing two frame-sized buffers. Drawing into it clears it first.
  std::shared_ptr<Image> mSpareImage;
};

}  // namespace Loom
