#pragma once
// The framework's application object: exactly one per process. It owns the main window and an
// invisible window, the Direct3D interface, the widget manager, the resource managers, the sound
// manager and the music interface, the queue of deferred window messages and all timing state;
// it sets the program up, runs the main loop and shuts down once.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/media/music_interface.h"
#include "framework/shell/app_services.h"
#include "framework/shell/buffer.h"
#include "framework/shell/crash_report_app.h"
#include "framework/shell/listeners.h"
#include "win32/cursor.h"
#include "win32/messages.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace Loom {

class Dialog;
class Font;
class DSoundManager;

// While it lives it is also the crash handler's application (GetCrashReportApp).
class LoomAppBase : public ButtonListener, public DialogListener, public CrashReportApp {
public:
  static constexpr int kCursorImageCount = 13;
  static constexpr UINT_PTR kWindowTimerId = 100;

  LoomAppBase();
  ~LoomAppBase() override;
  LoomAppBase(const LoomAppBase&) = delete;
  LoomAppBase& operator=(const LoomAppBase&) = delete;

  // YES (1000) and NO (1001) of dialog d reach the button listener as d + 2000 and d + 3000.
  void OnDialogButtonDown(int dialogId, int buttonId) override;
  void OnDialogButtonClick(int dialogId, int buttonId) override;

  // Set-up and shut-down.
  virtual void DeleteResourceManager();
  virtual void CreateResourceManager();
  virtual void RegisterResourceLoaders();
  virtual std::unique_ptr<MusicInterface> ChooseMusicBackend(HWND window);
  virtual void AfterSetUpHook() {}
  virtual void BeforeShutdownHook() {}
  virtual void AfterMainLoopHook() {}
  // Registry values under "SOFTWARE\" + registry key; recorded into the demo and replayed from it.
  virtual void SaveSettings();
  virtual void LoadSettings();
  virtual void AfterCursorsHook() {}
  virtual void Shutdown();
  virtual void ParseCommandLine();
  virtual void RestoreFromNotify(WPARAM wparam, LPARAM lparam);
  // Another instance holds the single-instance mutex: asks it to come to the front, says on the
  // error output whether it did, and ends this start (status 0 when it did, else 1).
  virtual void NotifyRunningInstance();
  // The program's name in what it tells the user outside its windows; the product name here.
  virtual std::string GetDisplayName() { return mProductName; }
  virtual void SetUpApp();
  // False: the framework makes the start folder current itself.
  virtual bool OverrideChangeDirectory(const std::string& folder) { return false; }

  // Main loop and timing.
  virtual void RunApp();
  virtual void RunMainLoop();
  virtual bool UpdateApp();
  virtual bool UpdateAppStep(bool* updated);
  virtual bool Process(bool allowSleep);
  virtual bool ProcessUnfixed(bool allowSleep);
  virtual void UpdateFrames();
  virtual bool DoUpdateFrames();
  virtual void UpdateFramesFraction(float fraction);
  virtual bool DrawDirtyStuff();
  virtual void Redraw(const RECT* rect);
  virtual void DeleteWidgetLater(Widget* widget);
  void ProcessSafeDeleteList();
  void AccumulateElapsedTime();
  void SetLoadingMode(bool on);

  // Main window and deferred messages.
  virtual void CreateAppWindow();
  bool InitDevice3D();
  void RecordScreenSettings();
  virtual void SwitchScreenMode(bool windowed, bool is3d, bool force);
  virtual void SwitchScreenModeWindowed(bool windowed) { SwitchScreenMode(windowed, true, false); }
  virtual void RecreateScreen() { SwitchScreenMode(mWindowed, true, true); }
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool HandleQueuedMessages(bool oneOnly);
  void UpdateFocusState();
  void ResetKeyStates();
  virtual bool IsReservedAltKey(int key) { return key == 13 || key == 'r' || key == 'R'; }
  virtual bool IsWindowFlagClear() { return !mWindowDisabled; }
  virtual void CloseRequested() {}
  virtual void ApplyCursor();
  void SetCursorKind(int kind);
  int GetCursorKind() const { return mCursorKind; }
  void SetCustomCursors(bool on);
  bool GetCustomCursors() const { return mCustomCursors; }
  bool IsWindowed() const { return mWindowed; }
  void CursorThread();

  // Framework dialogs, registered by id; a modal one holds the widget manager's modal root.
  virtual Dialog* MakeDialog(int dialogId, bool modal, const std::wstring& header, const std::wstring& lines,
                             const std::wstring& footer, int buttonMode);
  virtual Dialog* OpenDialog(int dialogId, bool modal, const std::wstring& header, const std::wstring& lines,
                             const std::wstring& footer, int buttonMode);
  virtual void RegisterDialog(int dialogId, Dialog* dialog);
  virtual void AddDialogObject(Dialog* dialog);
  virtual Dialog* FindDialog(int dialogId);
  // False when no dialog is registered under the id.
  virtual bool CloseDialogEx(int dialogId, bool remove, bool destroy);
  virtual bool CloseDialog(int dialogId) { return CloseDialogEx(dialogId, true, true); }
  virtual bool CloseDialogObject(Dialog* dialog);
  virtual int CountDialogs() { return static_cast<int>(mDialogMap.size()); }

  // System message boxes; in screen-saver mode their texts go to "ScrError.txt" instead.
  virtual int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags);
  virtual int ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, UINT flags);
  // A "FATAL ERROR" box owned by the main window; it returns and the program goes on.
  virtual void ShowFatalError(const std::string& text);
  virtual void ShowFatalErrorW(const std::wstring& text);
  virtual void BeforeMessageBox();
  virtual void AfterMessageBox();
  virtual void AppendErrorLog(const std::string& text);

  // Debug keys, overlays and reports.
  virtual bool HandleDebugKey(int key);
  virtual bool HandleDebugKeyEx(int key, bool ctrl, bool alt) { return false; }
  virtual void ShowVideoStats();
  virtual void TakeScreenshot();
  virtual void WriteProgramReport();
  virtual void ResetFrameStats();
  // The statistics overlay's lines, or the mouse position's one line; updates the measurement
  // and tells whether it started a new one.
  std::vector<std::string> DebugOverlayLines(bool* remeasured = nullptr);
  // Prepares the overlay image and draws it into the screen's bottom-right corner.
  void DrawDebugOverlay();
  // In screen-saver mode every window message passes here first; true: answer *result.
  virtual bool ScreenSaverFilter(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  virtual void OnModalOpened() {}
  virtual void OnModalClosed() {}
  virtual void OnAppFocusGained() {}
  virtual void OnAppFocusLost() {}
  virtual void OnUrlOpenFailed(const std::string& url) { mUrlPending = false; }
  virtual void OnUrlOpened(const std::string& url);

  // Volumes and the counted mute.
  virtual double GetMusicVolume() { return mMusicVolume; }
  virtual double GetSfxVolume() { return mSfxVolume; }
  virtual void SetMusicVolume(double volume);
  virtual void SetSfxVolume(double volume);
  virtual bool IsMuted() { return mMuteCount > 0; }
  virtual void Mute(bool automatic);
  virtual void Unmute(bool automatic);

  // Live memory images, guarded by the Direct3D interface's lock.
  void AddMemoryImage(RegisteredImage* image);
  void RemoveMemoryImage(RegisteredImage* image);
  void RemoveTextureData(RegisteredImage* image);
  virtual void RebuildImages();
  virtual void FreeImageNativeData();
  virtual void FreeImageCaches();
  // Entry i is min(i, 255): the sum of two channels clamped, for the additive software drawing.
  const uint8_t* AddClampTable() const { return mSaturation; }

  // Sounds, images, URLs, the clipboard and the screen's size.
  virtual double GetMasterVolume();
  virtual void SetMasterVolume(double volume);
  virtual void PlaySoundOnce(int soundId);
  virtual void PlaySoundPanned(int soundId, int pan);
  Image* GetScreenImage();
  void ReleaseCachedImage(Image* image);
  std::shared_ptr<Image> LookupImage(const std::string& name);
  std::shared_ptr<Font> LookupFont(const std::string& name);
  std::shared_ptr<Image> LookupImageChecked(const std::string& name, bool* found);
  virtual bool OpenUrl(const std::string& url, bool shutdownAfter);
  void HideAppWindow() override;
  void CopyToClipboard(const std::string& text) override;
  int GetDesiredWidth() const { return mDesiredWidth > 0 ? mDesiredWidth : mWidth; }
  int GetDesiredHeight() const { return mDesiredHeight > 0 ? mDesiredHeight : mHeight; }
  POINT GetScreenOffset() const { return POINT{mScreenOffsetX, mScreenOffsetY}; }
  bool IsNonStandardAspect() const;

  // The demo recorder and player.
  virtual void ReplayDemoStep();
  // A typed record for the current update; message-borne types take their body from the message.
  virtual void WriteDemoRecord(int type, const MSG* message);
  virtual void RecordDemoMessage(const MSG& message);
  virtual bool OpenDemoFile(std::string* error);
  void WriteDemoFile() override;
  virtual void ReadScreenSettingsRecord();
  // The update count of the record whose header has been read, -1 when none waits.
  virtual int NextDemoRecordUpdate();
  void RecordUpdateCount();
  // Reads the next record's header unless one waits; answers whether it is due now.
  bool ReadDemoRecordHeader() override;
  // The waiting record's body is the caller's to read; the next call reads a new header.
  void ConsumeDemoRecordHeader() override { mDemoHeaderRead = false; }
  // A waiting header of a typed (not mouse) record of this type.
  bool IsPendingDemoRecord(int type) override {
    return mDemoHeaderRead && !mDemoPendingIsMouse && mDemoPendingType == type;
  }
  // The update count, the typed-record bit and the type; the caller writes the body.
  void WriteDemoRecordHeader(int type) override;
  void RecordOrReplayBuffer(Buffer& buffer);
  void RecordOrReplayString(std::string& text);
  std::string GetClipboardText();
  int FindNumberedDemoFiles(const std::string& prefix, int keep, bool deleteOldest);
  bool ReadFileIntoBuffer(const std::string& path, Buffer& buffer) override;
  // The playback keys, as WM_CHAR brings them during playback.
  virtual void HandlePlaybackKey(int key);
  void ToggleReplaySound();
  void ShowJumpToTimeDialog();
  void ShowMarkerListDialog();
  // Relative: shorter than 2 characters, or neither a drive ("C:") nor "\\" third, nor "/" first.
  static bool IsRelativeDemoPath(const std::string& path);

  // Demo record types.
  enum DemoRecordType {
    kDemoAbsoluteMove = 0,
    kDemoActivate = 1,
    kDemoMinimize = 2,
    kDemoKeyDown = 3,
    kDemoKeyUp = 4,
    kDemoChar = 5,
    kDemoClose = 6,
    kDemoMouseEnter = 7,
    kDemoMouseLeave = 8,
    kDemoUpdate = 9,
    kDemoRegistryRead = 11,
    kDemoRegistryWrite = 12,
    kDemoHttpResult = 14,
    kDemoBuffer = 15,
    kDemoWheel = 18,
    kDemoScreenSettings = 20,
    kDemoHover = 21,
    kDemoMouseLeaveWindow = 22,
    kDemoFrameTime = 23,
    kDemoFiller = 31,
  };
  static constexpr uint32_t kDemoMagic = 0x42BEEF78u;
  static constexpr int32_t kDemoVersion = 3;

  // Registry access; value paths may name a sub-key before their last "\".
  bool WriteRegistryValue(const std::string& valuePath, unsigned type, const uint8_t* data, int length);
  bool WriteRegistryString(const std::string& valuePath, const std::string& text);
  // length: in the capacity of data, out the size of the value.
  bool ReadRegistryValue(const std::string& valuePath, unsigned* type, uint8_t* data, int* length,
                         HKEY root = HKEY_CURRENT_USER);
  // The version resource of the file at the path.
  std::string GetProductVersion(const std::string& path);

  // The crash handler's view of the application. The report text: product, version, time since
  // loading, screen mode and primary thread, one "Name: value" a line.
  std::string GetReportInfo() override;
  HINSTANCE GetAppInstance() override;
  bool IsRecordingDemo() override { return mRecording; }
  bool IsPlayingDemo() override { return mPlaying; }
  void StopDemo() override {
    mRecording = false;
    mPlaying = false;
  }
  Buffer& GetDemoBuffer() override { return mDemoStream; }
  std::string GetDemoFileName() override { return mDemoFileName; }
  // Extra form fields of an uploaded crash report; none here.
  void AddCrashReportFields(std::map<std::string, std::string>& fields) override {}
  // Text added after the report's application section; none here.
  std::string GetCrashExtraText() override { return std::string(); }
  std::string GetProductName() override { return mProductName; }
  std::string GetProductVersion() override { return mProductVersion; }

  void ParseCommandLineString(const std::string& text);
  virtual void HandleCommandLineSwitch(const std::string& name, const std::string& value);
  virtual bool HandleUnknownSwitch(const std::string& name, const std::string& value) { return false; }

  AppDirect3D* GetD3DInterface() const { return mD3DInterface.get(); }
  AppWidgetManager* GetWidgetManager() const { return mWidgetManager.get(); }
  DSoundManager* GetSoundManager() const { return mSoundManager.get(); }
  // "dsound.dll" as the constructor loaded it; null leaves the sound manager without a device.
  HMODULE GetDSoundModule() const { return mDSoundDll; }
  MusicInterface* GetMusicInterface() const { return mMusicInterface.get(); }
  HWND GetMainWindow() const { return mHWnd; }
  HWND GetInvisibleWindow() const { return mInvisHWnd; }
  bool IsShutDown() const { return mShutdown; }
  size_t GetDeferredMessageCount() const { return mDeferredMessages.size(); }
  const std::list<MSG>& GetDeferredMessages() const { return mDeferredMessages; }
  // Failed 3D set-ups in a row, across window re-creations; 0 after a device was made.
  static int sDeviceFailures;

  // Identity and size, filled in by derived classes before SetUpApp.
  uint32_t mRandomSeed = 0;
  std::string mCompanyName;
  std::string mProductName = "Product";
  std::wstring mTitle = L"LoomApp";
  std::string mRegKey;
  std::string mStartFolder;
  std::string mProductVersion;
  std::string mDataFolder;
  int mPreferredX = -1;
  int mPreferredY = -1;
  int mWidth = 640;
  int mHeight = 480;
  int mAltWidth = 0;
  int mAltHeight = 0;
  bool mAltSizeOn = false;
  int mFullScreenWidth = 0;
  int mFullScreenHeight = 0;
  double mMusicVolume = 0.85;
  double mSfxVolume = 0.85;
  // Off for an application that keeps the volumes in a file of its own: the registry then neither
  // gives them at start nor takes them at exit, so one home holds them.
  bool mVolumesInSettings = true;
  bool mSoundOff = false;
  bool mFModMusic = false;
  bool mCommandLineParsed = false;
  std::atomic<bool> mDrawing{false};
  HANDLE mMutex = nullptr;
  bool mSingleInstanceEnforced = true;
  UINT mNotifyMessage = 0;
  uint8_t mSaturation[512] = {};
  DWORD mPrimaryThreadId = 0;
  std::atomic<bool> mHidden{false};
  std::atomic<bool> mShutdown{false};
  bool mLeaveNestedLoops = false;
  bool mWindowed = true;
  bool mActualWindowed = true;
  bool mWindowedFailed = false;
  bool mFullScreenFailed = false;
  bool mAllowMaximize = false;
  bool mInitialized = false;
  DWORD mLoadTick = 0;
  bool mScreenSaverMode = false;
  bool mAllowMonitorPowerOff = true;
  bool mSysCursorShown = false;
  bool mTabletPC = false;
  bool mSettingsLoaded = false;
  bool mUrlPending = false;
  bool mShutdownAfterUrl = false;
  std::string mUrl;
  DWORD mUrlOpenTick = 0;
  int mMuteCount = 0;
  int mAutoMuteCount = 0;
  bool mMuteOnFocusLoss = true;
  bool mCustomCursors = false;
  bool mLastRunClean = true;
  bool mUseWideWindowFunctions = false;
  bool mClosing = false;
  bool mWireframe = false;
  // Screens fill their root control's rectangle before drawing, so the layout shows.
  bool mShowOutlines = false;
  bool mDebugKeysOn = false;
  std::string mDemoFilePrefix = "loomapp";
  std::string mDemoFileName = "loomapp.dmo";
  // What a switch asks beyond this object's own fields, done once the whole command line was
  // accepted: "-recnum"'s count of numbered demos kept (0: none asked), and "-crash".
  int mRecnumKeep = 0;
  bool mCrashRequested = false;
  std::atomic<bool> mRecording{false};
  // A recording stops (and is written) once its stream reaches this many bytes: a long session
  // must not grow it, in memory and on disk, without end. Some hours of play.
  static constexpr int kDemoLimitBytes = 4 << 20;
  int mDemoLimitBytes = kDemoLimitBytes;
  std::atomic<bool> mPlaying{false};
  std::atomic<int> mPlaybackMouseX{0};
  std::atomic<int> mPlaybackMouseY{0};
  int mDesiredWidth = 0;
  int mDesiredHeight = 0;
  int mScreenOffsetX = 0;
  int mScreenOffsetY = 0;
  ScreenRect mPresentRect;

  // Demo state.
  Buffer mDemoStream;
  std::vector<std::pair<std::string, int>> mDemoMarkers;
  std::map<std::string, std::vector<uint8_t>> mDemoBlocks;
  std::map<std::string, std::string> mDemoConfigValues;
  int mDemoEnd = 0;
  // Playback: a header has been read and its body not yet replayed.
  bool mDemoHeaderRead = false;
  // Playback: the current update's marker has been replayed; what follows waits for the update.
  // (After a loading screen the recording goes on at the update count of its last record, so
  // one count can hold the records of two updates.)
  bool mDemoUpdateReplayed = false;
  bool mDemoPendingIsMouse = false;
  int mDemoPendingType = 0;
  int mDemoRecordIndex = -1;
  int mDemoRecordBitPos = 0;
  int mDemoLastMouseX = 0;
  int mDemoLastMouseY = 0;
  double mSavedMusicVolume = 0;
  double mSavedSfxVolume = 0;
  bool mPurgeImageBits = true;

  // Dialogs: by id, and in the order they were registered.
  std::map<int, Dialog*> mDialogMap;
  std::list<Dialog*> mDialogList;

  // Debug overlay and per-frame statistics.
  bool mDebugOverlay = false;
  int mOverlayMode = 0;  // 0 statistics, 1 mouse position
  int mOverlayFrames = 0;
  int mOverlayFps = 0;
  DWORD mOverlayStart = 0;
  bool mOverlayReset = true;
  std::shared_ptr<Font> mDebugFont;
  std::shared_ptr<Image> mOverlayImage;
  FrameStatistics mFrameStats;
  FrameStatistics mFrameStatsMax;
  int mFrameStatsCountdown = 100;
  int mVideoTime = 0;
  int mNumImages = 0;

  // Screen-saver mode.
  bool mScreenSaverCreated = false;
  bool mScreenSaverEnded = false;
  bool mPasswordDialogRunning = false;
  POINT mScreenSaverMouse = {0, 0};
  int mScreenSaverMoves = 0;
  FARPROC mVerifyPassword = nullptr;

  // Window state.
  std::atomic<bool> mActive{false};
  std::atomic<bool> mMinimized{false};
  std::atomic<bool> mMouseIn{false};
  std::atomic<bool> mMainLoopRunning{false};
  bool mWindowDisabled = false;
  bool mHasFocus = true;
  std::atomic<bool> mCursorThreadRunning{false};
  DWORD mLastTimerTick = 0;
  DWORD mTimerStreakStart = 0;
  DWORD mLastInputTick = 0;
  bool mCtrlDown = false;
  bool mAltDown = false;
  int mCursorKind = 0;
  std::shared_ptr<Image> mCursorImages[kCursorImageCount];
  HCURSOR mOverrideCursor = nullptr;
  HCURSOR mBuiltInCursor1 = nullptr;
  HCURSOR mBuiltInCursor2 = nullptr;
  bool mSysCursor = true;
  bool mCursorChanged = false;

  // Timing and loop state.
  int mFrameTime = 10;
  int mUpdateFrameTime = 0;
  bool mVariableStep = true;
  bool mAllowSleep = true;
  bool mDrawSkipped = false;
  bool mUpdatedSinceDraw = false;
  double mUpdateFraction = 0;
  double mAccumulatedTime = 0;
  DWORD mLastTime = 0;
  double mNoCatchUpTime = 0;
  int mUpdatesSinceDraw = 0;
  double mUpdateMultiplier = 1.0;
  bool mPaused = false;
  int mJumpTarget = 0;
  bool mFastForward = false;
  bool mStepOnce = false;
  DWORD mLastDrawTime = 0;
  DWORD mLastDrawEnd = 0;
  int mStepMode = 0;
  int mUpdateState = 0;
  int mStepDepth = 0;
  int mRate = 100;
  bool mVSyncUpdates = false;
  bool mVSyncBroken = false;
  int mVSyncFailures = 0;
  DWORD mLastVSyncTest = 0;
  int mUpdatesSinceVSyncTest = 0;
  bool mWaitForVSync = false;
  bool mVSyncWindowed = false;
  bool mLoadingMode = false;
  int mUpdateCount = 0;
  int mLastDemoRecordUpdate = 0;
  int mDrawCount = 0;
  int mSleepCount = 0;
  int mRedrawCount = 0;
  int mDirtyUpdateCount = 0;
  int mDrawTime = 0;
  int mPresentTime = 0;
  bool mJumpMuted = false;
  DWORD mLastJumpDrawTick = 0;
  DWORD mFirstJumpTick = 0;

  static constexpr int kUpdateStateMessages = 0;
  static constexpr int kUpdateStateProcess1 = 1;
  static constexpr int kUpdateStateProcess2 = 2;
  static constexpr int kUpdateStateDone = 3;

protected:
  // Ends the process before the application ran: writes nothing a running instance or the next
  // run owns (settings, demo) and releases the Direct3D interface first.
  [[noreturn]] void EndBeforeRunning_(int status);
  void ActOnCommandLine_();
  // The recording reached its limit: it is closed, written and stopped.
  void EndDemoAtLimit_();
  // The queue steps of a deferred message; answers the window procedure's result.
  LRESULT QueueMessage_(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool HasQueued_(bool (*match)(UINT)) const;
  HWND CreateWindow_(const char* className, DWORD exStyle, DWORD style, int x, int y, int width, int height);
  HCURSOR CursorOfKind_(int kind) const;
  bool CursorInClientArea_();
  LRESULT DefaultProc_(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage_(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void ActOnMessage_(const MSG& msg);
  void ActOnMouse_(const MSG& msg);
  void ActOnKeyDown_(const MSG& msg);
  void SetMinimized_(bool minimized);
  void ActOnActivation_();
  void ActOnTimer_();
  void ApplyVolumes_();
  void CreateBuiltInCursors_();
  void RegisterWindowClasses_();
  void PlaceWindowed_(DWORD style);
  void HandleDeviceFailure_();
  bool ShiftHeldDuringPlayback_();
  void StartCursorThread_();
  std::unique_ptr<quern::ScopedLock> LockImages_();
  bool DemoActive_() const { return !mLoadingMode; }
  bool DemoStreamAtEnd_() const;
  int RemainingDemoBytes_() const;
  void WriteTypedRecord_(int type, const MSG* message);
  void RecordMousePosition_(int x, int y);
  void ReplayDemoRecord_();
  void ReplayMouseRecord_();
  void ReplayKeyDown_(int key);
  void ReplayScreenSettings_();
  void WriteScreenSettings_();
  std::string RegistryKeyPath_(const std::string& valuePath, std::string* valueName) const;
  bool ReadRegistryDword_(const char* name, int* value);
  bool WriteRegistryDword_(const char* name, int value);
  void SetJumpTargetBefore_(int milliseconds);

  std::unique_ptr<AppDirect3D> mD3DInterface;
  std::unique_ptr<AppWidgetManager> mWidgetManager;
  std::unique_ptr<AppResourceManager> mResourceManager;
  std::unique_ptr<AppMakersResourceManager> mMakersResourceManager;
  std::unique_ptr<DSoundManager> mSoundManager;
  std::unique_ptr<MusicInterface> mMusicInterface;
  std::set<RegisteredImage*> mRegisteredImages;
  std::list<std::pair<int, Widget*>> mSafeDeleteList;
  std::list<MSG> mDeferredMessages;
  std::atomic<HWND> mHWnd{nullptr};
  HWND mInvisHWnd = nullptr;
  DWORD mMonitorPowerTick = 0;
  HMODULE mVersionDll = nullptr;
  HMODULE mDDrawDll = nullptr;
  HMODULE mDSoundDll = nullptr;
  FARPROC mGetLastInputInfo = nullptr;
  std::thread mCursorThread;
  std::atomic<int> mCursorThreadLastX{-1};
  std::atomic<int> mCursorThreadLastY{-1};
  HANDLE mCursorThreadStop = nullptr;
  DWORD mRunStartTime = 0;
};

// The one application object, set by its constructor and cleared by its destructor.
extern LoomAppBase* CurrentApp;

}  // namespace Loom
