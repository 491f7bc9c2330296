// The commands of font descriptors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/media/font_data.h"
#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/number_parse.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/string_utils.h"

namespace Loom {

// The handlers behind FontData::ExecuteCommand, gathered in a struct that FontData names as a
// friend so they can reach its private AddLayer_. Each gets the whole command, with the command's
// name at index 0 and its arguments from index 1, and checks its arguments before it changes the
// layer or the defines.
struct FontCommands {
  using Values = std::vector<DataElement*>;
  // What a command leaves for ExecuteCommand: go on to the marks, or an answer of its own.
  enum class Finish { kMarks, kTrue, kFalse };
  // Errors a handler has noticed but not yet reported. ExecuteCommand turns them into one message
  // after the handler returns, which lets a list command skip a bad entry and still apply the
  // others.
  struct Marks {
    bool type = false;
    bool size = false;
  };

  using Handler = Finish (*)(FontData& d, const Values& c, Marks& m);
  // The count includes the command's own name, so Define has 3: name, key and value. Handlers
  // index their arguments without checking, so the count must cover the highest index they use.
  struct Row {
    const wchar_t* name;
    size_t count;
    Handler run;
  };
  static const Row kTable[];

  // Gives the text as written and leaves the output untouched for a list. The list flag must be
  // tested before the cast, as the element's real type depends on it.
  static bool Single(const DataElement* e, std::wstring* text) {
    if (e->mIsList) return false;
    *text = static_cast<const SingleDataElementW*>(e)->mText;
    return true;
  }

  // Only a literal integer: no define or quote resolution.
  static bool Int(const DataElement* e, int* value) {
    std::wstring text;
    return Single(e, &text) && ParseIntWide(text, *value);
  }

  // Exactly one character, and one a block can hold.
  static bool OneChar(const std::wstring& text, wchar_t* ch) {
    // The limit matters where wchar_t is wider than 16 bits; it also means GetChar can't return
    // null for a character accepted here.
    if (text.size() != 1 || static_cast<uint32_t>(text[0]) > 0xFFFF) return false;
    *ch = text[0];
    return true;
  }

  // Marks a type error and hands the reporting to ExecuteCommand, so handlers can return it
  // directly.
  static Finish Type(Marks& m) {
    m.type = true;
    return Finish::kMarks;
  }

  // Reals times 255, toward zero; far outside the int range they stop at its ends.
  static int Scaled(double value) {
    // 0.5 gives 127.5 and so 127, and 1.0 gives 255. The comparison below is written negated so
    // that NaN also takes the lower end, because casting NaN or an out-of-range double to int is
    // undefined.
    const double v = std::trunc(value * 255.0);
    if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
  }

  // Sets a named value, replacing an earlier one under the same upper-cased key. The value may be
  // a list, whose entries are resolved now, the name of another define, or plain text. A key that
  // starts like a literal is a type error.
  static Finish Define(FontData& d, const Values& c, Marks& m) {
    std::wstring name;
    if (!Single(c[1], &name) || StartsLikeLiteral(name)) return Type(m);
    const std::wstring key = ToUpperWide(name);
    auto old = d.mDefines.find(key);
    if (old != d.mDefines.end()) {
      // The map holds raw pointers, so the old value is deleted before its entry goes.
      delete old->second;
      d.mDefines.erase(old);
    }
    DataElement* value = nullptr;
    if (c[2]->mIsList) {
      auto* list = new ListDataElement;
      if (!d.ResolveValues(*static_cast<const ListDataElement*>(c[2]), list)) {
        delete list;
        return Finish::kFalse;
      }
      value = list;
    } else if (const DataElement* named = d.LookupDefine(static_cast<const SingleDataElementW*>(c[2])->mText)) {
      // The new define gets its own copy, since redefining either name later deletes that name's
      // value.
      value = named->Copy();
    } else {
      value = c[2]->Copy();
    }
    d.SetDefine_(key, value);
    return Finish::kMarks;
  }

  // Cuts a row into adjacent rectangles, one for each width, and stores them as a define. Left,
  // top and height come from the given rectangle: (10, 0, 100, 20) with widths 5 and 7 gives (10,
  // 0, 5, 20) and (15, 0, 7, 20).
  static Finish CreateHorzSpanRectList(FontData& d, const Values& c, Marks& m) {
    std::wstring name;
    std::vector<int> rect, widths;
    if (!Single(c[1], &name) || !d.ResolveIntList(c[2], &rect) || rect.size() != 4 || !d.ResolveIntList(c[3], &widths))
      return Type(m);
    auto* list = new ListDataElement;
    // Sums wrap as the 32-bit original's did.
    uint32_t x = static_cast<uint32_t>(rect[0]);
    for (int w : widths) {
      auto* entry = new ListDataElement;
      for (int v : {static_cast<int>(x), rect[1], w, rect[3]}) entry->mElements.push_back(new SingleDataElementW(std::to_wstring(v)));
      list->mElements.push_back(entry);
      x += static_cast<uint32_t>(w);
    }
    d.SetDefine_(ToUpperWide(name), list);
    return Finish::kMarks;
  }

  static Finish SetDefaultPointSize(FontData& d, const Values& c, Marks& m) {
    int size = 0;
    if (!Int(c[1], &size)) return Type(m);
    d.mDefaultPointSize = size;
    return Finish::kMarks;
  }

  static Finish CreateLayer(FontData& d, const Values& c, Marks& m) {
    std::wstring name;
    if (!Single(c[1], &name)) return Type(m);
    // Appended before it is named, because AddLayer_ names the last layer in the list.
    d.mFontLayerList.emplace_back(&d);
    d.AddLayer_(name);
    return Finish::kMarks;
  }

  static Finish CreateLayerFrom(FontData& d, const Values& c, Marks& m) {
    std::wstring name;
    FontLayer* source = nullptr;
    if (!Single(c[1], &name) || !d.ResolveLayer(c[2], &source)) return Type(m);
    // Copies the source as it stands now; later commands on either layer don't affect the other,
    // apart from the image they share. Appending to a list doesn't move its elements, so source
    // stays valid.
    d.mFontLayerList.emplace_back(*source);
    d.AddLayer_(name);
    return Finish::kMarks;
  }

  // Instantiated once for the required tags and once for the excluded ones. Tags are added to
  // those already there, including any taken over by CreateLayerFrom, and stored in upper case.
  template <std::vector<std::wstring> FontLayer::*Tags>
  static Finish LayerTags(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> texts;
    if (!d.ResolveLayer(c[1], &layer) || !d.ResolveTextList(c[2], &texts)) return Type(m);
    for (const std::wstring& text : texts) (layer->*Tags).push_back(ToUpperWide(text));
    return Finish::kMarks;
  }

  // One setter for all plain integer fields, with the field chosen at compile time in the table.
  // The value is stored without a range check.
  template <int FontLayer::*Field>
  static Finish LayerInt(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    int value = 0;
    if (!d.ResolveLayer(c[1], &layer) || !Int(c[2], &value)) return Type(m);
    layer->*Field = value;
    return Finish::kMarks;
  }

  static Finish LayerPointRange(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    int low = 0, high = 0;
    // Both bounds are parsed before either is stored, so a bad one leaves the old range whole.
    if (!d.ResolveLayer(c[1], &layer) || !Int(c[2], &low) || !Int(c[3], &high)) return Type(m);
    layer->mMinPointSize = low;
    layer->mMaxPointSize = high;
    return Finish::kMarks;
  }

  static Finish LayerSetImage(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    std::wstring file;
    if (!d.ResolveLayer(c[1], &layer) || !d.ResolveText(c[2], &file)) return Type(m);
    // A relative file name is taken from the descriptor's own folder. The resolved path is also
    // the cache key, so layers naming the same file share one image.
    const std::string path = ResolvePath(NarrowString(file), GetDirectoryPart(d.mSourceFile, false));
    auto cached = d.mImageMap.find(path);
    if (cached == d.mImageMap.end()) {
      std::shared_ptr<Image> image = d.mApp ? d.mApp->LookupImage(path) : nullptr;
      if (!image) {
        d.ReportError(L"Failed to Load Image");
        // The error has already been shown, so kFalse ends the command without a second message.
        return Finish::kFalse;
      }
      cached = d.mImageMap.emplace(path, std::move(image)).first;
    }
    layer->mImage = cached->second;
    return Finish::kMarks;
  }

  static Finish LayerSetDrawMode(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    int mode = 0;
    // Only 0 and 1 can be set; the default of -1, which keeps the context's mode, can't be
    // restored by this command.
    if (!d.ResolveLayer(c[1], &layer) || !Int(c[2], &mode) || (mode != 0 && mode != 1)) return Type(m);
    layer->mDrawMode = mode;
    return Finish::kMarks;
  }

  template <Color FontLayer::*Field>
  static Finish LayerColor(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    std::vector<double> v;
    if (!d.ResolveLayer(c[1], &layer) || !d.ResolveDoubleList(c[2], &v) || v.size() != 4) return Type(m);
    // The descriptor gives four reals where 1.0 is full strength, which Scaled turns into 255.
    layer->*Field = Color(Scaled(v[0]), Scaled(v[1]), Scaled(v[2]), Scaled(v[3]));
    return Finish::kMarks;
  }

  static Finish LayerSetOffset(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    std::vector<int> v;
    if (!d.ResolveLayer(c[1], &layer) || !d.ResolveIntList(c[2], &v) || v.size() != 2) return Type(m);
    layer->mOffsetX = v[0];
    layer->mOffsetY = v[1];
    return Finish::kMarks;
  }

  // A layer, texts and as many integers.
  static bool ResolveTextsAndInts(FontData& d, const Values& c, Marks& m, FontLayer** layer,
                                  std::vector<std::wstring>* texts, std::vector<int>* ints) {
    // Lists that can't be resolved count as a type error, and lists of different lengths as a size
    // error. Callers return kMarks on false so that ExecuteCommand reports it.
    if (!d.ResolveLayer(c[1], layer) || !d.ResolveTextList(c[2], texts) || !d.ResolveIntList(c[3], ints)) {
      m.type = true;
      return false;
    }
    if (texts->size() != ints->size()) {
      m.size = true;
      return false;
    }
    return true;
  }

  // Characters paired with integers: each pair with one character sets its field.
  template <int CharData::*Field>
  static Finish CharInts(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> chars;
    std::vector<int> values;
    if (!ResolveTextsAndInts(d, c, m, &layer, &chars, &values)) return Finish::kMarks;
    for (size_t i = 0; i < chars.size(); ++i) {
      wchar_t ch;
      if (!OneChar(chars[i], &ch)) {
        m.type = true;
        continue;
      }
      // GetChar creates the block when needed, so widths and orders can be given before the
      // character has an image rectangle.
      layer->GetChar(ch)->*Field = values[i];
    }
    return Finish::kMarks;
  }

  // A layer, characters and a list of as many values.
  struct Pairs {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> chars;
    ListDataElement values;
  };

  // Like ResolveTextsAndInts, but the values stay as elements, since each is itself a list that
  // PairAt resolves later.
  static bool ResolvePairs(FontData& d, const Values& c, Marks& m, Pairs* p) {
    if (!d.ResolveLayer(c[1], &p->layer) || !d.ResolveTextList(c[2], &p->chars) || !d.ResolveList(c[3], &p->values)) {
      m.type = true;
      return false;
    }
    if (p->chars.size() != p->values.mElements.size()) {
      m.size = true;
      return false;
    }
    return true;
  }

  // Pair i as one character and exactly n integers; anything else marks a type error.
  static bool PairAt(FontData& d, const Pairs& p, size_t i, size_t n, Marks& m, wchar_t* ch, std::vector<int>* v) {
    if (OneChar(p.chars[i], ch) && d.ResolveIntList(p.values.mElements[i], v) && v->size() == n) return true;
    m.type = true;
    return false;
  }

  static Finish LayerSetImageMap(FontData& d, const Values& c, Marks& m) {
    Pairs p;
    if (!ResolvePairs(d, c, m, &p)) return Finish::kMarks;
    FontLayer* layer = p.layer;
    // Rectangles are checked against the image's size, so LayerSetImage has to come before this
    // command in the descriptor.
    if (!layer->mImage) {
      d.ReportError(L"Layer image not set");
      return Finish::kFalse;
    }
    // 64-bit, so that adding a position and a size near the int limit can't overflow and slip past
    // the bounds check.
    const int64_t width = layer->mImage->GetWidth();
    const int64_t height = layer->mImage->GetHeight();
    for (size_t i = 0; i < p.chars.size(); ++i) {
      wchar_t ch;
      std::vector<int> r;
      if (!PairAt(d, p, i, 4, m, &ch, &r)) continue;
      // A negative size would let the rectangle start beyond the image.
      if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || int64_t(r[0]) + r[2] > width ||
          int64_t(r[1]) + r[3] > height) {
        d.ReportError(L"Image rectangle out of bounds");
        // Stops at once; rectangles stored by earlier pairs stay, and the default height is not
        // updated.
        return Finish::kFalse;
      }
      layer->GetChar(ch)->mImageRect = Rect(r[0], r[1], r[2], r[3]);
    }
    // Covers every block of the layer, not just the characters of this command. Heights 20 and 22
    // with vertical offsets 3 and 0 give 23. The result replaces a height set earlier by
    // LayerSetDefaultHeight, and offsets set after this command don't count towards it.
    int64_t tallest = 0;
    for (const auto& block : layer->mBlocks) {
      if (!block) continue;
      for (int i = 0; i < FontLayer::kBlockSize; ++i)
        tallest = std::max(tallest, int64_t(block[i].mImageRect.mHeight) + block[i].mOffsetY);
    }
    layer->mDefaultHeight = static_cast<int>(std::min<int64_t>(tallest, std::numeric_limits<int>::max()));
    return Finish::kMarks;
  }

  static Finish LayerSetCharOffsets(FontData& d, const Values& c, Marks& m) {
    Pairs p;
    if (!ResolvePairs(d, c, m, &p)) return Finish::kMarks;
    for (size_t i = 0; i < p.chars.size(); ++i) {
      wchar_t ch;
      std::vector<int> v;
      // A bad pair is skipped with its mark set, and the remaining pairs are still applied.
      if (!PairAt(d, p, i, 2, m, &ch, &v)) continue;
      CharData* entry = p.layer->GetChar(ch);
      entry->mOffsetX = v[0];
      entry->mOffsetY = v[1];
    }
    return Finish::kMarks;
  }

  static Finish LayerSetKerningPairs(FontData& d, const Values& c, Marks& m) {
    FontLayer* layer = nullptr;
    std::vector<std::wstring> pairs;
    std::vector<int> offsets;
    if (!ResolveTextsAndInts(d, c, m, &layer, &pairs, &offsets)) return Finish::kMarks;
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].size() != 2) {
        m.type = true;
        continue;
      }
      // FindChar creates nothing, so an earlier command, such as one setting widths or rectangles,
      // must already have made the first character's block.
      CharData* first = layer->FindChar(pairs[i][0]);
      // Without the first character's block the rest of the command is dropped.
      if (!first) return Finish::kTrue;
      // Only the low 8 bits are kept and read as signed: -3 stays -3, but 200 becomes -56. Offsets
      // therefore have to lie between -128 and 127.
      first->mKerning[pairs[i][1]] = static_cast<int8_t>(static_cast<uint8_t>(offsets[i] & 0xFF));
    }
    return Finish::kMarks;
  }
};

// Template rows pick the field they set by member pointer, so a new integer setting needs only a
// field and a row.
const FontCommands::Row FontCommands::kTable[] = {
    {L"Define", 3, Define},
    {L"CreateHorzSpanRectList", 4, CreateHorzSpanRectList},
    {L"SetDefaultPointSize", 2, SetDefaultPointSize},
    {L"CreateLayer", 2, CreateLayer},
    {L"CreateLayerFrom", 3, CreateLayerFrom},
    {L"LayerRequireTags", 3, LayerTags<&FontLayer::mRequiredTags>},
    {L"LayerExcludeTags", 3, LayerTags<&FontLayer::mExcludedTags>},
    {L"LayerPointRange", 4, LayerPointRange},
    {L"LayerSetPointSize", 3, LayerInt<&FontLayer::mPointSize>},
    {L"LayerSetDefaultHeight", 3, LayerInt<&FontLayer::mDefaultHeight>},
    {L"LayerSetImage", 3, LayerSetImage},
    {L"LayerSetDrawMode", 3, LayerSetDrawMode},
    {L"LayerSetColorMult", 3, LayerColor<&FontLayer::mColorMult>},
    {L"LayerSetColorAdd", 3, LayerColor<&FontLayer::mColorAdd>},
    {L"LayerSetAscent", 3, LayerInt<&FontLayer::mAscent>},
    {L"LayerSetAscentPadding", 3, LayerInt<&FontLayer::mAscentPadding>},
    {L"LayerSetLineSpacingOffset", 3, LayerInt<&FontLayer::mLineSpacingOffset>},
    {L"LayerSetOffset", 3, LayerSetOffset},
    {L"LayerSetCharWidths", 4, CharInts<&CharData::mWidth>},
    {L"LayerSetSpacing", 3, LayerInt<&FontLayer::mSpacing>},
    {L"LayerSetImageMap", 4, LayerSetImageMap},
    {L"LayerSetCharOffsets", 4, LayerSetCharOffsets},
    {L"LayerSetKerningPairs", 4, LayerSetKerningPairs},
    {L"LayerSetBaseOrder", 3, LayerInt<&FontLayer::mBaseOrder>},
    {L"LayerSetCharOrders", 4, CharInts<&CharData::mOrder>},
};

// Finds the row by name, ignoring case, and checks the exact parameter count before running the
// handler. ReportError returns false in every case, so returning its result both shows the message
// and fails the command.
bool FontData::ExecuteCommand(const ListDataElement& command) {
  const FontCommands::Values& c = command.mElements;
  if (c.empty() || c[0]->mIsList) return ReportError(L"Missing Command");
  const std::wstring name = ToUpperWide(static_cast<const SingleDataElementW*>(c[0])->mText);
  for (const FontCommands::Row& row : FontCommands::kTable) {
    if (ToUpperWide(row.name) != name) continue;
    if (c.size() != row.count) return ReportError(L"Invalid Number of Parameters");
    FontCommands::Marks marks;
    switch (row.run(*this, c, marks)) {
      case FontCommands::Finish::kTrue:
        return true;
      case FontCommands::Finish::kFalse:
        return false;
      case FontCommands::Finish::kMarks:
        break;
    }
    // A type error takes precedence over a size mismatch. What the handler stored before marking
    // the error is not undone.
    if (marks.type) return ReportError(L"Invalid Paramater Type");
    if (marks.size) return ReportError(L"List Size Mismatch");
    return true;
  }
  return ReportError(L"Unknown Command");
}

}  // namespace Loom
