#pragma once
// A font over a GDI font. It measures with GDI on the application's main window, but draws
// through an image font it renders once, on its first drawing, from the GDI glyphs of codes 31 to
// 255 and U+0400 to U+04FF; GDI is never asked to draw after that.
#include <string>

#include "framework/media/font.h"
#include "win32/gdi.h"

namespace Loom {

class ImageFont;
class LoomAppBase;

class SysFont : public Font {
public:
  // On the current application, Cyrillic character set, sized at a fixed 96 dots per inch.
  SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline);
  // Sized at the screen's resolution.
  SysFont(LoomAppBase* application, const std::string& face, int pointSize, int charset, bool bold, bool italic,
          bool underline);
  SysFont& operator=(const SysFont&) = delete;
  ~SysFont() override;

  // The extent GDI gives the text; several lines measure their widest.
  int StringWidth(const std::wstring& text) override;
  // x is the left edge, y the baseline, as for every font.
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) override;
  // Same metrics and application, a GDI font of its own, not yet converted.
  Font* Clone() override;

  HFONT mHFont = nullptr;
  LoomAppBase* mApp = nullptr;
  // Made by the first DrawString.
  ImageFont* mDrawFont = nullptr;

protected:
  SysFont(const SysFont& other);

  void Init(LoomAppBase* application, const std::string& face, int pointSize, int charset, bool bold, bool italic,
            bool underline, bool useScreenResolution);
  // Renders the glyphs into one image and builds the image font over it.
  void CreateImageFont();

private:
  // The context every measuring call works on: the main window's, or the screen's without one.
  HWND Window_() const;
  // Keeps a handle even when GDI refuses to make the font.
  void TakeHandle_(HFONT font);
};

}  // namespace Loom
