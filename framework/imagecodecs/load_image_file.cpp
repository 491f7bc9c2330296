// The loader and the resolver: readers chosen by extension, and separate "_" alpha files.
#include <memory>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/shell/pak_store.h"
#include "win32/files.h"

namespace ImageCodecs {

bool LookForAlphaFiles = true;
// The top byte must stay zero, because LoadImageFile ORs the alpha into it.
uint32_t AlphaOnlyFill = 0x00FFFFFF;
bool OpaqueJ2KImages = true;

namespace {

struct ReaderRow {
  const char* extension;
  Image* (*read)(const std::string& path);
};

// The order a path without an extension tries them in.
const ReaderRow kReaders[] = {
    {".tga", ReadTGA},   {".jpg", ReadJPEG},  {".gif", ReadGIF},  {".png", ReadPNG},
    {".webp", ReadWebP}, {".wep", ReadWebP},  {".j2k", ReadJ2K},  {".jp2", ReadJ2K},
};

// Folds ASCII letters only, so the locale has no say. Both strings must end together: ".jp" does
// not match ".jpg".
bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// The extension is the text from the last "." on, when that "." follows the last separator.
struct SplitPath {
  // "img/hero.png" gives folder "img/", name "hero.png", base "img/hero" and extension ".png". In
  // "art.v2/hero" the dot comes before the separator, so the extension is empty and base is the
  // whole path.
  explicit SplitPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      extension = path.substr(dot);
      base = path.substr(0, dot);
    } else {
      base = path;
    }
    const size_t cut = slash == std::string::npos ? 0 : slash + 1;
    folder = path.substr(0, cut);
    name = path.substr(cut);
  }
  bool Applies(const ReaderRow& row) const { return extension.empty() || SameIgnoringCase(extension, row.extension); }
  // "folder/_name.ext" first, then "base_" (any extension).
  std::string FirstAlpha() const { return folder + "_" + name; }
  // Has no extension of its own, so a load of it goes through the whole reader table.
  std::string SecondAlpha() const { return base + "_"; }

  std::string extension;
  std::string base;
  std::string folder;
  std::string name;
};

// Stops at the first existing candidate in table order, the order LoadImageFile tries its readers
// in.
std::string ResolveColorFile(const SplitPath& split) {
  for (const ReaderRow& row : kReaders) {
    if (!split.Applies(row)) continue;
    std::string candidate = split.base + row.extension;
    if (FileExists(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace

// When there is a pak store, its answer is final and the disk is not asked here.
bool FileExists(const std::string& path) {
  if (PakStore* store = GetPakStore()) return store->FileExists(path.c_str());
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Image* LoadImageFile(const std::string& path, bool lookForAlpha) {
  const bool alphaFiles = LookForAlphaFiles;
  const SplitPath split(path);
  std::unique_ptr<Image> color;
  for (const ReaderRow& row : kReaders) {
    if (!split.Applies(row)) continue;
    // The name takes the table's spelling of the extension, so "a.PNG" is read as "a.png".
    color.reset(row.read(split.base + row.extension));
    if (color) break;
  }
  // Also ends the recursion: the alpha loads below pass false, so an alpha file never looks for
  // its own alpha file.
  if (!alphaFiles || !lookForAlpha) return color.release();

  std::unique_ptr<Image> alpha(LoadImageFile(split.FirstAlpha(), false));
  if (!alpha) alpha.reset(LoadImageFile(split.SecondAlpha(), false));
  if (!alpha) return color.release();

  uint32_t* a = alpha->GetBits();
  const size_t count = static_cast<size_t>(alpha->GetWidth()) * alpha->GetHeight();
  // The shift drops all but the blue byte: 0xFF808080 becomes 0x80000000, and with the default
  // fill 0x80FFFFFF.
  if (!color) {
    // An alpha file alone: its blue channel becomes the alpha of the fill colour.
    for (size_t i = 0; i < count; ++i) a[i] = AlphaOnlyFill | (a[i] << 24);
    return alpha.release();
  }
  // The alpha file replaces whatever alpha the colour image had: 0xFF102030 with a blue of 0x40
  // becomes 0x40102030. When the sizes differ, the colour image is returned unchanged.
  if (color->GetWidth() == alpha->GetWidth() && color->GetHeight() == alpha->GetHeight()) {
    uint32_t* c = color->GetBits();
    for (size_t i = 0; i < count; ++i) c[i] = (c[i] & 0x00FFFFFFu) | (a[i] << 24);
  }
  return color.release();
}

ImageFileNames ResolveImageFiles(const std::string& path, bool lookForAlpha) {
  const bool alphaFiles = LookForAlphaFiles;
  const SplitPath split(path);
  ImageFileNames names;
  names.colorFile = ResolveColorFile(split);
  if (alphaFiles && lookForAlpha) {
    // The inner call passes false and so fills only colorFile, which here names the alpha file.
    // This runs even when no colour file was found, as an alpha file alone also makes an image.
    names.alphaFile = ResolveImageFiles(split.FirstAlpha(), false).colorFile;
    if (names.alphaFile.empty()) names.alphaFile = ResolveImageFiles(split.SecondAlpha(), false).colorFile;
  }
  return names;
}

}  // namespace ImageCodecs
