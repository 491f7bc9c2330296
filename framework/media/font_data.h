#pragma once
// The parsed form of one font descriptor: the layers of an image font with their images,
// per-character rectangles, offsets, widths, kerning and drawing orders, and the descriptor's
// defines. Image fonts share one FontData and only read it after loading.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/color.h"
#include "framework/media/desc_parser.h"

namespace Loom {

class FontData;
class Image;
class LoomAppBase;

class CharData {
public:
  virtual ~CharData() = default;

  Rect mImageRect;
  int mOffsetX = 0;
  int mOffsetY = 0;
  // The following character to the offset between the two.
  std::map<wchar_t, int8_t> mKerning;
  int mWidth = 0;
  int mOrder = 0;
};

class FontLayer {
public:
  static constexpr int kBlockCount = 256;
  static constexpr int kBlockSize = 256;

  explicit FontLayer(FontData* owner) : mOwner(owner) {}
  // Shares the image; copies the tag lists and every block with its kerning tables.
  FontLayer(const FontLayer& other);
  FontLayer& operator=(const FontLayer&) = delete;

  // The block of the character, or null when it has none (also beyond the 16-bit range).
  CharData* FindChar(wchar_t ch) const;
  // The character's entry, its block made with empty entries when absent; null beyond the
  // 16-bit range.
  CharData* GetChar(wchar_t ch);

  FontData* mOwner;
  std::vector<std::wstring> mRequiredTags;
  std::vector<std::wstring> mExcludedTags;
  // Block b holds the characters b * 256 to b * 256 + 255.
  std::unique_ptr<CharData[]> mBlocks[kBlockCount];
  Color mColorMult{255, 255, 255, 255};
  Color mColorAdd{0, 0, 0, 0};
  std::shared_ptr<Image> mImage;
  // -1 keeps the drawing context's mode.
  int mDrawMode = -1;
  int mOffsetX = 0;
  int mOffsetY = 0;
  int mSpacing = 0;
  int mMinPointSize = -1;
  // -1: no upper bound.
  int mMaxPointSize = -1;
  // 0: scaled only by the font's scale.
  int mPointSize = 0;
  int mAscent = 0;
  int mAscentPadding = 0;
  int mHeight = 0;
  int mDefaultHeight = 0;
  int mLineSpacingOffset = 0;
  int mBaseOrder = 0;
};

class FontData : public DescParserW {
public:
  FontData() = default;

  // False at once when already read. Otherwise reads the file; whether every command ran shows
  // in mInitialized.
  bool ReadDescriptor(LoomAppBase* application, const std::string& path);

  // One "FATAL ERROR" box through the application with the file, line and command.
  bool ReportError(const std::wstring& text) override;
  bool ExecuteCommand(const ListDataElement& command) override;
  // The layer a single value names (its own text, upper-cased); "Undefined Layer" when none.
  bool ResolveLayer(const DataElement* value, FontLayer** layer);

  bool mInitialized = false;
  // The image fonts sharing this data; the last one deletes it.
  int mRefCount = 0;
  LoomAppBase* mApp = nullptr;
  int mDefaultPointSize = 0;
  // One image per file within this descriptor.
  std::map<std::string, std::shared_ptr<Image>> mImageMap;
  // A list: the names point into it.
  std::list<FontLayer> mFontLayerList;
  std::map<std::wstring, FontLayer*> mFontLayerMap;
  std::string mSourceFile;
  std::string mFontErrorHeader;

private:
  friend struct FontCommands;

  // Names the layer last appended; a taken name is reported and the layer stays unnamed.
  bool AddLayer_(const std::wstring& name);
};

}  // namespace Loom
