#pragma once
// Atlas textures shared by the images that link into them through ".ilnk" files. Resource loaders
// run on worker threads, so every operation holds the cache's own mutex.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Loom {

class Image;
class MemoryImage;

// One ".ilnk" file: a rectangle of a texture.
struct ImageLink {
  int rect[4] = {0, 0, 0, 0};  // x, y, width, height
  std::string texture;
};

// Reads the first 1024 bytes' worth of link text. Lines are taken to end in CR LF: each line
// before a line feed loses its last character, whatever it is.
ImageLink ParseImageLink(const std::string& text);

// The texture path of a link read for imagePath: relative to the image's folder, each leading
// "..\" one folder up.
std::string LinkedTexturePath(const std::string& imagePath, const std::string& texture);

class SharedImageCache {
 public:
  // The process's cache.
  static SharedImageCache& Get();

  // An image cut from the linked texture, or null without a usable link. The image gives its
  // use of the texture back through Release when it goes away.
  std::shared_ptr<MemoryImage> GetLinkedImage(const std::string& imagePath, bool commitBits);
  void Release(Image* texture);
  void Clear();

  // How many linked images use the texture of that path; 0 when it is not cached.
  int GetUseCount(const std::string& texturePath);

 private:
  struct Use {
    std::string path;
    int count = 0;
  };

  std::mutex mMutex;
  std::map<std::string, std::shared_ptr<MemoryImage>> mTextures;
  std::map<Image*, Use> mUses;
  std::map<std::string, ImageLink> mLinks;
};

}  // namespace Loom
