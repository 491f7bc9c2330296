/*
 * Measures and draws text with bitmap glyphs that come from one or more layers laid over each
 * other. Font data, shared between copies by a reference count, holds the layers; each font keeps
 * its own list of those that suit its point size and tags, with glyphs rescaled where needed.
 * Changing size, scale or tags only clears mPrepared, and the next measuring or drawing call
 * rebuilds the list. Drawing queues glyphs in a pool common to all image fonts, then plays them
 * back by order value while holding one lock.
 */
#include "framework/media/image_font.h"

#include <algorithm>

#include "framework/media/font_data.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/image_font_pool.h"
#include "framework/media/memory_image.h"
#include "framework/shell/string_utils.h"
#include "q/critical_section.h"

namespace Loom {

namespace {

// The character's entry in the layer: its own block, else block 0's entry of the same low byte
// (codes beyond the 16-bit range have no block of their own); null when neither exists.
const CharData* FindEntry(const FontLayer& layer, uint32_t code) {
  if (const CharData* own = layer.FindChar(wchar_t(code))) return own;
  return layer.mBlocks[0] ? &layer.mBlocks[0][code % FontLayer::kBlockSize] : nullptr;
}

int KerningOf(const CharData& entry, uint32_t next) {
  auto it = entry.mKerning.find(wchar_t(next));
  return it == entry.mKerning.end() ? 0 : it->second;
}

// How a layer made for point size p is scaled in a font of point size s and scale k.
class LayerScale {
public:
  LayerScale(const FontLayer& layer, int pointSize, double scale)
      : mLayerSize(layer.mPointSize), mScale(scale), mProduct(double(pointSize) * scale) {}

  // A layer size of 0 means the layer names no size of its own, so only the scale counts. A layer
  // made for 12 in a font of size 18 at scale 1 has ratio 1.5.
  double Ratio() const { return mLayerSize == 0 ? mScale : mProduct / mLayerSize; }
  // The size times scale is formed first, then the value is multiplied and divided.
  int operator()(int v) const {
    // With product 18 and layer size 12, 7 becomes 126 / 12 = 10.5 and is cut to 10. Multiplying
    // by a rounded ratio instead could fall just short of a whole number and lose a pixel.
    return Graphics::Trunc(mLayerSize == 0 ? v * mScale : v * mProduct / mLayerSize);
  }

private:
  int mLayerSize;
  double mScale;
  double mProduct;
};

// One channel of the layer's colour transform: capped at 255, not below.
int TransformChannel(int multiplier, int channel, int addend) {
  // Multiplier 128, channel 255 and addend 10 give 138; multiplier 255, channel 200 and addend 100
  // give 300, which becomes 255.
  return int(std::min<long long>(255, (long long)multiplier * channel / 255 + addend));
}

uint32_t CodeOf(wchar_t ch) { return uint32_t(ch); }
// Going through uint8_t keeps bytes from 0x80 up in range: where char is signed, 0xE9 would
// otherwise turn into 4294967273.
uint32_t CodeOf(char ch) { return uint8_t(ch); }

}  // namespace

// The copy has rectangles of its own but shares the image and still points at the same base layer,
// so it is valid only while that font data lives.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseLayer(other.mBaseLayer), mImage(other.mImage), mScaled(other.mScaled) {
  for (int b = 0; b < kBlockCount; ++b) {
    if (!other.mRectBlocks[b]) continue;
    mRectBlocks[b].reset(new Rect[kBlockSize]);
    std::copy(other.mRectBlocks[b].get(), other.mRectBlocks[b].get() + kBlockSize, mRectBlocks[b].get());
  }
}

const Rect* ActiveFontLayer::FindRect(uint32_t code) const {
  // Falls back to block 0 by the same rule as FindEntry, so the rectangle and the metrics describe
  // the same glyph.
  if (code < uint32_t(kBlockCount) * kBlockSize && mRectBlocks[code / kBlockSize])
    return &mRectBlocks[code / kBlockSize][code % kBlockSize];
  return mRectBlocks[0] ? &mRectBlocks[0][code % kBlockSize] : nullptr;
}

ImageFont::ImageFont(LoomAppBase* application, const std::string& descriptorPath) {
  Read_(application, descriptorPath);
}

// Overwrites mFontData without releasing it, so a caller that already holds data must release it
// first. The point size has to be set before the layers are chosen. On a reload it goes back to
// the descriptor's default, while tags and scale stay as they were.
void ImageFont::Read_(LoomAppBase* application, const std::string& path) {
  mFontData = new FontData;
  mFontData->mRefCount = 1;
  mFontData->ReadDescriptor(application, path);
  mPointSize = mFontData->mDefaultPointSize;
  ReadNoColorChars_();
  BuildActiveLayers();
  mPrepared = true;
}

ImageFont::ImageFont(Image* image) : mFontData(new FontData) {
  mFontData->mRefCount = 1;
  mFontData->mInitialized = true;
  mPointSize = mFontData->mDefaultPointSize;
  mFontData->mFontLayerList.emplace_back(mFontData);
  FontLayer& layer = mFontData->mFontLayerList.back();
  mFontData->mFontLayerMap[L""] = &layer;
  // The layer takes ownership of the image, so the caller must not delete it.
  layer.mImage.reset(image);
  layer.mDefaultHeight = image ? image->GetHeight() : 0;
  layer.mAscent = layer.mDefaultHeight;
}

// Both fonts use the same data and the count goes up by one. Active layers are copied only if they
// are current; otherwise the copy starts with none and builds them on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTags(other.mTags),
      mPrepared(other.mPrepared),
      mActiveLayers(other.mPrepared ? other.mActiveLayers : std::list<ActiveFontLayer>()),
      mScale(other.mScale),
      mNoColorChars(other.mNoColorChars) {
  if (mFontData) ++mFontData->mRefCount;
}

ImageFont::~ImageFont() {
  mActiveLayers.clear();
  ReleaseData_();
}

// The last font to let go deletes the data. The pointer is cleared either way, so a second call
// does nothing.
void ImageFont::ReleaseData_() {
  if (mFontData && --mFontData->mRefCount == 0) delete mFontData;
  mFontData = nullptr;
}

void ImageFont::Reload() {
  if (!mFontData) return;
  // Both values are copied out first, because releasing the data may delete the object they are
  // read from. Other fonts that share the old data keep it; only this font moves to the newly read
  // one.
  LoomAppBase* application = mFontData->mApp;
  const std::string path = mFontData->mSourceFile;
  // The active layers point into the old data.
  mActiveLayers.clear();
  ReleaseData_();
  Read_(application, path);
}

int ImageFont::GetMemorySize() {
  if (!mFontData) return 80;
  return 537 + int(mFontData->mSourceFile.size()) + 1172 * int(mActiveLayers.size());
}

void ImageFont::SetPointSize(int size) {
  mPointSize = size;
  mPrepared = false;
}

void ImageFont::SetScale(double scale) {
  mScale = scale;
  mPrepared = false;
}

int ImageFont::GetDefaultPointSize() { return mFontData ? mFontData->mDefaultPointSize : 0; }

// Tags are stored in upper case, which makes these lookups ignore case; the layers' own tags are
// compared with them exactly. A tag already held returns false and causes no rebuild. Adding one
// can also switch a layer off, through its excluded tags.
bool ImageFont::AddTag(const std::string& tag) {
  if (HasTag(tag)) return false;
  mTags.push_back(ToUpperWide(WidenBytes(tag)));
  mPrepared = false;
  return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
  auto it = std::find(mTags.begin(), mTags.end(), ToUpperWide(WidenBytes(tag)));
  if (it == mTags.end()) return false;
  mTags.erase(it);
  mPrepared = false;
  return true;
}

bool ImageFont::HasTag(const std::string& tag) {
  return std::find(mTags.begin(), mTags.end(), ToUpperWide(WidenBytes(tag))) != mTags.end();
}

std::wstring ImageFont::GetDefine(const std::string& name) {
  if (!mFontData) return std::wstring();
  const DataElement* value = mFontData->LookupDefine(WidenBytes(name));
  return value ? DescParserW::ValueToText(value) : std::wstring();
}

void ImageFont::ReadNoColorChars_() {
  std::wstring t = GetDefine("nocolorcharlist");
  const size_t open = t.find(L'(');
  if (open != std::wstring::npos) t.erase(open, 1);
  const size_t close = t.rfind(L')');
  if (close != std::wstring::npos) t.erase(close, 1);
  // The separators go; a comma listed as a value shows as two commas in a row and comes back.
  size_t kept = std::wstring::npos;
  // Three commas in a row stand for a listed comma between its two separators: a,,,b shrinks to ab
  // with kept at 1, and the insertion gives a,b. The leftmost comma goes first, so later erasures
  // never fall before kept.
  for (size_t p = t.find(L','); p != std::wstring::npos; p = t.find(L',')) {
    if (p + 1 < t.size() && t[p + 1] == L',') kept = p;
    t.erase(p, 1);
  }
  if (kept != std::wstring::npos) t.insert(kept, 1, L',');
  // Spaces go last because kept is an index into the text that still has them.
  t.erase(std::remove(t.begin(), t.end(), L' '), t.end());
  mNoColorChars = t;
}

void ImageFont::EnsureLayers() {
  if (mPrepared) return;
  BuildActiveLayers();
  mPrepared = true;
}

void ImageFont::BuildActiveLayers() {
  // Without initialised data the previous list and metrics stay as they are.
  if (!mFontData || !mFontData->mInitialized) return;
  mActiveLayers.clear();
  mAscent = mAscentPadding = mHeight = mLineSpacingOffset = 0;
  bool first = true;
  for (FontLayer& layer : mFontData->mFontLayerList) {
    if (mPointSize < layer.mMinPointSize) continue;
    // A maximum of -1 means the layer has no upper size limit.
    if (mPointSize > layer.mMaxPointSize && layer.mMaxPointSize != -1) continue;
    auto held = [this](const std::wstring& tag) { return std::find(mTags.begin(), mTags.end(), tag) != mTags.end(); };
    if (!std::all_of(layer.mRequiredTags.begin(), layer.mRequiredTags.end(), held)) continue;
    if (std::any_of(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), held)) continue;

    mActiveLayers.emplace_back(&layer);
    ActiveFontLayer& active = mActiveLayers.back();
    const LayerScale scaled(layer, mPointSize, mScale);
    // A layer is used as it stands only at scale 1 and at its own size, or when it names no size.
    // Then it shares the layer's image and copies the rectangles; otherwise BuildStrip_ supplies
    // both.
    if (mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize)) {
      BuildStrip_(&active);
    } else {
      active.mImage = layer.mImage;
      for (int b = 0; b < FontLayer::kBlockCount; ++b) {
        if (!layer.mBlocks[b]) continue;
        active.mRectBlocks[b].reset(new Rect[FontLayer::kBlockSize]);
        for (int i = 0; i < FontLayer::kBlockSize; ++i) active.mRectBlocks[b][i] = layer.mBlocks[b][i].mImageRect;
      }
    }

    mAscent = std::max(mAscent, scaled(layer.mAscent));
    mHeight = std::max(mHeight, scaled(layer.mHeight ? layer.mHeight : layer.mDefaultHeight));
    const int padding = scaled(layer.mAscentPadding);
    const int lineOffset = scaled(layer.mLineSpacingOffset);
    // The first layer sets the value outright, because the initial 0 would distort the comparison.
    // Paddings 3 and 5 must give 3, and line offsets -2 and -1 must give -1.
    mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
    mLineSpacingOffset = first ? lineOffset : std::max(mLineSpacingOffset, lineOffset);
    first = false;
  }
}

// Every character of every block the layer has, empty ones included, side by side in one row,
// stretched from the layer image, then reduced to a palette.
void ImageFont::BuildStrip_(ActiveFontLayer* active) {
  const FontLayer& layer = *active->mBaseLayer;
  const LayerScale scaled(layer, mPointSize, mScale);
  int x = 0;
  int stripHeight = 0;
  for (int b = 0; b < FontLayer::kBlockCount; ++b) {
    if (!layer.mBlocks[b]) continue;
    active->mRectBlocks[b].reset(new Rect[FontLayer::kBlockSize]);
    for (int i = 0; i < FontLayer::kBlockSize; ++i) {
      const Rect& source = layer.mBlocks[b][i].mImageRect;
      // Each width is cut to whole pixels before it is added, so rectangles neither overlap nor
      // leave gaps. At ratio 1.5, widths 7 and 5 become 10 and 7: the second starts at 10 and the
      // strip is 17 wide. All of this precedes the drawing because the strip's size must be known
      // to create it.
      const int w = scaled(source.mWidth);
      const int h = scaled(source.mHeight);
      active->mRectBlocks[b][i] = Rect(x, 0, w, h);
      stripHeight = std::max(stripHeight, h);
      x += w;
    }
  }
  auto strip = std::make_shared<MemoryImage>(mFontData->mApp);
  strip->Create(x, stripHeight);
  active->mImage = strip;
  active->mScaled = true;
  // A layer without an image still gets its rectangles, over a strip nothing is drawn on.
  if (layer.mImage) {
    Graphics g(strip.get());
    for (int b = 0; b < FontLayer::kBlockCount; ++b) {
      if (!layer.mBlocks[b]) continue;
      for (int i = 0; i < FontLayer::kBlockSize; ++i) {
        const Rect& dest = active->mRectBlocks[b][i];
        if (dest.mWidth > 0 && dest.mHeight > 0)
          g.DrawImage(layer.mImage.get(), dest, layer.mBlocks[b][i].mImageRect);
      }
    }
  }
  // Comes last, since the palette has to be made from the finished pixels.
  strip->Palletize();
}

// True for a code from 0x80 up that has no glyph with a width of its own in any active layer.
// FindEntry is not used because its fallback would let 0x0141 pass for 0x41 when block 1 is
// absent. With no active layers the answer is false, so nothing is drawn or counted.
bool ImageFont::IsStandIn_(uint32_t code) {
  if (code < 0x80) return false;
  for (const ActiveFontLayer& active : mActiveLayers) {
    const CharData* own = code <= 0xFFFF ? active.mBaseLayer->FindChar(wchar_t(code)) : nullptr;
    if (own && own->mWidth > 0) return false;
  }
  return !mActiveLayers.empty();
}

int ImageFont::StandInWidth_() {
  const int n = CharWidthKern_('n', 0);
  return n > 0 ? n : std::max(3, GetHeight() / 2);
}

// The result is the widest advance over the layers. Kerning is looked up in the previous
// character's entry and scaled together with the layer's spacing; a previous of 0 adds neither.
// Width 8, kerning -2 and spacing 1 at ratio 1 give 7.
int ImageFont::CharWidthKern_(uint32_t code, uint32_t previous) {
  EnsureLayers();
  if (IsStandIn_(code)) return StandInWidth_();
  bool any = false;
  int widest = 0;
  for (const ActiveFontLayer& active : mActiveLayers) {
    const FontLayer& layer = *active.mBaseLayer;
    const LayerScale scaled(layer, mPointSize, mScale);
    const CharData* entry = FindEntry(layer, code);
    // Neither its block nor block 0: the layer adds nothing for it.
    if (!entry) continue;
    int kern = 0;
    if (previous != 0) {
      const CharData* before = FindEntry(layer, previous);
      kern = scaled((before ? KerningOf(*before, code) : 0) + layer.mSpacing);
    }
    const int w = scaled(entry->mWidth) + kern;
    // The flag lets the first layer's value stand even when kerning makes it negative, where a
    // plain maximum with 0 would hide it.
    widest = any ? std::max(widest, w) : w;
    any = true;
  }
  return widest;
}

int ImageFont::CharWidthKern(wchar_t ch, wchar_t previous) { return CharWidthKern_(CodeOf(ch), CodeOf(previous)); }
int ImageFont::CharWidth(wchar_t ch) { return CharWidthKern(ch, 0); }
int ImageFont::CharWidthKernNarrow(char ch, char previous) { return CharWidthKern_(CodeOf(ch), CodeOf(previous)); }
int ImageFont::CharWidthNarrow(char ch) { return CharWidthKernNarrow(ch, 0); }

template <typename Text>
int ImageFont::StringWidth_(const Text& text) {
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) width += CharWidthKern_(CodeOf(text[i]), i ? CodeOf(text[i - 1]) : 0);
  return width;
}

int ImageFont::StringWidth(const std::wstring& text) { return StringWidth_(text); }
int ImageFont::StringWidthNarrow(const std::string& text) { return StringWidth_(text); }

void ImageFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) {
  DrawStringEx(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                 const Rect& clip) {
  DrawStringExNarrow(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                             const Rect& /*clip*/, std::list<Rect>* drawnRects, int* width) {
  // The clip argument is not used, and 255 is the level that makes no-colour characters white.
  DrawStringEx_(g, x, y, text, color, drawnRects, width, 255);
}

// A no-colour character of narrow text comes out black where wide text gives white.
void ImageFont::DrawStringExNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                   const Rect& /*clip*/, std::list<Rect>* drawnRects, int* width) {
  DrawStringEx_(g, x, y, text, color, drawnRects, width, 0);
}

Font* ImageFont::Clone() { return new ImageFont(*this); }

// Queues every glyph of every active layer into the order buckets of the shared command pool,
// then draws the buckets in order. Nothing here allocates once the layers are built.
template <typename Text>
void ImageFont::DrawStringEx_(Graphics* g, int x, int y, const Text& text, const Color& color,
                              std::list<Rect>* drawnRects, int* width, int noColorLevel) {
  // The command pool and the bucket lists are globals, so the lock has to last until playback has
  // read the final command. Old heads and tails are cleared first, since they still point at
  // commands of the previous string.
  quern::ScopedLock lock(gImageFontLock);
  std::fill(std::begin(gGlyphBucketHeads), std::end(gGlyphBucketHeads), nullptr);
  std::fill(std::begin(gGlyphBucketTails), std::end(gGlyphBucketTails), nullptr);
  if (drawnRects) drawnRects->clear();
  if (!mFontData || !mFontData->mInitialized) {
    if (width) *width = 0;
    return;
  }
  EnsureLayers();
  const bool tinted = g->GetTintImages();
  // Glyphs are images, so tinting must be on for each command's colour to show. The caller's
  // setting comes back at the end.
  g->SetTintImages(true);

  int used = 0;
  int pen = x;
  bool cut = false;
  for (size_t i = 0; i < text.size() && !cut; ++i) {
    const uint32_t ch = CodeOf(text[i]);
    const uint32_t next = i + 1 < text.size() ? CodeOf(text[i + 1]) : 0;
    if (IsStandIn_(ch)) {
      const int w = StandInWidth_();
      const int h = std::max(3, GetAscent() * 2 / 3);
      const Rect box(pen + 1, y - h, std::max(3, w - 2), h);
      const Color was = g->GetColor();
      g->SetColor(color);
      g->DrawRect(box);
      g->SetColor(was);
      if (drawnRects) drawnRects->push_back(box);
      pen += w;
      continue;
    }
    const bool noColor = mNoColorChars.find(wchar_t(ch)) != std::wstring::npos;
    // Starting from pen means that kerning can shrink an advance to nothing but never move the pen
    // backwards.
    int advance = pen;
    for (const ActiveFontLayer& active : mActiveLayers) {
      const FontLayer& layer = *active.mBaseLayer;
      const CharData* entry = FindEntry(layer, ch);
      const Rect* source = active.FindRect(ch);
      if (!entry || !source) continue;
      const LayerScale scaled(layer, mPointSize, mScale);
      int px, py, w, kern;
      // Here the pair's kerning goes with the first character, where measuring adds it to the
      // second; within one layer the total is the same. The last character gets neither kerning
      // nor spacing.
      const int kernBase = next != 0 ? KerningOf(*entry, next) + layer.mSpacing : 0;
      if (scaled.Ratio() == 1.0) {
        px = pen + entry->mOffsetX + layer.mOffsetX;
        py = y + entry->mOffsetY + layer.mOffsetY - layer.mAscent;
        w = entry->mWidth;
        kern = kernBase;
      } else {
        // Offsets are summed before scaling, so each position is rounded once. Vertically the
        // distance above the baseline is what gets cut: ascent 11 with no offsets at ratio 1.5 is
        // 16.5, so the glyph starts at y - 16.
        px = pen + scaled(entry->mOffsetX + layer.mOffsetX);
        py = y - scaled(layer.mAscent - entry->mOffsetY - layer.mOffsetY);
        w = scaled(entry->mWidth);
        kern = next != 0 ? scaled(kernBase) : 0;
      }
      const Color& mult = layer.mColorMult;
      const Color& add = layer.mColorAdd;
      const int alpha = TransformChannel(mult.mAlpha, color.mAlpha, add.mAlpha);
      // Only red, green and blue are replaced for a no-colour character; its alpha still goes
      // through the layer's transform.
      int red = noColorLevel, green = noColorLevel, blue = noColorLevel;
      if (!noColor) {
        red = TransformChannel(mult.mRed, color.mRed, add.mRed);
        green = TransformChannel(mult.mGreen, color.mGreen, add.mGreen);
        blue = TransformChannel(mult.mBlue, color.mBlue, add.mBlue);
      }
      // Orders may be negative, so 128 moves them into the bucket range: 0 lands in 128, -200 is
      // held at 0 and 200 at 255.
      const int bucket = std::max(0, std::min(255, entry->mOrder + layer.mBaseOrder + 128));
      // A full pool ends the text here. The pen stays before this character, so the reported width
      // covers only those completed.
      if (used == kGlyphCommandCount) {
        cut = true;
        break;
      }
      GlyphCommand& command = gGlyphCommands[used++];
      command.image = active.mImage.get();
      command.x = px;
      command.y = py;
      command.source_x = source->mX;
      command.source_y = source->mY;
      command.source_width = source->mWidth;
      command.source_height = source->mHeight;
      command.draw_mode = layer.mDrawMode;
      command.red = red;
      command.green = green;
      command.blue = blue;
      command.alpha = alpha;
      command.next = nullptr;
      // Adding at the tail keeps text order, and layer order within a character, for glyphs of
      // equal order.
      if (gGlyphBucketTails[bucket])
        gGlyphBucketTails[bucket]->next = &command;
      else
        gGlyphBucketHeads[bucket] = &command;
      gGlyphBucketTails[bucket] = &command;
      // The source size is already the drawn size, because scaled layers take their rectangles
      // from the strip.
      if (drawnRects) drawnRects->push_back(Rect(px, py, source->mWidth, source->mHeight));
      advance = std::max(advance, pen + w + kern);
    }
    if (!cut) pen = advance;
  }
  if (width) *width = pen - x;

  const Color drawingColor = g->GetColor();
  for (GlyphCommand* head : gGlyphBucketHeads) {
    for (GlyphCommand* command = head; command; command = command->next) {
      // A draw mode of -1 means the context's own mode. Restoring it after each glyph keeps one
      // layer's mode from reaching the next command.
      const int mode = g->GetDrawMode();
      if (command->draw_mode != -1) g->SetDrawMode(command->draw_mode);
      g->SetColor(Color(command->red, command->green, command->blue, command->alpha));
      if (command->image)
        g->DrawImage(command->image, command->x, command->y,
                     Rect(command->source_x, command->source_y, command->source_width, command->source_height));
      g->SetDrawMode(mode);
    }
  }
  g->SetColor(drawingColor);
  g->SetTintImages(tinted);
}

}  // namespace Loom
