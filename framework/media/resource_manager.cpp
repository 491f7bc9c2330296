/*
 * Turns an XML manifest into records of images, sounds and fonts, grouped by section, and loads,
 * counts and releases the objects behind them. Parsing walks from the root through the Resources
 * sections to their entries and creates records without loading anything. Loading then works on a
 * group, one entry per step, or on a single id when it is fetched. The type maps own the records,
 * while the group lists hold plain pointers to them. Errors pass through one recorder, which keeps
 * the first failure and stops further group steps until a new group load begins.
 */
#include "framework/media/resource_manager.h"

#include <cstring>
#include <cwchar>
#include <strings.h>

#include "framework/media/asset_misses.h"
#include "framework/media/image_font.h"
#include "framework/media/font_data.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_types.h"
#include "framework/media/sound_manager.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/sys_font.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/string_utils.h"
#include "framework/shell/xml_parser.h"
#include "q/critical_section.h"

namespace Loom {

namespace {

// Registration of records may run from loader threads of several managers.
quern::CriticalSection& RegistrationLock() {
  static quern::CriticalSection section;
  return section;
}

// The result points into the element's own attributes, so it lasts only until the element is
// changed. Null means absent; an attribute with empty text gives a pointer to an empty string.
const std::wstring* FindAttribute(const XMLElement& element, const wchar_t* name) {
  auto it = element.attributes.find(name);
  return it == element.attributes.end() ? nullptr : &it->second;
}

bool HasAttribute(const XMLElement& element, const wchar_t* name) { return FindAttribute(element, name) != nullptr; }

std::string NarrowAttribute(const XMLElement& element, const wchar_t* name) {
  const std::wstring* value = FindAttribute(element, name);
  return value ? NarrowString(*value) : std::string();
}

// "%d" of the attribute, or the fallback when absent or unreadable.
int IntAttribute(const XMLElement& element, const wchar_t* name, int fallback) {
  const std::wstring* value = FindAttribute(element, name);
  int result = fallback;
  // A failed conversion leaves the fallback in place, and reading stops at the first character
  // that does not fit: "12px" gives 12.
  if (value) std::swscanf(value->c_str(), L"%d", &result);
  return result;
}

// Numbers separated by ",", each read from where the previous "," ended.
void ReadIntList(const std::wstring& text, std::vector<int>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    int value = 0;
    // An item without a number adds nothing, so later values move up: "10,,30" gives {10, 30}.
    if (std::swscanf(text.c_str() + start, L"%d", &value) == 1) out.push_back(value);
    const size_t comma = text.find(L',', start);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
}

std::string WithoutTrailingSlash(std::string text) {
  if (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

std::string FontPathKey(std::string path) {
  NormalizePath(path);
  return path;
}

}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  // Ignores letter case, so a map ordered by this treats "Logo" and "LOGO" as one key.
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

// The reset to -1 makes a second call do nothing and tells LoadNextEntry that the sound has to be
// loaded again.
void ResourceManager::SoundRes::ReleaseObject() {
  if (mSoundId >= 0 && mApp && mApp->GetSoundManager()) mApp->GetSoundManager()->ReleaseSound(mSoundId);
  mSoundId = -1;
}

ResourceManager::ResourceManager(LoomAppBase* application) : mApp(application) {}

ResourceManager::~ResourceManager() {
  // Sounds give their ids back through the application, so it must still be alive here. The group
  // lists below are only cleared: they hold the same pointers, and deleting through them too would
  // free records twice.
  for (ResMap* map : {&mImages, &mSounds, &mFonts}) {
    for (auto& entry : *map) {
      entry.second->ReleaseObject();
      delete entry.second;
    }
    map->clear();
  }
  mGroups.clear();
  mLoadedGroups.clear();
  mGroupReferences.clear();
}

// Keeps the first failure: later calls change nothing until BeginLoadingGroup or LoadGroup clears
// it. Line and file are added only while ParseManifestFile has its parser. The result is always
// false, so a caller can record and fail in one return statement.
bool ResourceManager::RecordError(const std::string& text) {
  if (mFailed) return false;
  mFailed = true;
  mError = text;
  if (mXMLParser) {
    if (mXMLParser->LineNumber() > 0) mError += " on Line " + std::to_string(mXMLParser->LineNumber());
    if (!mXMLParser->FileName().empty()) mError += " in File '" + mXMLParser->FileName() + "'";
  }
  return false;
}

bool ResourceManager::ParseManifestFile(const std::string& file) {
  mXMLParser = std::make_unique<XMLParser>();
  if (!mXMLParser->Open(file)) RecordError("Resource file not found: " + file);

  XMLElement element;
  bool foundRoot = false;
  while (!mXMLParser->Failed()) {
    if (!mXMLParser->ReadElement(element)) {
      if (mXMLParser->Failed()) RecordError(NarrowString(mXMLParser->ErrorText()));
      break;
    }
    if (element.type == XMLElement::TYPE_START) {
      foundRoot = element.value == L"ResourceManifest";
      break;
    }
  }
  // The groups after a wrong root are still read; the parse reports the failure.
  if (!foundRoot) RecordError("Expecting ResourceManifest tag");
  ParseResources_();
  mXMLParser.reset();
  return !mFailed;
}

// End tags at this level, such as the root's own, match neither branch and are passed over; stray
// text is an error.
bool ResourceManager::ParseResources_() {
  XMLElement element;
  while (!mXMLParser->Failed()) {
    if (!mXMLParser->ReadElement(element)) break;
    if (element.type == XMLElement::TYPE_START) {
      if (element.value != L"Resources") return RecordError("Invalid Section '" + NarrowString(element.value) + "'");
      mCurrentGroup = NarrowAttribute(element, L"id");
      // A repeated section id finds the existing list, so its entries join that group.
      mCurrentList = &mGroups[mCurrentGroup];
      if (mCurrentGroup.empty()) return RecordError("No id specified.");
      if (!ReadGroup()) return false;
    } else if (element.type == XMLElement::TYPE_TEXT) {
      return RecordError("Element Not Expected '" + NarrowString(element.value) + "'");
    }
  }
  if (mXMLParser->Failed()) return RecordError(NarrowString(mXMLParser->ErrorText()));
  return true;
}

// Consumes the tag that closes an entry; a child element or text there is an error. ReadGroup
// depends on this, since it takes the next end tag it sees as the end of its own section.
bool ResourceManager::ReadEntryEnd_() {
  XMLElement element;
  if (!mXMLParser->ReadElement(element)) {
    if (mXMLParser->Failed()) return RecordError(NarrowString(mXMLParser->ErrorText()));
    return RecordError("Unexpected element found.");
  }
  if (element.type != XMLElement::TYPE_END) return RecordError("Unexpected element found.");
  return true;
}

bool ResourceManager::ReadGroup() {
  XMLElement element;
  for (;;) {
    if (!mXMLParser->ReadElement(element)) {
      if (mXMLParser->Failed()) RecordError(NarrowString(mXMLParser->ErrorText()));
      return false;
    }
    if (element.type == XMLElement::TYPE_START) {
      bool read;
      if (element.value == L"Image") {
        read = ReadImageEntry(element);
      } else if (element.value == L"Sound") {
        read = ReadSoundEntry(element);
      } else if (element.value == L"Font") {
        read = ReadFontEntry(element);
      } else if (element.value == L"SetDefaults") {
        read = ReadDefaultsEntry(element);
      } else {
        return RecordError("Invalid Section '" + NarrowString(element.value) + "'");
      }
      if (!read || !ReadEntryEnd_()) return false;
    } else if (element.type == XMLElement::TYPE_TEXT) {
      return RecordError("Element Not Expected '" + NarrowString(element.value) + "'");
    } else if (element.type == XMLElement::TYPE_END) {
      return true;
    }
  }
}

// Fills in the path, id and group, then registers the record. On success the map owns it; on
// failure it was not inserted, so the caller still owns it and has to delete it.
bool ResourceManager::ReadCommonAttributes(const XMLElement& element, BaseRes* resource, ResMap& map) {
  quern::ScopedLock lock(RegistrationLock());
  const std::string path = NarrowAttribute(element, L"path");
  if (path.empty()) return RecordError("No path specified.");

  resource->mAttributes = element.attributes;
  resource->mFromProgram = false;
  // The default folder is not put before a path starting with '!'. Of these, "!program" alone sets
  // mFromProgram, which keeps LoadNextEntry and the Fetch methods from loading the entry.
  if (path[0] == '!') {
    resource->mPath = path;
    resource->mFromProgram = path == "!program";
  } else {
    resource->mPath = mDefaultPath + path;
  }
  // With the prefix "UI_", id="Logo" becomes "UI_Logo"; without an id the name is taken from the
  // path.
  if (HasAttribute(element, L"id")) {
    resource->mId = mDefaultIdPrefix + NarrowAttribute(element, L"id");
  } else {
    resource->mId = mDefaultIdPrefix + GetFileNamePart(resource->mPath, true);
  }
  resource->mGroup = mCurrentGroup;

  // Ids are unique per type across all groups, so an image and a font may share one. Inserting
  // before the list is extended keeps a refused record, which the caller deletes, from leaving a
  // dangling pointer in the group.
  if (!map.emplace(resource->mId, resource).second) return RecordError("Resource already defined.");
  if (mCurrentList) mCurrentList->push_back(resource);
  return true;
}

bool ResourceManager::ReadSoundEntry(const XMLElement& element) {
  auto* resource = new SoundRes(mApp);
  if (!ReadCommonAttributes(element, resource, mSounds)) {
    delete resource;
    return false;
  }
  if (const std::wstring* volume = FindAttribute(element, L"volume")) std::swscanf(volume->c_str(), L"%lf", &resource->mVolume);
  resource->mPan = IntAttribute(element, L"pan", 0);
  return true;
}

bool ResourceManager::ReadImageEntry(const XMLElement& element) {
  auto* resource = new ImageRes();
  if (!ReadCommonAttributes(element, resource, mImages)) {
    delete resource;
    return false;
  }
  if (HasAttribute(element, L"alphaimage")) resource->mAlphaImage = mDefaultPath + NarrowAttribute(element, L"alphaimage");
  if (HasAttribute(element, L"alphagrid")) resource->mAlphaGrid = mDefaultPath + NarrowAttribute(element, L"alphagrid");
  resource->mVariant = NarrowAttribute(element, L"variant");
  // For this and the other flags only the attribute's presence counts: noalpha="0" still clears
  // mAutoFindAlpha.
  resource->mAutoFindAlpha = !HasAttribute(element, L"noalpha");
  resource->mPalletize16 = HasAttribute(element, L"a4r4g4b4");
  resource->mA8R8G8B8 = HasAttribute(element, L"a8r8g8b8");
  resource->mPurgeBits = mApp ? mApp->mPurgeImageBits : false;
  resource->mMinSubdivide = HasAttribute(element, L"minsubdivide");
  resource->mRows = IntAttribute(element, L"rows", 1);
  resource->mCols = IntAttribute(element, L"cols", 1);
  if (const std::wstring* colour = FindAttribute(element, L"alphacolor")) {
    unsigned int value = resource->mAlphaColor;
    std::swscanf(colour->c_str(), L"%x", &value);
    resource->mAlphaColor = value;
  }

  CelAnimation& animation = resource->mAnimation;
  if (const std::wstring* anim = FindAttribute(element, L"anim")) {
    const std::wstring type = ToUpperWide(*anim);
    if (type == L"NONE") {
      animation.mAnimationType = CelAnimation::kNone;
    } else if (type == L"ONCE") {
      animation.mAnimationType = CelAnimation::kOnce;
    } else if (type == L"PINGPONG") {
      animation.mAnimationType = CelAnimation::kPingPong;
    } else if (type == L"LOOP") {
      animation.mAnimationType = CelAnimation::kLoop;
    } else {
      // No delete here: the record is already registered, so mImages owns it.
      return RecordError("Invalid animation type.");
    }
  }
  if (animation.mAnimationType != CelAnimation::kNone) {
    animation.mFrameDelay = IntAttribute(element, L"framedelay", animation.mFrameDelay);
    const int beginDelay = IntAttribute(element, L"begindelay", 0);
    const int endDelay = IntAttribute(element, L"enddelay", 0);
    if (const std::wstring* delays = FindAttribute(element, L"perframedelay")) ReadIntList(*delays, animation.mPerFrameDelays);
    if (const std::wstring* map = FindAttribute(element, L"framemap")) ReadIntList(*map, animation.mFrameMap);
    // Compute runs once the delays and lists are read, and gets the longer side of the cel grid: 1
    // row and 8 columns pass 8.
    animation.Compute(resource->mRows > resource->mCols ? resource->mRows : resource->mCols, beginDelay, endDelay);
  }
  return true;
}

bool ResourceManager::ReadFontEntry(const XMLElement& element) {
  auto* resource = new FontRes();
  if (!ReadCommonAttributes(element, resource, mFonts)) {
    delete resource;
    return false;
  }
  resource->mImagePath = NarrowAttribute(element, L"image");
  resource->mTags = NarrowAttribute(element, L"tags");
  if (resource->mPath.compare(0, 5, "!sys:") == 0) {
    resource->mSysFont = true;
    resource->mSize = IntAttribute(element, L"size", -1);
    // The fallback of -1 makes a missing size fail the same test as zero. As with images, the map
    // already owns the record.
    if (resource->mSize <= 0) return RecordError("SysFont needs point size");
    resource->mBold = HasAttribute(element, L"bold");
    resource->mItalic = HasAttribute(element, L"italic");
    resource->mShadow = HasAttribute(element, L"shadow");
    resource->mUnderline = HasAttribute(element, L"underline");
  }
  return true;
}

// The defaults apply to the entries that follow, in later sections too, until replaced. "images"
// and "images/" both give the folder "images/", while the id prefix gets no slash.
bool ResourceManager::ReadDefaultsEntry(const XMLElement& element) {
  if (HasAttribute(element, L"path")) mDefaultPath = WithoutTrailingSlash(NarrowAttribute(element, L"path")) + "/";
  if (HasAttribute(element, L"idprefix")) mDefaultIdPrefix = WithoutTrailingSlash(NarrowAttribute(element, L"idprefix"));
  return true;
}

bool ResourceManager::LoadImageEntry(ImageRes* resource) {
  std::shared_ptr<Image> image = mApp ? mApp->LookupImage(resource->mPath) : GetResourceImage(resource->mPath);
  auto* memoryImage = dynamic_cast<MemoryImage*>(image.get());
  if (!memoryImage) {
    ReportAssetMiss(AssetMissKind::Image, resource->mPath);
    return RecordError("Failed to load image: " + resource->mPath);
  }

  resource->mImage = image;
  memoryImage->mPurgeWish = resource->mPurgeBits;
  // The image gets its own copy of the animation, so the record keeps its settings for a reload
  // after a release.
  if (resource->mAnimation.mAnimationType != CelAnimation::kNone)
    memoryImage->mCelAnimation = std::make_unique<CelAnimation>(resource->mAnimation);
  memoryImage->mCelRows = resource->mRows;
  memoryImage->mCelColumns = resource->mCols;
  if (resource->mPurgeBits) memoryImage->PurgeBits();
  OnEntryLoaded(resource);
  return true;
}

bool ResourceManager::LoadSoundEntry(SoundRes* resource) {
  SoundManager* sounds = mApp ? mApp->GetSoundManager() : nullptr;
  // Without a sound manager the id stays -1, and the entry fails with the same text as when no id
  // is free.
  const int id = sounds ? sounds->FindFreeSoundId() : -1;
  if (id < 0) return RecordError("Out of free sound ids");
  if (!sounds->LoadSound(id, resource->mPath)) {
    ReportAssetMiss(AssetMissKind::Sound, resource->mPath);
    return RecordError("Failed to load sound: " + resource->mPath);
  }
  if (resource->mVolume >= 0) sounds->SetDefaultVolume(id, resource->mVolume);
  if (resource->mPan != 0) sounds->SetDefaultPan(id, resource->mPan);
  // Stored only after the load has worked, so a failed entry stays at -1 and can be tried again.
  resource->mSoundId = id;
  OnEntryLoaded(resource);
  return true;
}

// Tries the sources in order: a system font, a separate image left to the caller, a font another
// record already loaded from the same normalized path, then a "!ref:" id or the file lookup. mFont
// is set only after the checks and tags, so a failed entry can be tried again.
bool ResourceManager::LoadFontEntry(FontRes* resource) {
  std::shared_ptr<Font> font;
  if (resource->mSysFont) {
    font = std::make_shared<SysFont>(resource->mPath.substr(5), resource->mSize, resource->mBold, resource->mItalic,
                                     resource->mUnderline);
  } else if (!resource->mImagePath.empty()) {
    // Fonts over a separate image are made by the caller.
    OnEntryLoaded(resource);
    // Counts as success although mFont is not set here, so a group load moves on to the next
    // entry.
    return true;
  } else {
    const std::string key = FontPathKey(resource->mPath);
    for (const auto& entry : mFonts) {
      auto* other = static_cast<FontRes*>(entry.second);
      if (other != resource && other->mFont && FontPathKey(other->mPath) == key) {
        font = other->mFont;
        break;
      }
    }
    if (!font) {
      if (resource->mPath.compare(0, 5, "!ref:") == 0) {
        const std::string refId = resource->mPath.substr(5);
        // FindFont loads nothing, so the font referred to must be loaded already, for instance by
        // an earlier entry of the group.
        font = FindFont(refId);
        if (!font) return RecordError("Ref font not found: " + refId);
      } else {
        font = mApp ? mApp->LookupFont(resource->mPath) : GetResourceFont(resource->mPath);
      }
    }
  }

  auto* imageFont = dynamic_cast<ImageFont*>(font.get());
  // An image font also needs its data present and initialized; for other font classes a non-null
  // object is enough.
  if (!font || (imageFont && (!imageFont->mFontData || !imageFont->mFontData->mInitialized))) {
    ReportAssetMiss(AssetMissKind::Font, resource->mPath);
    return RecordError("Failed to load font: " + resource->mPath);
  }
  if (imageFont && !resource->mTags.empty()) {
    // Tags beyond the first 1023 characters are ignored.
    const std::string tags = resource->mTags.substr(0, 1023);
    size_t start = 0;
    while (start < tags.size()) {
      // Adjacent separators give empty pieces, which are skipped: "a, b" yields "a", an empty
      // piece and "b", so two tags are added.
      const size_t end = tags.find_first_of(", \r\n\t", start);
      const std::string tag = tags.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!tag.empty()) imageFont->AddTag(tag);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    imageFont->EnsureLayers();
  }
  resource->mFont = font;
  OnEntryLoaded(resource);
  return true;
}

// Loads at most one entry per call, passing over those already loaded. BeginLoadingGroup must come
// first, as it sets mPosition. False means that the list is finished or that an entry failed;
// mFailed tells which.
bool ResourceManager::LoadNextEntry() {
  if (mFailed || !mCurrentList) return false;
  while (mPosition != mCurrentList->end()) {
    // Advancing before the load means that a failed entry is not met again in this pass.
    BaseRes* resource = *mPosition++;
    if (resource->mFromProgram) continue;
    switch (resource->mType) {
      case kImage: {
        auto* image = static_cast<ImageRes*>(resource);
        if (!dynamic_cast<MemoryImage*>(image->mImage.get())) return LoadImageEntry(image);
        break;
      }
      case kSound: {
        auto* sound = static_cast<SoundRes*>(resource);
        if (sound->mSoundId == -1) return LoadSoundEntry(sound);
        break;
      }
      case kFont: {
        auto* font = static_cast<FontRes*>(resource);
        if (!font->mFont) return LoadFontEntry(font);
        break;
      }
    }
  }
  return false;
}

// Clears an earlier error, goes to the first entry and counts one reference, which a ReleaseGroup
// call has to balance. An unknown name creates an empty group, so stepping through it ends at once
// without an error.
void ResourceManager::BeginLoadingGroup(const std::string& group) {
  mError.clear();
  mFailed = false;
  mCurrentGroup = group;
  mCurrentList = &mGroups[group];
  mPosition = mCurrentList->begin();
  ++mGroupReferences[group];
}

bool ResourceManager::LoadGroup(const std::string& group) {
  mError.clear();
  mFailed = false;
  BeginLoadingGroup(group);
  // The reference is already counted here: after two loads the count is 2, the first ReleaseGroup
  // leaves 1 and returns, and the second reaches 0 and frees the objects.
  if (IsGroupLoaded(group)) return true;
  while (LoadNextEntry()) {
  }
  // Entries loaded before the failure stay loaded and the group stays unmarked, so another
  // LoadGroup walks the list again and loads what is still lacking.
  if (mFailed) return false;
  MarkGroupLoaded(group);
  return true;
}

void ResourceManager::ReleaseGroup(const std::string& group) {
  auto found = mGroupReferences.find(group);
  // A group that was never begun may still hold objects, since the Fetch methods load without
  // counting a reference; it is released at once.
  if (found == mGroupReferences.end()) {
    mGroupReferences[group] = 0;
  } else if (--found->second != 0) {
    return;
  }
  ReleaseGroupEntries(mImages, group);
  ReleaseGroupEntries(mSounds, group);
  ReleaseGroupEntries(mFonts, group);
  mLoadedGroups.erase(group);
}

// Releases the objects but keeps the records, so they can be loaded again. An empty name matches
// every record.
void ResourceManager::ReleaseGroupEntries(ResMap& map, const std::string& group) {
  for (auto& entry : map) {
    if (group.empty() || entry.second->mGroup == group) entry.second->ReleaseObject();
  }
}

int ResourceManager::CountGroupEntries(const std::string& group) const {
  int count = 0;
  for (const ResMap* map : {&mImages, &mSounds, &mFonts}) {
    // An empty name counts whole maps, "!program" entries included; a named group leaves those
    // out, as LoadNextEntry does.
    if (group.empty()) {
      count += static_cast<int>(map->size());
      continue;
    }
    for (const auto& entry : *map) {
      if (entry.second->mGroup == group && !entry.second->mFromProgram) ++count;
    }
  }
  return count;
}

// Loads on demand. When that load fails, two misses are reported: the path in LoadImageEntry and
// the id here.
std::shared_ptr<Image> ResourceManager::FetchImage(const std::string& id) {
  std::shared_ptr<Image> image = FetchImage_(id);
  if (!image) ReportAssetMiss(AssetMissKind::Image, id);
  return image;
}

std::shared_ptr<Image> ResourceManager::FetchImage_(const std::string& id) {
  auto found = mImages.find(id);
  if (found == mImages.end()) return nullptr;
  auto* resource = static_cast<ImageRes*>(found->second);
  if (dynamic_cast<MemoryImage*>(resource->mImage.get())) return resource->mImage;
  if (resource->mFromProgram) return nullptr;
  return LoadImageEntry(resource) ? resource->mImage : nullptr;
}

std::shared_ptr<Font> ResourceManager::FetchFont(const std::string& id) {
  std::shared_ptr<Font> font = FetchFont_(id);
  if (!font) ReportAssetMiss(AssetMissKind::Font, id);
  return font;
}

std::shared_ptr<Font> ResourceManager::FetchFont_(const std::string& id) {
  auto found = mFonts.find(id);
  if (found == mFonts.end()) return nullptr;
  auto* resource = static_cast<FontRes*>(found->second);
  if (resource->mFont) return resource->mFont;
  // A "!program" font is returned only once its mFont has been set; its path is not loaded.
  if (resource->mFromProgram) return nullptr;
  return LoadFontEntry(resource) ? resource->mFont : nullptr;
}

// Returns what is loaded now and starts no load, unlike FetchImage; an unknown id and an unloaded
// entry both give null and a reported miss.
std::shared_ptr<Image> ResourceManager::FindImage(const std::string& id) const {
  auto found = mImages.find(id);
  std::shared_ptr<Image> image = found == mImages.end() ? nullptr : static_cast<ImageRes*>(found->second)->mImage;
  if (!image) ReportAssetMiss(AssetMissKind::Image, id);
  return image;
}

std::shared_ptr<Font> ResourceManager::FindFont(const std::string& id) const {
  auto found = mFonts.find(id);
  std::shared_ptr<Font> font = found == mFonts.end() ? nullptr : static_cast<FontRes*>(found->second)->mFont;
  if (!font) ReportAssetMiss(AssetMissKind::Font, id);
  return font;
}

// The image must be loaded beforehand, as nothing is loaded here. The exception carries mError,
// which holds the first failure since the last clear.
std::shared_ptr<Image> ResourceManager::GetImageOrThrow(const std::string& id) {
  auto found = mImages.find(id);
  if (found != mImages.end()) {
    auto* resource = static_cast<ImageRes*>(found->second);
    if (dynamic_cast<MemoryImage*>(resource->mImage.get())) return resource->mImage;
  }
  ReportAssetMiss(AssetMissKind::Image, id);
  RecordError("Image resource not found: " + id);
  throw ResourceManagerException(mError);
}

int ResourceManager::GetSoundOrThrow(const std::string& id) {
  auto found = mSounds.find(id);
  if (found != mSounds.end()) {
    const int soundId = static_cast<SoundRes*>(found->second)->mSoundId;
    // A known sound that is not loaded has -1 and is treated like an unknown id.
    if (soundId != -1) return soundId;
  }
  ReportAssetMiss(AssetMissKind::Sound, id);
  RecordError("Sound resource not found: " + id);
  throw ResourceManagerException(mError);
}

std::shared_ptr<Font> ResourceManager::GetFontOrThrow(const std::string& id) {
  auto found = mFonts.find(id);
  if (found != mFonts.end()) {
    auto* resource = static_cast<FontRes*>(found->second);
    // A font over a separate image counts as missing until its mFont is set.
    if (resource->mFont) return resource->mFont;
  }
  ReportAssetMiss(AssetMissKind::Font, id);
  RecordError("Font resource not found: " + id);
  throw ResourceManagerException(mError);
}

}  // namespace Loom
