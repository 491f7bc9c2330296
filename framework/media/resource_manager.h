#pragma once
// Images, sounds and fonts declared by id in "ResourceManifest" files, loaded and released group
// by group. Only the first error since the last group load is kept; it carries the manifest's
// line and file while one is being read.
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "framework/media/cel_animation.h"
#include "framework/shell/app_services.h"

namespace Loom {

class Font;
class Image;
class LoomAppBase;
class XMLParser;
struct XMLElement;

// Orders group names ignoring ASCII case.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Holds the manager's error text at the moment of the throw.
class ResourceManagerException : public std::exception {
public:
  explicit ResourceManagerException(const std::string& text) : mText(text) {}
  std::string mText;
};

class ResourceManager : public AppResourceManager {
public:
  enum ResType { kImage = 0, kSound = 1, kFont = 2 };

  struct BaseRes {
    virtual ~BaseRes() = default;
    virtual void ReleaseObject() {}

    int mType = kImage;
    std::string mId;
    std::string mGroup;
    std::string mPath;
    std::map<std::wstring, std::wstring> mAttributes;
    bool mFromProgram = false;
  };

  struct ImageRes : BaseRes {
    ImageRes() { mType = kImage; }
    void ReleaseObject() override { mImage.reset(); }

    std::shared_ptr<Image> mImage;
    std::string mAlphaImage;
    std::string mAlphaGrid;
    std::string mVariant;
    bool mAutoFindAlpha = true;
    bool mPalletize16 = false;
    bool mA8R8G8B8 = false;
    bool mPurgeBits = false;
    bool mMinSubdivide = false;
    int mRows = 1;
    int mCols = 1;
    uint32_t mAlphaColor = 0xFFFFFF;
    CelAnimation mAnimation;
  };

  struct SoundRes : BaseRes {
    explicit SoundRes(LoomAppBase* application) : mApp(application) { mType = kSound; }
    void ReleaseObject() override;

    LoomAppBase* mApp;
    int mSoundId = -1;
    double mVolume = -1.0;
    int mPan = 0;
  };

  struct FontRes : BaseRes {
    FontRes() { mType = kFont; }
    void ReleaseObject() override {
      mFont.reset();
      mImage.reset();
    }

    std::shared_ptr<Font> mFont;
    std::shared_ptr<Image> mImage;
    std::string mImagePath;
    std::string mTags;
    bool mSysFont = false;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    bool mShadow = false;
    int mSize = 0;
  };

  using ResMap = std::map<std::string, BaseRes*>;
  using ResList = std::list<BaseRes*>;

  explicit ResourceManager(LoomAppBase* application);
  ~ResourceManager() override;
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  bool ParseManifestFile(const std::string& file);

  virtual bool LoadNextEntry();
  virtual void OnEntryLoaded(BaseRes* resource) {}
  virtual void BeginLoadingGroup(const std::string& group);
  virtual void MarkGroupLoaded(const std::string& group) { mLoadedGroups.insert(group); }
  virtual bool LoadGroup(const std::string& group);
  virtual void ReleaseGroup(const std::string& group);
  bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }
  int CountGroupEntries(const std::string& group) const;

  virtual std::shared_ptr<Image> GetImageOrThrow(const std::string& id);
  virtual int GetSoundOrThrow(const std::string& id);
  virtual std::shared_ptr<Font> GetFontOrThrow(const std::string& id);

  // Load on demand; empty for an unknown id or a failed load. Every empty answer here and from
  // the Find and OrThrow forms is reported as an asset miss (framework/media/asset_misses.h).
  std::shared_ptr<Image> FetchImage(const std::string& id);
  std::shared_ptr<Font> FetchFont(const std::string& id);
  // Only what is loaded.
  std::shared_ptr<Image> FindImage(const std::string& id) const;
  std::shared_ptr<Font> FindFont(const std::string& id) const;

  // Keeps only the first error; always false.
  bool RecordError(const std::string& text);
  std::string GetErrorText() const { return mError; }
  bool HadError() const { return mFailed; }

  const ResMap& GetImages() const { return mImages; }
  const ResMap& GetSounds() const { return mSounds; }
  const ResMap& GetFonts() const { return mFonts; }

protected:
  virtual bool ReadCommonAttributes(const XMLElement& element, BaseRes* resource, ResMap& map);
  virtual bool ReadSoundEntry(const XMLElement& element);
  virtual bool ReadImageEntry(const XMLElement& element);
  virtual bool ReadFontEntry(const XMLElement& element);
  virtual bool ReadDefaultsEntry(const XMLElement& element);
  virtual bool ReadGroup();
  virtual void ReleaseGroupEntries(ResMap& map, const std::string& group);
  virtual bool LoadImageEntry(ImageRes* resource);
  virtual bool LoadFontEntry(FontRes* resource);
  virtual bool LoadSoundEntry(SoundRes* resource);

  ResMap mImages;
  ResMap mSounds;
  ResMap mFonts;
  std::unique_ptr<XMLParser> mXMLParser;
  std::string mError;
  bool mFailed = false;
  LoomAppBase* mApp;
  std::string mCurrentGroup;
  std::string mDefaultPath;
  std::string mDefaultIdPrefix;
  std::map<std::string, ResList, NoCaseLess> mGroups;
  ResList* mCurrentList = nullptr;
  ResList::iterator mPosition;
  std::set<std::string, NoCaseLess> mLoadedGroups;
  std::map<std::string, int> mGroupReferences;

private:
  bool ParseResources_();
  std::shared_ptr<Image> FetchImage_(const std::string& id);
  std::shared_ptr<Font> FetchFont_(const std::string& id);
  bool ReadEntryEnd_();
};

}  // namespace Loom
