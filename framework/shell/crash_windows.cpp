// The crash windows: the fatal-error window with the report, the details window asking what
// happened, and the progress window of the upload. They share one message loop on the crashing
// thread.
#include <string>

#include "framework/shell/crash_report.h"
#include "framework/shell/crash_report_app.h"
#include "platform/text.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/cursor.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/modules.h"
#include "win32/msgbox.h"
#include "win32/sysinfo.h"
#include "win32/threads.h"
#include "win32/window.h"

namespace Loom {

namespace {

// Plain arrays: a crash during the program's exit may show these after static strings are gone.
constexpr char16_t kFatalHeader[] = u"An unexpected error has occured!";
constexpr char16_t kDetailsHeader[] = u"Please help out by providing as much information as you can about this crash.";
constexpr char16_t kFailurePrompt[] = u"Failed to connect to server.";

// Used for AdjustWindowRect as well as for creation, so the frame is measured for the style the
// window really has.
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kHeaderStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;

// State of one run of the windows.
struct Windows {
  // Any of the three window procedures may set it; the loop in RunFatalErrorWindow then ends.
  bool done = false;
  HWND fatal = nullptr;
  HWND details = nullptr;
  HWND progress = nullptr;
  // These two handles serve two windows in turn: open_details overwrites the fatal window's
  // buttons, which can no longer be clicked because that window is hidden first.
  HWND close_or_abort = nullptr;    // "Close Now" of the fatal window, "Abort" of the details one
  HWND send_or_continue = nullptr;  // "Send Report", "Continue"
  HWND progress_abort = nullptr;
  HWND text_box = nullptr;
  HWND progress_line = nullptr;
  int ticks = 0;
  bool no_fonts = false;
  WPARAM font_a = 0;      // Tahoma 8 pt
  WPARAM font_b = 0;      // Tahoma 10 pt bold
  WPARAM font_bold = 0;   // Arial 9 pt bold
  WPARAM font_fixed = 0;  // Courier New 8 pt
};
// One set of windows exists at a time, and the window procedures reach it through this object.
Windows g;

// Converts points to pixels at 96 dots per inch; the negative sign asks for character height
// instead of cell height. 8 points give 10.67, rounded to -11, and 9 points give -12.
WPARAM make_font(int points, int weight, const char* face) {
  const int height = -MulDiv(points, 96, 72);
  return reinterpret_cast<WPARAM>(CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, 0, 0, 0,
                                              0, face));
}

void delete_font(WPARAM& font) {
  if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
  font = 0;
}

// A zero font, or a system where fonts are left out, keeps the control's default one.
void set_font(HWND control, WPARAM font) {
  if (!g.no_fonts && font) SendMessageA(control, WM_SETFONT, font, TRUE);
}

// Class registration and window creation both take the instance from here, so a window is looked
// up under the same module its class was registered for.
HINSTANCE instance() {
  CrashReportApp* app = GetCrashReportApp();
  HINSTANCE h = app ? app->GetAppInstance() : nullptr;
  return h ? h : GetModuleHandleA(nullptr);
}

// Registering a name a second time fails and leaves the existing class in use, so a repeated run
// still finds its classes.
void register_class(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A class background may be a system color index plus one in place of a brush handle.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

// Width and height are those of the client area, and AdjustWindowRect adds the frame and caption.
// The class name is widened one character at a time, which is right only for plain ASCII names.
HWND open_window(const char* cls, const char16_t* title, int x, int y, int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, kWindowStyle, FALSE);
  const std::u16string wide_class(cls, cls + std::char_traits<char>::length(cls));
  return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(wide_class.c_str()), reinterpret_cast<LPCWSTR>(title),
                         kWindowStyle, x, y, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance(), nullptr);
}

// Controls get no identifier of their own, so the window procedures tell buttons apart by the
// handle that WM_COMMAND carries in lparam.
HWND add_control(HWND parent, const char* cls, DWORD style, int x, int y, int w, int h, const std::string& text,
                 WPARAM font) {
  HWND c = CreateWindowExA(0, cls, text.c_str(), style, x, y, w, h, parent, nullptr, instance(), nullptr);
  set_font(c, font);
  return c;
}

HWND add_header(HWND parent, const char16_t* text) {
  HWND c = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"EDIT"), reinterpret_cast<LPCWSTR>(text),
                           kHeaderStyle, 8, 8, 384, 84, parent, nullptr, instance(), nullptr);
  // The bold font must exist before the first header is added, or the header keeps the default
  // font.
  set_font(c, g.font_bold);
  return c;
}

// Where the report was saved, as the windows tell it after their own text; empty when nowhere.
std::u16string saved_as() {
  if (gCrashReportFile.empty()) return std::u16string();
  return u"\r\n\r\nThe report was saved as\r\n" + platform::shown_utf16(gCrashReportFile);
}

// _beginthread answers -1 when no thread could be started; the request is then built and started
// on this thread, so the upload is tried all the same.
void start_upload() {
  if (_beginthread(BuildReportPost, 0, nullptr) == static_cast<uintptr_t>(-1)) BuildReportPost(nullptr);
}

// Watches the transfer by polling it on a timer, so the upload thread need not touch any window.
// Closing or aborting only sets the transfer's flags; the windows end on a later tick that finds
// the result finished or aborted.
LRESULT CALLBACK progress_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      gCrashTransfer.exit = true;
      gCrashTransfer.aborted = true;
      return 0;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lparam) == g.progress_abort) {
        gCrashTransfer.exit = true;
        gCrashTransfer.aborted = true;
      }
      return 0;
    case WM_TIMER:
      if (wparam == 0) {
        gCrashTransfer.UpdateStatus();
        const int result = gCrashTransfer.result;
        // The timer can fire before the upload thread has begun the transfer, so idle counts as
        // still waiting.
        if (result == HTTPTransfer::kIdle || result == HTTPTransfer::kInProgress) return 0;
        if (result == HTTPTransfer::kFinished || result == HTTPTransfer::kAborted) {
          g.done = true;
          return 0;
        }
        // The message box runs a message loop of its own, in which this timer goes on firing.
        // Resetting first keeps those ticks from finding the failed result again and opening a
        // second box; it also readies the transfer for a retry.
        gCrashTransfer.Reset();
        // The report stays where it was saved: the player can still send it by hand.
        const std::u16string prompt = kFailurePrompt + saved_as();
        if (MessageBoxW(hwnd, reinterpret_cast<LPCWSTR>(prompt.c_str()),
                        reinterpret_cast<LPCWSTR>(u"Connection Failed"), MB_RETRYCANCEL) == IDRETRY)
          start_upload();
        else
          g.done = true;
      } else if (wparam == 1) {
        // The dots grow by one a second and start over: tick 9 shows nine, tick 10 none.
        ++g.ticks;
        std::string text = "Please Wait";
        for (int i = 0; i < g.ticks % 10; ++i) text += " .";
        SetWindowTextA(g.progress_line, text.c_str());
      }
      return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void open_progress() {
  register_class("SEHProgressWindow", progress_proc);
  g.progress = open_window("SEHProgressWindow", u"Submitting Report", 64, 64, 240, 64);
  g.progress_line = add_control(g.progress, "EDIT", WS_CHILD | WS_VISIBLE | ES_READONLY, 24, 10, 224, 24,
                                "Please Wait", g.font_b);
  g.progress_abort = add_control(g.progress, "BUTTON", kButtonStyle, 72, 36, 96, 22, "Abort", g.font_a);
  g.ticks = 0;
  ShowWindow(g.progress, SW_SHOWNORMAL);
  // The timer numbers are what progress_proc tests in wparam: 0 looks at the transfer every 20 ms,
  // 1 moves the dots once a second.
  SetTimer(g.progress, 0, 20, nullptr);
  SetTimer(g.progress, 1, 1000, nullptr);
}

LRESULT CALLBACK details_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: g.done = true; return 0;
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(lparam);
      if (from == g.send_or_continue) {
        ShowWindow(hwnd, SW_HIDE);
        char text[8192] = {};
        // Takes up to 8191 characters and the ending zero; longer text is cut. It must reach
        // gCrashUserText before start_upload, because the upload thread builds its form from that
        // string.
        GetWindowTextA(g.text_box, text, sizeof text);
        gCrashUserText = text;
        open_progress();
        start_upload();
      } else if (from == g.close_or_abort) {
        g.done = true;
      }
      return 0;
    }
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void open_details() {
  register_class("SubmitInfoWindow", details_proc);
  const bool no_app = GetCrashReportApp() == nullptr;
  g.details = open_window("SubmitInfoWindow", u"Error Details", 80, 80, 400, 300);
  add_header(g.details, kDetailsHeader);
  g.text_box = add_control(g.details, "EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE, 8, 92,
                           384, 168, "", g.font_a);
  g.send_or_continue = add_control(g.details, "BUTTON", kButtonStyle | (no_app ? WS_DISABLED : 0), 8, 268, 188, 24,
                                   "Continue", g.font_bold);
  g.close_or_abort = add_control(g.details, "BUTTON", kButtonStyle, 204, 268, 188, 24, "Abort", g.font_bold);
  ShowWindow(g.details, SW_SHOWNORMAL);
  SetFocus(g.text_box);
}

LRESULT CALLBACK fatal_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: g.done = true; return 0;
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(lparam);
      // A command without a control carries a null handle, and send_or_continue is null as well
      // when sending is not offered. Testing from first keeps those two from matching.
      // Notifications of the text controls arrive here too and match neither button.
      if (from && from == g.send_or_continue) {
        ShowWindow(hwnd, SW_HIDE);
        open_details();
      } else if (from && from == g.close_or_abort) {
        g.done = true;
      }
      return 0;
    }
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

void RunFatalErrorWindow(const std::string& title, const std::string& report) {
  // Drops the state of an earlier run; a done flag left set would end the loop below at once.
  g = Windows{};
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // True only when the version query succeeds and names a system outside the NT family; set_font
  // then leaves the controls alone.
  g.no_fonts = GetVersionExA(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT;
  g.font_a = make_font(8, 400, "Tahoma");
  g.font_b = make_font(10, 700, "Tahoma");
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  gCrashTitle = title;
  gCrashText = report;

  register_class("SEHWindow", fatal_proc);
  g.font_bold = make_font(9, 700, "Arial");
  g.font_fixed = make_font(8, 400, "Courier New");
  const bool no_app = GetCrashReportApp() == nullptr;
  // An empty host leaves the send button out altogether, while a missing application object only
  // disables it.
  const bool offer_send = kCrashOfferSend && !gCrashReportHost.empty();
  g.fatal = open_window("SEHWindow", u"Fatal Error!", 64, 64, 400, 300);
  // Below the header, where the report was saved: the player finds it there to send by hand.
  const std::u16string header = kFatalHeader + saved_as();
  add_header(g.fatal, header.c_str());
  add_control(g.fatal, "EDIT", kHeaderStyle | WS_BORDER | WS_VSCROLL, 8, 92, 384, 168, report, g.font_fixed);
  if (offer_send)
    g.send_or_continue = add_control(g.fatal, "BUTTON", kButtonStyle | (no_app ? WS_DISABLED : 0), 8, 268, 188, 24,
                                     "Send Report", g.font_bold);
  // Without the send button, this one takes the full width: 384 pixels in place of 188.
  g.close_or_abort = offer_send ? add_control(g.fatal, "BUTTON", kButtonStyle, 204, 268, 188, 24, "Close Now", g.font_bold)
                                : add_control(g.fatal, "BUTTON", kButtonStyle, 8, 268, 384, 24, "Close Now", g.font_bold);
  ShowWindow(g.fatal, SW_SHOWNORMAL);

  // The flag is looked at before waiting, so the loop ends as soon as a handler sets it.
  MSG msg;
  // GetMessage answers 0 for a quit message and -1 for an error, and both end the loop as well.
  while (!g.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }

  DestroyWindow(g.fatal);
  delete_font(g.font_a);
  delete_font(g.font_b);
  delete_font(g.font_bold);
  delete_font(g.font_fixed);
}

}  // namespace Loom
