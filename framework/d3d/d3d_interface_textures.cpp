// The texture data of the images drawn through the interface.
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/memory_image.h"

namespace Loom {

// True means that image.mTextureData can be drawn from. A render target is wrapped as one piece
// covering its whole texture, with nothing uploaded; other images get textures made from their
// contents.
bool D3DInterface::PrepareImageTexture(MemoryImage& image) {
  if (IDirect3DTexture9* target = static_cast<IDirect3DTexture9*>(image.GetRenderTargetTexture())) {
    if (image.mTextureData) return true;
    auto* data = new TextureData(this);
    data->width = image.GetWidth();
    data->height = image.GetHeight();
    data->format = TEXTURE_FORMAT_A8R8G8B8;
    data->columns = 1;
    data->rows = 1;
    data->pieceWidth = image.GetWidth();
    data->pieceHeight = image.GetHeight();
    data->maxU = 1.0f;
    data->maxV = 1.0f;
    // The piece holds a reference of its own, apart from the one the image keeps.
    target->AddRef();
    data->pieces.push_back(TexturePiece{target, image.GetWidth(), image.GetHeight()});
    quern::ScopedLock hold(image.mLock);
    image.mTextureData = data;
    return true;
  }

  bool created = false;
  bool purgeAfterUpload = false;
  if (!image.mTextureData) {
    auto* data = new TextureData(this);
    {
      quern::ScopedLock hold(image.mLock);
      image.mTextureData = data;
    }
    // The wish is noted now but carried out only after the textures are made, since they are built
    // from the bits that PurgeBits gives up. It counts only when the data is first created.
    purgeAfterUpload = image.mPurgeWish;
    created = true;
    // The image's lock has been let go by now, so this method does not hold both locks at once.
    quern::ScopedLock hold(mLock);
    mTexturedImages.insert(&image);
  }
  TextureData& data = *image.mTextureData;
  // Fresh data, a new size, changed pixels or changed flags call for new textures; otherwise the
  // existing ones are reused.
  if (data.format == TEXTURE_FORMAT_NONE || data.width != image.GetWidth() || data.height != image.GetHeight() ||
      data.bitsVersion != uint32_t(image.mChangeCount) || data.textureFlags != uint32_t(image.mTextureFlags)) {
    data.create_direct3d_textures(image);
  }
  if (created && purgeAfterUpload) image.PurgeBits();
  return data.format != TEXTURE_FORMAT_NONE;
}

void D3DInterface::DropImageTexture(MemoryImage& image) {
  DeleteTextureData_(image);
  quern::ScopedLock hold(mLock);
  mTexturedImages.erase(&image);
}

void D3DInterface::DropImageTexture(RegisteredImage* image) {
  // Every registered image is a memory image; the call may come from its destructor.
  if (auto* memoryImage = dynamic_cast<MemoryImage*>(image)) DropImageTexture(*memoryImage);
}

bool D3DInterface::IsTextured(MemoryImage* image) {
  quern::ScopedLock hold(mLock);
  return mTexturedImages.count(image) != 0;
}

}  // namespace Loom
