// Small services of the application object: master volume, one-shot sounds, image lookup, the
// screen image, URLs and the clipboard.
#include <cstring>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/clipboard_text.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/reduced_ratio.h"
#include "framework/media/shared_image_cache.h"
#include "win32/clipboard.h"
#include "win32/shell.h"
#include "win32/text.h"
#include "win32/time.h"

namespace Loom {

double LoomAppBase::GetMasterVolume() { return mSoundManager ? mSoundManager->GetMasterVolume() : 0.0; }

// The value is kept in mSfxVolume even without a sound manager, but GetMasterVolume asks the
// manager and answers 0.0 while there is none.
void LoomAppBase::SetMasterVolume(double volume) {
  mSfxVolume = volume;
  if (mSoundManager) mSoundManager->SetMasterVolume(volume);
}

void LoomAppBase::PlaySoundOnce(int soundId) {
  if (!mSoundManager) return;
  if (SoundInstance* sound = mSoundManager->CreateInstance(soundId)) sound->Play(false, true);
}

// CreateInstance can answer null, which drops the request silently. The pan is set before Play so
// that the sound is already panned when it starts.
void LoomAppBase::PlaySoundPanned(int soundId, int pan) {
  if (!mSoundManager) return;
  if (SoundInstance* sound = mSoundManager->CreateInstance(soundId)) {
    sound->SetPan(pan);
    sound->Play(false, true);
  }
}

void LoomAppBase::RemoveTextureData(RegisteredImage* image) {
  if (mD3DInterface) mD3DInterface->DropImageTexture(image);
}

void LoomAppBase::ReleaseCachedImage(Image* image) {
  SharedImageCache::Get().Release(image);
}

Image* LoomAppBase::GetScreenImage() { return mD3DInterface ? mD3DInterface->GetScreen() : nullptr; }

std::shared_ptr<Image> LoomAppBase::LookupImage(const std::string& name) {
  if (!mMakersResourceManager) return nullptr;
  return mMakersResourceManager->LoadImageResource(name);
}

std::shared_ptr<Font> LoomAppBase::LookupFont(const std::string& name) {
  if (!mMakersResourceManager) return nullptr;
  return mMakersResourceManager->LoadFontResource(name);
}

// The flag is cleared before the lookup, so a missing resource manager and a failed load both
// leave it false. A null found is allowed.
std::shared_ptr<Image> LoomAppBase::LookupImageChecked(const std::string& name, bool* found) {
  if (found) *found = false;
  std::shared_ptr<Image> image = LookupImage(name);
  if (found && image) *found = true;
  return image;
}

// Asking again for the URL that is already pending reports success without launching it twice. The
// pending state is stored before the launch, so OnUrlOpenFailed runs with mUrl and
// mShutdownAfterUrl already set.
bool LoomAppBase::OpenUrl(const std::string& url, bool shutdownAfter) {
  if (mUrlPending && url == mUrl) return true;
  mShutdownAfterUrl = shutdownAfter;
  mUrlPending = true;
  mUrl = url;
  mUrlOpenTick = GetTickCount();
  const HINSTANCE result = ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteA returns a number dressed as a handle: values above 32 mean success, the rest are
  // error codes.
  if (reinterpret_cast<intptr_t>(result) > 32) return true;
  OnUrlOpenFailed(url);
  return false;
}

void LoomAppBase::HideAppWindow() {
  SetMusicVolume(0);
  if (mHWnd) ShowWindow(mHWnd, SW_HIDE);
  mHidden = true;
  ApplyCursor();
}

void LoomAppBase::CopyToClipboard(const std::string& text) {
  if (mPlaying) return;
  CopyTextToClipboard(mHWnd, text);
}

// Compares the reduced ratio, not the size: 800x600 gives 4:3 and answers false, 1280x720 gives
// 16:9 and answers true.
bool LoomAppBase::IsNonStandardAspect() const {
  ReducedRatio window;
  window.Set(mWidth, mHeight);
  return !(window.mNumerator == 4 && window.mDenominator == 3);
}

}  // namespace Loom
