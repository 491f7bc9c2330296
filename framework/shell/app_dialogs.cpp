// The application's registry of framework dialogs, its system message boxes and the error log
// that stands in for them in screen-saver mode.
#include <cstdio>

#include "framework/shell/dialog.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/string_utils.h"
#include "framework/shell/widget_manager.h"
#include "platform/fs.h"
#include "q/file.h"
#include "win32/cursor.h"
#include "win32/input.h"
#include "win32/msgbox.h"
#include "win32/sysinfo.h"
#include "win32/threads.h"
#include "win32/time.h"

namespace Loom {

namespace {

// Gives null for a null manager or one of another type, so callers have to test the result.
WidgetManager* FrameworkManager(AppWidgetManager* manager) { return dynamic_cast<WidgetManager*>(manager); }

std::u16string Utf16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// The first write of a run starts the log afresh and later ones append. The flag is set even if
// that first open fails.
bool gErrorLogOpened = false;

}  // namespace

Dialog* LoomAppBase::MakeDialog(int dialogId, bool modal, const std::wstring& header, const std::wstring& lines,
                                const std::wstring& footer, int buttonMode) {
  return new Dialog(nullptr, nullptr, dialogId, modal, header, lines, footer, buttonMode);
}

Dialog* LoomAppBase::OpenDialog(int dialogId, bool modal, const std::wstring& header, const std::wstring& lines,
                                const std::wstring& footer, int buttonMode) {
  CloseDialog(dialogId);
  Dialog* dialog = MakeDialog(dialogId, modal, header, lines, footer, buttonMode);
  RegisterDialog(dialogId, dialog);
  return dialog;
}

// Keeps one dialog per id, entered in both mDialogMap and mDialogList. Closing the old holder of
// the id first matters: overwriting its map entry alone would leave it in the list with no way to
// find it by id.
void LoomAppBase::RegisterDialog(int dialogId, Dialog* dialog) {
  CloseDialog(dialogId);
  // Width 0 stands for a dialog not yet laid out. In an 800 by 600 application it becomes 400 wide
  // at x 200, y 120, with the height it computes for that width.
  if (dialog->mWidth == 0) {
    const int width = mWidth / 2;
    const int height = dialog->ComputeHeight(width);
    dialog->Resize((mWidth - width) / 2, mHeight / 5, width, height);
  }
  mDialogMap[dialogId] = dialog;
  mDialogList.push_back(dialog);
  WidgetManager* manager = FrameworkManager(mWidgetManager.get());
  if (manager) manager->AddWidget(dialog);
  if (dialog->IsModal()) {
    if (manager) manager->PushModalRoot(dialog);
    // Called even without a framework manager, to match OnModalClosed, which CloseDialogEx also
    // calls regardless.
    OnModalOpened();
  }
}

void LoomAppBase::AddDialogObject(Dialog* dialog) { RegisterDialog(dialog->mId, dialog); }

Dialog* LoomAppBase::FindDialog(int dialogId) {
  auto found = mDialogMap.find(dialogId);
  return found == mDialogMap.end() ? nullptr : found->second;
}

// Returns false when no dialog has this id. "destroy" implies removal from the widget manager;
// with both flags false the dialog leaves the registry but stays a widget.
bool LoomAppBase::CloseDialogEx(int dialogId, bool remove, bool destroy) {
  auto found = mDialogMap.find(dialogId);
  if (found == mDialogMap.end()) return false;
  Dialog* dialog = found->second;
  // A result of -1 means no answer yet, so a dialog closed unanswered ends with 0, while an answer
  // already given is kept.
  if (dialog->mResult == -1) dialog->mResult = 0;
  mDialogList.remove(dialog);
  mDialogMap.erase(found);
  if (remove || destroy) mWidgetManager->RemoveWidget(dialog);
  if (dialog->IsModal()) {
    OnModalClosed();
    if (WidgetManager* manager = FrameworkManager(mWidgetManager.get())) manager->PopModalRoot(dialog);
  }
  // Comes last because the steps above still use the pointer.
  if (destroy) DeleteWidgetLater(dialog);
  return true;
}

bool LoomAppBase::CloseDialogObject(Dialog* dialog) { return CloseDialog(dialog->mId); }

// In screen-saver mode the answer is IDOK whatever buttons the flags ask for, so a caller with a
// yes-or-no question must be ready for it. The caption is not logged.
int LoomAppBase::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) {
  if (mScreenSaverMode) {
    AppendErrorLog(text);
    return IDOK;
  }
  BeforeMessageBox();
  const int answer = MessageBoxA(mHWnd, text.c_str(), caption.c_str(), flags);
  AfterMessageBox();
  return answer;
}

int LoomAppBase::ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, UINT flags) {
  if (mScreenSaverMode) {
    AppendErrorLog(NarrowString(text));
    return IDOK;
  }
  BeforeMessageBox();
  const int answer = MessageBoxW(mHWnd, Utf16(text).c_str(), Utf16(caption).c_str(), flags);
  AfterMessageBox();
  return answer;
}

void LoomAppBase::ShowFatalError(const std::string& text) {
  if (mScreenSaverMode) {
    AppendErrorLog(text);
    return;
  }
  BeforeMessageBox();
  if (!mShutdown) MessageBoxA(mHWnd, text.c_str(), "FATAL ERROR", MB_OK | MB_ICONERROR);
  AfterMessageBox();
}

void LoomAppBase::ShowFatalErrorW(const std::wstring& text) {
  if (mScreenSaverMode) {
    AppendErrorLog(NarrowString(text));
    return;
  }
  BeforeMessageBox();
  if (!mShutdown) MessageBoxW(mHWnd, Utf16(text).c_str(), u"FATAL ERROR", MB_OK | MB_ICONERROR);
  AfterMessageBox();
}

// ShowCursor keeps a count, so the TRUE here needs exactly one FALSE in AfterMessageBox. The two
// calls must therefore come in pairs, with mActualWindowed unchanged between them.
void LoomAppBase::BeforeMessageBox() {
  if (mActualWindowed) return;
  mSysCursorShown = true;
  ShowCursor(TRUE);
}

void LoomAppBase::AfterMessageBox() {
  if (!mActualWindowed) mSysCursorShown = false;
  // The time the box was up is not played back as game time, nor keys let go meanwhile kept down.
  mAccumulatedTime = 0;
  mLastTime = timeGetTime();
  ResetKeyStates();
  // A button released over the box never reached this window, so widgets still holding it are told
  // it is up and the mouse capture is given back.
  if (mWidgetManager->GetHeldButtons() != 0) {
    mWidgetManager->MouseUpAll();
    ReleaseCapture();
  }
  if (!mActualWindowed) ShowCursor(FALSE);
}

// Adds one line with the text, the local time and the tick count; if the file cannot be opened,
// the message is dropped silently.
void LoomAppBase::AppendErrorLog(const std::string& text) {
  // With the run's other logs, not beside the executable.
  FILE* file = platform::fs::fopen(quern::output_path("ScrError.txt").c_str(), gErrorLogOpened ? "a+" : "w");
  gErrorLogOpened = true;
  if (!file) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::fprintf(file, "%s %02d:%02d:%02d %u\n", text.c_str(), now.wHour, now.wMinute, now.wSecond,
               static_cast<unsigned>(GetTickCount()));
  std::fclose(file);
}


}  // namespace Loom
