/*
 * Cuts images out of shared atlas textures described by small link files. A request turns the
 * image path into a link path, parses that link once, decodes its texture on first use and counts
 * each image handed out. When such an image goes away it reaches Release through the hook set in
 * Get, and the last one drops the texture. The maps are touched only under mMutex, and dropped
 * textures are let go after it is unlocked.
 */
#include "framework/media/shared_image_cache.h"

#include <cctype>
#include <cstdlib>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/memory_image.h"
#include "framework/shell/pak_fopen.h"

namespace Loom {

namespace {

const size_t kLinkBytes = 1024;

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Four numbers, each after optional blanks, one non-blank separator character between them.
bool ParseRect(const char* p, int rect[4]) {
  // Values collect here first, so a list that breaks off early leaves rect as it was. For "10,
  // 20,30,40" strtol stops at the first comma, the comma is skipped, and the next strtol passes
  // over the blank itself.
  int values[4];
  int count = 0;
  while (count < 4) {
    char* end = nullptr;
    long value = std::strtol(p, &end, 10);
    if (end == p) break;
    values[count++] = static_cast<int>(value);
    p = end;
    if (count == 4) break;
    while (*p && IsBlank(*p)) ++p;
    if (!*p) break;
    ++p;
  }
  if (count != 4) return false;
  for (int i = 0; i < 4; ++i) rect[i] = values[i];
  return true;
}

void ApplyLine(const std::string& line, ImageLink& link) {
  static const std::string kRect = "rect=";
  static const std::string kTexture = "texture=";
  if (line.compare(0, kRect.size(), kRect) == 0) {
    ParseRect(line.c_str() + kRect.size(), link.rect);
  } else if (line.compare(0, kTexture.size(), kTexture) == 0) {
    link.texture = line.substr(kTexture.size());
  }
}

// The ok flag tells a missing or unopenable file from an empty one, which succeeds with empty
// text.
std::string ReadLinkFile(const std::string& path, bool* ok) {
  *ok = false;
  if (!ImageCodecs::FileExists(path)) return std::string();
  PFILE* file = PakFOpen(path.c_str(), "rb");
  if (!file) return std::string();
  char buffer[kLinkBytes];
  int read = PakFRead(buffer, 1, static_cast<int>(kLinkBytes), file);
  PakFClose(file);
  *ok = true;
  return std::string(buffer, read > 0 ? static_cast<size_t>(read) : 0);
}

}  // namespace

ImageLink ParseImageLink(const std::string& text) {
  ImageLink link;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty()) line.pop_back();
    ApplyLine(line, link);
  }
  // The text after the last line feed has no line ending to lose, so it is kept whole.
  ApplyLine(text.substr(start), link);
  return link;
}

// For "images/ui/a.png" and "..\atlas.png" the folder starts as "images/ui", one step up makes it
// "images", and the result is "images/atlas.png".
std::string LinkedTexturePath(const std::string& imagePath, const std::string& texture) {
  size_t slash = imagePath.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : imagePath.substr(0, slash);
  std::string rest = texture;
  while (rest.compare(0, 3, "..\\") == 0) {
    rest.erase(0, 3);
    size_t cut = folder.rfind('/');
    if (cut == std::string::npos) {
      folder.clear();
      break;
    }
    folder.erase(cut);
  }
  return folder.empty() ? rest : folder + "/" + rest;
}

SharedImageCache& SharedImageCache::Get() {
  // The cache is never deleted, so images destroyed during program exit can still call Release.
  static SharedImageCache* cache = [] {
    // Linked images give their texture back here when they go away.
    Image::sReleaseCachedImage = [](Image* parent) { Get().Release(parent); };
    return new SharedImageCache;
  }();
  return *cache;
}

std::shared_ptr<MemoryImage> SharedImageCache::GetLinkedImage(const std::string& imagePath, bool commitBits) {
  std::lock_guard<std::mutex> hold(mMutex);
  size_t dot = imagePath.rfind('.');
  std::string linkPath = (dot == std::string::npos ? imagePath : imagePath.substr(0, dot)) + ".ilnk";
  auto found = mLinks.find(linkPath);
  if (found == mLinks.end()) {
    bool ok = false;
    std::string text = ReadLinkFile(linkPath, &ok);
    if (!ok) return nullptr;
    // A parsed link stays until Clear, so later edits to its file go unseen. A missing link file
    // isn't remembered and is looked for again on each request.
    found = mLinks.emplace(linkPath, ParseImageLink(text)).first;
  }
  const ImageLink& link = found->second;
  std::string texturePath = LinkedTexturePath(imagePath, link.texture);

  std::shared_ptr<MemoryImage> texture;
  auto cached = mTextures.find(texturePath);
  if (cached == mTextures.end()) {
    std::unique_ptr<ImageCodecs::Image> decoded(ImageCodecs::LoadImageFile(texturePath, true));
    if (!decoded) return nullptr;
    texture = std::make_shared<MemoryImage>();
    texture->mPath = texturePath;
    texture->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), commitBits);
    mTextures[texturePath] = texture;
    // The count starts at 1 for the image made below. The key is the raw pointer because Release
    // gets nothing else; the stored path leads back to mTextures.
    mUses[texture.get()] = Use{texturePath, 1};
  } else {
    texture = cached->second;
    if (!texture) return nullptr;
    ++mUses[texture.get()].count;
  }

  auto image = std::make_shared<MemoryImage>();
  image->mCachedParent = true;
  image->SetAtlasParent(texture, link.rect);
  return image;
}

void SharedImageCache::Release(Image* texture) {
  std::shared_ptr<MemoryImage> dropped;  // freed after the lock is let go
  std::lock_guard<std::mutex> hold(mMutex);
  auto use = mUses.find(texture);
  // Clear empties mUses, so a release of a texture that has no entry any more ends here.
  if (use == mUses.end()) return;
  if (--use->second.count > 0) return;
  auto cached = mTextures.find(use->second.path);
  if (cached != mTextures.end()) {
    dropped = std::move(cached->second);
    mTextures.erase(cached);
  }
  mUses.erase(use);
}

void SharedImageCache::Clear() {
  // Declared before the lock and so destroyed after it: textures that die here do so with the
  // mutex free.
  std::map<std::string, std::shared_ptr<MemoryImage>> dropped;
  std::lock_guard<std::mutex> hold(mMutex);
  dropped.swap(mTextures);
  mUses.clear();
  mLinks.clear();
}

int SharedImageCache::GetUseCount(const std::string& texturePath) {
  std::lock_guard<std::mutex> hold(mMutex);
  auto cached = mTextures.find(texturePath);
  if (cached == mTextures.end()) return 0;
  auto use = mUses.find(cached->second.get());
  return use == mUses.end() ? 0 : use->second.count;
}

}  // namespace Loom
