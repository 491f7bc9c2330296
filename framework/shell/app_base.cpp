// Construction, set-up, shut-down and destruction of the application object.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/shell/loom_app_base.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/media/bass_music_interface.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/fmod_music_interface.h"
#include "framework/media/shared_image_cache.h"
#include "framework/shell/common_data_folder.h"
#include "framework/shell/dialog.h"
#include "framework/shell/os_version.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/random.h"
#include "framework/shell/single_instance.h"
#include "framework/shell/widget.h"
#include "framework/shell/widget_manager.h"
#include "platform/crt.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/stopwatch.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/folders.h"
#include "win32/input.h"
#include "win32/modules.h"
#include "win32/msgbox.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "win32/threads.h"
#include "win32/time.h"

namespace Loom {

// Set first thing in the constructor; the destructor clears it only while it still points to the
// object being destroyed, so a newer application keeps its place.
LoomAppBase* CurrentApp = nullptr;

// The static is built on the first call, so factories can be installed from any static
// initialiser. The constructor reads three of them, so they must be in place before the
// application is built; makersResourceManager is read at each CreateResourceManager.
AppServiceFactories& GetAppServiceFactories() {
  static AppServiceFactories factories;
  return factories;
}

LoomAppBase::LoomAppBase() {
  CurrentApp = this;
  SetCrashReportApp(this);

  mVersionDll = LoadLibraryA("version.dll");
  mDDrawDll = LoadLibraryA("ddraw.dll");
  mDSoundDll = LoadLibraryA("dsound.dll");
  // GetModuleHandleA takes no reference, so unlike the three libraries above, user32 is not freed
  // in the destructor.
  if (HMODULE user32 = GetModuleHandleA("user32.dll")) mGetLastInputInfo = GetProcAddress(user32, "GetLastInputInfo");
  ImageCodecs::LoadJ2KCodec();

  mPrimaryThreadId = GetCurrentThreadId();
  mSingleInstanceEnforced = true;
  std::string path;
  quern::module_path(path);
  mStartFolder = path;
  mProductVersion = GetProductVersion(path);
  // Either kind of separator ends the folder: "C:\Games\app.exe" gives "C:\Games", without a
  // trailing separator. A path with no separator gives an empty folder.
  const size_t cut = mStartFolder.find_last_of("\\/");
  mStartFolder = cut == std::string::npos ? std::string() : mStartFolder.substr(0, cut);

  mLoadTick = GetTickCount();
  mFullScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  mFullScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  mLastTime = timeGetTime();
  mLastDrawTime = mLastTime;
  mLastDrawEnd = mLastTime;
  // Entry i holds i capped at 255, so the sum of two bytes, at most 510, is clamped by one lookup:
  // 40 + 50 reads 90, 200 + 100 reads 255.
  for (int i = 0; i < 512; ++i) mSaturation[i] = static_cast<uint8_t>(i < 256 ? i : 255);

  mDemoFilePrefix = "loomapp";
  mDemoFileName = mDemoFilePrefix + ".dmo";

  AppServiceFactories& factories = GetAppServiceFactories();
  // The framework's own renderer and manager unless the program installs others.
  mD3DInterface = factories.direct3D ? factories.direct3D(*this) : std::make_unique<D3DInterface>(this);
  // Factories receive an application still under construction, where virtual calls reach only this
  // class's versions. A widget manager factory must not return null, since SetUpApp uses the
  // result untested; a null renderer is tested for here and in LockImages_.
  mWidgetManager = factories.widgetManager ? factories.widgetManager(*this) : std::make_unique<WidgetManager>(this);
  // There is no default here: without a factory mResourceManager stays null.
  if (factories.resourceManager) mResourceManager = factories.resourceManager(*this);

  mTabletPC = GetSystemMetrics(SM_TABLETPC) != 0;
  if (mD3DInterface) mD3DInterface->ResetFrameStatistics();
}

LoomAppBase::~LoomAppBase() {
  // Memory images leave the image registry (and the renderer) while both are still there.
  for (std::shared_ptr<Image>& image : mCursorImages) image.reset();
  mOverlayImage.reset();
  // The overlay's font keeps its glyphs in memory images too.
  mDebugFont.reset();
  SharedImageCache::Get().Clear();

  // Does nothing if Shutdown already ran. Derived parts are gone by now, so virtual calls made
  // from it cannot reach a derived class's overrides.
  Shutdown();

  // Dialogs still open leave the manager before it goes, and are deleted with the application.
  for (auto& [id, dialog] : mDialogMap) {
    if (mWidgetManager) mWidgetManager->RemoveWidget(dialog);
    delete dialog;
  }
  mDialogMap.clear();
  mDialogList.clear();

  if (mInvisHWnd) {
    // DestroyWindow sends messages before it returns. Zeroing the pointer stored by SetUpApp first
    // means a handler that reads it finds null, not a half-destroyed application.
    SetWindowLongPtrW(mInvisHWnd, GWLP_USERDATA, 0);
    DestroyWindow(mInvisHWnd);
    mInvisHWnd = nullptr;
  }

  mWidgetManager.reset();
  mResourceManager.reset();
  mMakersResourceManager.reset();
  mD3DInterface.reset();
  mMusicInterface.reset();
  mSoundManager.reset();

  // The main window goes after the sound manager, which was given its handle.
  if (mHWnd) {
    SetWindowLongPtrW(mHWnd, GWLP_USERDATA, 0);
    DestroyWindow(mHWnd);
    mHWnd = nullptr;
  }
  if (mBuiltInCursor1) DestroyCursor(mBuiltInCursor1);
  if (mBuiltInCursor2) DestroyCursor(mBuiltInCursor2);

  if (CurrentApp == this) CurrentApp = nullptr;
  if (GetCrashReportApp() == this) SetCrashReportApp(nullptr);

  // Guest runs and starts ended by EndBeforeRunning_ have cleared mRecording, so they write no
  // demo file.
  if (mRecording) WriteDemoFile();
  quern::Stopwatch::drive_game_clock(false);

  if (mMutex) {
    // Owned since its creation: released first, so the name goes with the handle.
    ReleaseMutex(mMutex);
    CloseHandle(mMutex);
  }
  if (mDDrawDll) FreeLibrary(mDDrawDll);
  if (mDSoundDll) FreeLibrary(mDSoundDll);
  if (mVersionDll) FreeLibrary(mVersionDll);
  // The process's file interface goes with the application; file reads fall back to the disk.
  PakStore* store = GetPakStore();
  if (store == gPakStore) gPakStore = nullptr;
  delete store;
  // Shutdown has signalled this event and joined the cursor thread, so that thread can no longer
  // use the handle.
  if (mCursorThreadStop) CloseHandle(mCursorThreadStop);
}

// Folds dialog and button into one id: for dialog 5, button 1000 reports 2005 and button 1001
// reports 3005; other buttons are ignored. Dialog ids must stay below 1000, or the ranges meet:
// dialog 1000 with button 1000 gives 3000, as does dialog 0 with button 1001.
void LoomAppBase::OnDialogButtonDown(int dialogId, int buttonId) {
  if (buttonId == 1000) OnButtonDown(dialogId + 2000);
  else if (buttonId == 1001) OnButtonDown(dialogId + 3000);
}

// Must use the same mapping as OnDialogButtonDown, so that both halves of a press carry one id.
void LoomAppBase::OnDialogButtonClick(int dialogId, int buttonId) {
  if (buttonId == 1000) OnButtonClick(dialogId + 2000);
  else if (buttonId == 1001) OnButtonClick(dialogId + 3000);
}

// The old manager is destroyed before its successor is built, and its loaders go with it, so
// RegisterResourceLoaders has to follow each call. Without a factory the pointer stays null and
// registration does nothing.
void LoomAppBase::CreateResourceManager() {
  mMakersResourceManager.reset();
  AppServiceFactories& factories = GetAppServiceFactories();
  if (factories.makersResourceManager) mMakersResourceManager = factories.makersResourceManager();
}

void LoomAppBase::DeleteResourceManager() { mMakersResourceManager.reset(); }

void LoomAppBase::RegisterResourceLoaders() {
  if (!mMakersResourceManager) return;
  mMakersResourceManager->RegisterFrameworkLoader("loom::image");
  mMakersResourceManager->RegisterFrameworkLoader("loom::font");
}

// mSoundOff wins over mFModMusic and yields the plain base interface, so callers get an object in
// every case.
std::unique_ptr<MusicInterface> LoomAppBase::ChooseMusicBackend(HWND window) {
  if (mSoundOff) return std::make_unique<MusicInterface>();
  if (mFModMusic) return std::make_unique<FModMusicInterface>(window);
  return std::make_unique<BassMusicInterface>(window);
}

// The calling thread becomes the primary one, replacing the constructor's choice. If mShutdown is
// set on entry or after window creation, the method returns early and mInitialized is not set.
void LoomAppBase::SetUpApp() {
  mPrimaryThreadId = GetCurrentThreadId();
  if (mShutdown) return;

  CreateResourceManager();
  RegisterResourceLoaders();
  LoadSettings();

  // A folder that cannot be written to, or none, would lose the recording, the logs and the
  // reports.
  const std::string data =
      WritableRunFilesFolder(FindCommonDataFolder(mCompanyName, mProductName), mCompanyName + "-" + mProductName);
  if (!data.empty()) {
    SetSharedDataFolder(data);
    mDataFolder = GetSharedDataFolder();
    if (IsRelativeDemoPath(mDemoFileName)) mDemoFileName = mDataFolder + mDemoFileName;
    // The run's logs, dumps and reports go there too, not beside the executable.
    SendRunFilesTo(mDataFolder);
  }

  // The defaults come before ParseCommandLine so that it can override them. If the command line
  // was parsed earlier, the flags from that time stand.
  if (!mCommandLineParsed) {
    mRecording = true;
    mPlaying = false;
    ParseCommandLine();
  }

  // The guest mark is the one every write of the player's and the game's files asks.
  if (mScreenSaverMode) quern::set_guest_run(true);
  if (mScreenSaverMode) mSingleInstanceEnforced = false;
  // A guest's recording would push out the player's run's.
  if (quern::guest_run()) mRecording = false;

  if (!OverrideChangeDirectory(mStartFolder)) SetCurrentDirectoryA(mStartFolder.c_str());

  if (PakStore* store = GetPakStore()) store->RegisterPakFile("main.pak");

  mNotifyMessage = RegisterWindowMessageW(InstanceNotifyName(mProductName).c_str());
  // Cleared so that an ERROR_ALREADY_EXISTS left by an earlier call is not taken for the mutex's
  // result.
  SetLastError(ERROR_SUCCESS);
  mMutex = CreateMutexW(nullptr, TRUE, InstanceMutexName(mProductName).c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) NotifyRunningInstance();

  // Recording and playback share the fixed seed 1, so a replay draws the same random numbers;
  // other runs, and loading mode, take the tick count. Both generators below get the same seed.
  mRandomSeed = ((mRecording || mPlaying) && !mLoadingMode) ? 1u : GetTickCount();
  SeedRandom(mRandomSeed);
  platform::crt::srand(mRandomSeed);

  if (mPlaying && !mLoadingMode) {
    std::string error;
    if (!OpenDemoFile(&error)) {
      mPlaying = false;
      ShowFatalError(error);
      std::exit(0);
    }
  }
  // A replay steps the game's timers as the recording did, whatever the clock does meanwhile.
  quern::Stopwatch::drive_game_clock(mRecording || mPlaying);

  RegisterWindowClasses_();
  mInvisHWnd = CreateWindow_("InvisWindow", 0, 0, 0, 0, 0, 0);
  if (mInvisHWnd) SetWindowLongPtrW(mInvisHWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  CreateBuiltInCursors_();
  AfterCursorsHook();

  const ScreenRect logical{0, 0, mWidth, mHeight};
  mWidgetManager->SetMouseTransform(logical, logical);

  // Read before CreateAppWindow, so the recorded settings are known when the window is made.
  if (mPlaying) ReadScreenSettingsRecord();

  CreateAppWindow();
  if (mShutdown) return;

  // Needs the main window, so it follows CreateAppWindow. An existing manager is kept.
  if (!mSoundManager) mSoundManager = std::make_unique<DSoundManager>(mSoundOff ? nullptr : mHWnd.load(), mFModMusic);

  // Passing each volume back to its own setter hands the stored value, or 0 while muted, to the
  // newly made object; the music call must therefore follow ChooseMusicBackend.
  SetSfxVolume(mSfxVolume);
  mMusicInterface = ChooseMusicBackend(mInvisHWnd);
  SetMusicVolume(mMusicVolume);

  if (mScreenSaverMode) SetCursorKind(11);

  AfterSetUpHook();
  mInitialized = true;
}

// When single instance is enforced this does not return: the process exits with the status
// AskRunningInstance gives.
void LoomAppBase::NotifyRunningInstance() {
  if (!mSingleInstanceEnforced) return;
  EndBeforeRunning_(AskRunningInstance(mProductName, GetDisplayName()));
}

// Never returns. With both flags cleared, a destructor run during exit saves neither demo file nor
// settings. The renderer is released by hand because std::exit does not unwind the stack.
void LoomAppBase::EndBeforeRunning_(int status) {
  mRecording = false;
  mSettingsLoaded = false;
  mD3DInterface.reset();
  std::fflush(nullptr);
  std::exit(status);
}

// Runs once. The flag is set before the hook, so a nested call returns at once. Windows and
// managers stay alive here; the destructor frees them.
void LoomAppBase::Shutdown() {
  if (mShutdown) return;
  mShutdown = true;
  mLeaveNestedLoops = true;

  BeforeShutdownHook();

  // The saved volumes are put back before SaveSettings below, so a replay's volumes are not what
  // gets stored.
  if (mPlaying && !mLoadingMode) {
    SetMusicVolume(mSavedMusicVolume);
    SetSfxVolume(mSavedSfxVolume);
  }

  // Signal first, then join; the other way round could wait forever. Shutdown must not run on the
  // cursor thread, which cannot join itself.
  if (mCursorThreadStop) SetEvent(mCursorThreadStop);
  if (mCursorThread.joinable()) mCursorThread.join();

  if (mMusicInterface) mMusicInterface->StopAllMusic();
  if (mHWnd) ShowWindow(mHWnd, SW_HIDE);
  if (mSettingsLoaded) SaveSettings();
  ImageCodecs::FreeJ2KCodec();
}

void LoomAppBase::ApplyVolumes_() {
  if (mSoundManager) mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : mSfxVolume);
  if (mMusicInterface) mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : mMusicVolume);
}

void LoomAppBase::SetMusicVolume(double volume) {
  mMusicVolume = volume;
  if (mMusicInterface) mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : mMusicVolume);
}

void LoomAppBase::SetSfxVolume(double volume) {
  mSfxVolume = volume;
  if (mSoundManager) mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : mSfxVolume);
}

// Mutes nest and leave the stored volumes alone: after two calls, one Unmute brings the count to 1
// and the sound stays at 0.
void LoomAppBase::Mute(bool automatic) {
  ++mMuteCount;
  if (automatic) ++mAutoMuteCount;
  ApplyVolumes_();
}

// An Unmute too many leaves the counts at zero. Pass the same flag as the matching Mute, or
// mAutoMuteCount drifts from mMuteCount.
void LoomAppBase::Unmute(bool automatic) {
  if (mMuteCount > 0) {
    --mMuteCount;
    if (automatic) --mAutoMuteCount;
  }
  ApplyVolumes_();
}

void LoomAppBase::OnUrlOpened(const std::string& url) {
  mUrlPending = false;
  if (mShutdownAfterUrl) Shutdown();
}

// The lock lasts as long as the returned pointer, so callers keep it in a named local. Without a
// renderer it is null and they go on unlocked.
std::unique_ptr<quern::ScopedLock> LoomAppBase::LockImages_() {
  if (!mD3DInterface) return nullptr;
  return std::make_unique<quern::ScopedLock>(mD3DInterface->GetLock());
}

// The registry holds plain pointers and owns nothing: an image must be removed before it is
// destroyed, or the loops below would call into freed memory.
void LoomAppBase::AddMemoryImage(RegisteredImage* image) {
  auto lock = LockImages_();
  mRegisteredImages.insert(image);
}

// One lock covers both steps, so RebuildImages cannot run between them.
void LoomAppBase::RemoveMemoryImage(RegisteredImage* image) {
  auto lock = LockImages_();
  mRegisteredImages.erase(image);
  RemoveTextureData(image);
}

// Rebuild must not remove its image from the registry, which would break the iteration.
void LoomAppBase::RebuildImages() {
  auto lock = LockImages_();
  for (RegisteredImage* image : mRegisteredImages) image->Rebuild();
}

void LoomAppBase::FreeImageNativeData() {
  auto lock = LockImages_();
  for (RegisteredImage* image : mRegisteredImages) image->FreeNativeAlphaData();
}

void LoomAppBase::FreeImageCaches() {
  auto lock = LockImages_();
  for (RegisteredImage* image : mRegisteredImages) image->FreeAllCaches();
}

}  // namespace Loom
