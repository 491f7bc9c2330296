// Icon resources: pictures named per resource number, decoded once and shared by handle.
#include <png.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/icon_resource.h"
#include "platform/window/window_state.h"
#include "win32/errors.h"

namespace platform {
namespace window {

namespace {

struct Icons {
  std::mutex lock;
  // Holds paths only; nothing is read from disk until LoadIconA first asks for the number.
  std::map<int, std::string> paths;
  // Owns the pictures. A handle is the address of one of them, so dropping an entry that was
  // handed out would leave its handle without a match in icon_image.
  std::map<int, std::shared_ptr<const IconImage>> loaded;
};

// Never destroyed: handles may outlive statics.
Icons& icons() {
  static Icons* i = new Icons;
  return *i;
}

std::shared_ptr<const IconImage> decode_png(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
  image.format = PNG_FORMAT_BGRA;  // little-endian A8R8G8B8 words
  auto icon = std::make_shared<IconImage>();
  icon->width = static_cast<int>(image.width);
  icon->height = static_cast<int>(image.height);
  // One element per pixel, which matches the row stride of 0 passed below: rows follow each other
  // without padding.
  icon->argb.resize(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, icon->argb.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return icon;
}

}  // namespace

std::shared_ptr<const IconImage> icon_image(HICON icon) {
  if (!icon) return nullptr;
  Icons& i = icons();
  std::lock_guard<std::mutex> g(i.lock);
  // Searches by address and never dereferences the handle, so an unknown one just gives null. The
  // returned shared pointer keeps the picture alive after the lock is released.
  for (const auto& [id, image] : i.loaded)
    if (reinterpret_cast<HICON>(const_cast<IconImage*>(image.get())) == icon) return image;
  return nullptr;
}

}  // namespace window

void set_icon_resource(int id, const std::string& png_path) {
  window::Icons& i = window::icons();
  std::lock_guard<std::mutex> g(i.lock);
  // A picture already decoded for this number stays in use; the new path counts only for a number
  // not decoded yet.
  i.paths[id] = png_path;
}

void clear_icon_resources() {
  window::Icons& i = window::icons();
  std::lock_guard<std::mutex> g(i.lock);
  // Leaves loaded alone, so handles already given out still resolve, while LoadIconA fails for the
  // numbers because it looks up the path first.
  i.paths.clear();
}

}  // namespace platform

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  const ULONG_PTR number = reinterpret_cast<ULONG_PTR>(name);
  platform::window::Icons& i = platform::window::icons();
  std::lock_guard<std::mutex> g(i.lock);
  const int id = static_cast<int>(number);
  // A resource number fits in 16 bits: 101 >> 16 is 0 and is looked up. Anything larger is a
  // pointer to a name, which is treated as not found.
  auto path = (number >> 16) ? i.paths.end() : i.paths.find(id);
  if (path == i.paths.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::shared_ptr<const platform::window::IconImage>& slot = i.loaded[id];
  if (!slot) slot = platform::window::decode_png(path->second);
  if (!slot) {
    // Removes the empty slot that operator[] made, so a later call tries the file again.
    i.loaded.erase(id);
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HICON>(const_cast<platform::window::IconImage*>(slot.get()));
}
