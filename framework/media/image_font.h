#pragma once
// The layered bitmap font. Its glyphs come from the layers of a font descriptor (shared by every
// copy of the font); the font's point size and tags choose which layers take part, and layers
// made for another size are scaled into a glyph strip of their own. Drawing sorts every glyph of
// every layer into 256 drawing-order buckets and draws them bucket by bucket, so a shadow layer
// lies under the faces of the whole text.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/color.h"
#include "framework/media/font.h"

namespace Loom {

class FontData;
class FontLayer;
class Image;
class LoomAppBase;

// One layer chosen for the current point size, scale and tags.
class ActiveFontLayer {
public:
  static constexpr int kBlockCount = 256;
  static constexpr int kBlockSize = 256;

  explicit ActiveFontLayer(FontLayer* baseLayer) : mBaseLayer(baseLayer) {}
  // Shares the image, copies the rectangle blocks.
  ActiveFontLayer(const ActiveFontLayer& other);
  ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
  virtual ~ActiveFontLayer() = default;

  // Where the character's glyph lies in mImage: its own block, else block 0's entry of the
  // same low byte; null when neither exists.
  const Rect* FindRect(uint32_t code) const;

  FontLayer* mBaseLayer;
  // The base layer's image, or a strip made for this size.
  std::shared_ptr<Image> mImage;
  bool mScaled = false;
  // One block for each block the base layer has.
  std::unique_ptr<Rect[]> mRectBlocks[kBlockCount];
};

class ImageFont : public Font {
public:
  // Reads the descriptor; whether it loaded shows in the data's mInitialized.
  ImageFont(LoomAppBase* application, const std::string& descriptorPath);
  // One layer, unnamed, over the image (owned from now on); the caller fills its characters.
  explicit ImageFont(Image* image);
  ImageFont(const ImageFont& other);
  ImageFont& operator=(const ImageFont&) = delete;
  ~ImageFont() override;

  // Reads the descriptor again into data of its own; tags and scale stay.
  void Reload();

  int GetMemorySize() override;
  int StringWidth(const std::wstring& text) override;
  int CharWidth(wchar_t ch) override;
  int CharWidthKern(wchar_t ch, wchar_t previous) override;
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) override;
  Font* Clone() override;

  virtual void BuildActiveLayers();
  // drawnRects receives one rectangle per glyph drawn; width the text's advance. Both may be null.
  virtual void DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip,
                            std::list<Rect>* drawnRects, int* width);
  // Narrow text: each byte a character 0 to 255, from block 0 only.
  virtual void DrawStringExNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                  const Rect& clip, std::list<Rect>* drawnRects, int* width);
  virtual int CharWidthNarrow(char ch);
  virtual int CharWidthKernNarrow(char ch, char previous);
  virtual int StringWidthNarrow(const std::string& text);
  virtual void DrawStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                const Rect& clip);
  // The size, scale and tag setters only mark the layers stale; the next measure or drawing
  // rebuilds them, and the metrics change only then.
  virtual void SetPointSize(int size);
  virtual int GetPointSize() { return mPointSize; }
  virtual void SetScale(double scale);
  virtual int GetDefaultPointSize();
  // Tags compare upper-cased.
  virtual bool AddTag(const std::string& tag);
  virtual bool RemoveTag(const std::string& tag);
  virtual bool HasTag(const std::string& tag);
  // The define's value as text; empty when there is none.
  virtual std::wstring GetDefine(const std::string& name);
  virtual void EnsureLayers();

  FontData* mFontData = nullptr;
  int mPointSize = 0;
  std::vector<std::wstring> mTags;
  bool mPrepared = false;
  std::list<ActiveFontLayer> mActiveLayers;
  double mScale = 1.0;

private:
  template <typename Text>
  int StringWidth_(const Text& text);
  int CharWidthKern_(uint32_t code, uint32_t previous);
  // A letter beyond ASCII that no layer has a picture for: drawn as a hollow box as wide as an
  // "n", so that a folder's name never loses a letter or shows another one of block 0.
  bool IsStandIn_(uint32_t code);
  int StandInWidth_();
  template <typename Text>
  void DrawStringEx_(Graphics* g, int x, int y, const Text& text, const Color& color, std::list<Rect>* drawnRects,
                     int* width, int noColorLevel);
  void BuildStrip_(ActiveFontLayer* active);
  // New data of its own from the descriptor, and the layers built for it.
  void Read_(LoomAppBase* application, const std::string& path);
  void ReleaseData_();
  // The characters drawn in their own colours, from the "nocolorcharlist" define.
  void ReadNoColorChars_();

  std::wstring mNoColorChars;
};

}  // namespace Loom
