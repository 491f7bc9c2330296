/*
 * Holds the storage and error side of a font descriptor. ReadDescriptor records the application
 * and path, then runs the parser, whose commands fill layers that are found by upper-cased name.
 * Each layer keeps its characters in blocks of 256 made on demand, so a font covering few scripts
 * stays small.
 */
#include "framework/media/font_data.h"

#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/string_utils.h"
#include "platform/text.h"

namespace Loom {

// A field added to FontLayer must be added to this list too, or copied layers silently get its
// default. Blocks are copied entry by entry so that changes to the copy don't reach the source.
FontLayer::FontLayer(const FontLayer& other)
    : mOwner(other.mOwner),
      mRequiredTags(other.mRequiredTags),
      mExcludedTags(other.mExcludedTags),
      mColorMult(other.mColorMult),
      mColorAdd(other.mColorAdd),
      mImage(other.mImage),
      mDrawMode(other.mDrawMode),
      mOffsetX(other.mOffsetX),
      mOffsetY(other.mOffsetY),
      mSpacing(other.mSpacing),
      mMinPointSize(other.mMinPointSize),
      mMaxPointSize(other.mMaxPointSize),
      mPointSize(other.mPointSize),
      mAscent(other.mAscent),
      mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight),
      mDefaultHeight(other.mDefaultHeight),
      mLineSpacingOffset(other.mLineSpacingOffset),
      mBaseOrder(other.mBaseOrder) {
  for (int b = 0; b < kBlockCount; ++b) {
    if (!other.mBlocks[b]) continue;
    mBlocks[b].reset(new CharData[kBlockSize]);
    for (int i = 0; i < kBlockSize; ++i) mBlocks[b][i] = other.mBlocks[b][i];
  }
}

// Character 1046 is in block 4, entry 22. A result that isn't null only shows that the block
// exists; the entry itself may still hold defaults.
CharData* FontLayer::FindChar(wchar_t ch) const {
  const uint32_t code = static_cast<uint32_t>(ch);
  if (code >= uint32_t(kBlockCount) * kBlockSize) return nullptr;
  const auto& block = mBlocks[code / kBlockSize];
  return block ? &block[code % kBlockSize] : nullptr;
}

CharData* FontLayer::GetChar(wchar_t ch) {
  const uint32_t code = static_cast<uint32_t>(ch);
  if (code >= uint32_t(kBlockCount) * kBlockSize) return nullptr;
  auto& block = mBlocks[code / kBlockSize];
  if (!block) block.reset(new CharData[kBlockSize]);
  return &block[code % kBlockSize];
}

bool FontData::ReadDescriptor(LoomAppBase* application, const std::string& path) {
  if (mInitialized) return false;
  mApp = application;
  // The stale command is cleared and the header set before parsing, since ReportError puts both
  // into its message.
  mCurrentCmd.clear();
  mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
  mSourceFile = path;
  mInitialized = ParseFile(path);
  return true;
}

bool FontData::ReportError(const std::wstring& text) {
  if (!mApp) return false;
  // The whole texts go to the box, however long.
  std::string message = mFontErrorHeader + platform::wide_to_cp1251(text);
  if (!mCurrentCmd.empty())
    message += " on Line " + std::to_string(mCurrentLineNum) + ":\r\n\r\n" + platform::wide_to_cp1251(mCurrentCmd);
  mApp->ShowFatalError(message);
  return false;
}

// A list fails without a box, while an unknown name is reported here. The cast relies on the list
// check before it.
bool FontData::ResolveLayer(const DataElement* value, FontLayer** layer) {
  *layer = nullptr;
  if (value->mIsList) return false;
  auto it = mFontLayerMap.find(ToUpperWide(static_cast<const SingleDataElementW*>(value)->mText));
  if (it == mFontLayerMap.end()) return ReportError(L"Undefined Layer");
  *layer = it->second;
  return true;
}

// Works on the last list entry, so the caller must append the layer first.
bool FontData::AddLayer_(const std::wstring& name) {
  FontLayer* layer = &mFontLayerList.back();
  if (!mFontLayerMap.emplace(ToUpperWide(name), layer).second) {
    // The new layer stays in the list without a name, and the file goes on.
    ReportError(L"Layer Already Exists");
  }
  return true;
}

}  // namespace Loom
