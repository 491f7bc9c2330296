#include "platform/window/sdl_message_box.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/line_breaks.h"
#include "platform/message_box.h"
#include "platform/window/end_session.h"
#include "platform/window/sdl_x11_errors.h"
#include "platform/window/window_state.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/modules.h"
#include "win32/sysinfo.h"

namespace platform {
namespace window {

namespace {

constexpr size_t kBoxColumns = 72;

const char* label_of(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "?";
  }
}

Uint32 icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    case MB_ICONINFORMATION:
    case MB_ICONQUESTION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
  }
}


// The process SDL forks for a box, for the box's span: `forked` says whether there was one.
class BoxProcessSpan {
 public:
  explicit BoxProcessSpan(bool& forked) : forked_(forked) { begin_box_process(); }
  ~BoxProcessSpan() { forked_ = end_box_process(); }
  BoxProcessSpan(const BoxProcessSpan&) = delete;
  BoxProcessSpan& operator=(const BoxProcessSpan&) = delete;

 private:
  bool& forked_;
};

// The box's default answer rides in the dialog's user data.
INT_PTR CALLBACK own_box_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, lparam);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED) return FALSE;
  // Escape and the close box arrive as Cancel: a box without one keeps its default answer.
  const int id = LOWORD(wparam);
  if (GetDlgItem(dialog, id)) EndDialog(dialog, id);
  else EndDialog(dialog, static_cast<INT_PTR>(GetWindowLongPtrA(dialog, GWLP_USERDATA)));
  return TRUE;
}

int show_box(const MessageBoxRequest& request) {
  // A box after the session's end would hold the program until the desktop kills it, losing what
  // it still had to write: the text goes to stderr with the answer a person would most likely give.
  if (session_ended()) return headless_message_box(request);
  const std::vector<int> answers = message_box_buttons(request.type);
  const int fallback = message_box_default_answer(request.type);
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (int a : answers) {
    SDL_MessageBoxButtonData b = {};
    b.buttonid = a;
    b.text = label_of(a);
    if (a == fallback) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (a == IDCANCEL) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(b);
  }
  SDL_Window* parent = nullptr;
  if (request.owner) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.backend) parent = sdl_window_of(*s.backend, request.owner);
  }
  SDL_MessageBoxData data = {};
  data.flags = icon_of(request.type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = parent;
  data.title = request.caption.c_str();
  const std::string message = sdl_box_text(request.text);
  data.message = message.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  // SDL's helper process answers through a pipe, with no button when it could not draw the box
  // (an X server without the fonts it asks for); one ended from outside answers nothing.
  constexpr int kNoAnswer = INT_MIN;
  int chosen = kNoAnswer;
  bool failed = true, forked = false;
  // SDL shows the box in a process of its own, which the session's end ends at once. One box at a
  // time reaches the display, so one process is the box's.
  on_display([&] {
    const BoxProcessSpan box(forked);
    failed = SDL_ShowMessageBox(&data, &chosen) != 0;
  });
  if (session_ended()) return headless_message_box(request);
  // A box that was up and got no answer (its process ended from outside) is not put up again: the
  // answer a person would most likely give. One SDL could not show is the program's own.
  if (failed) return forked && chosen == kNoAnswer ? headless_message_box(request) : show_own_message_box(request);
  if (chosen >= 0) return chosen;
  // Closed without a button: Cancel where there is one, as the close box does.
  if (std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end()) return IDCANCEL;
  return answers.size() == 1 ? answers[0] : fallback;
}

}  // namespace

// The system's box lays its text out in one line per line end: broken here into lines of a width
// a person reads (about 600 pixels in its 12-point face), a path after a folder separator. A path
// longer than three lines is shortened in its middle, so the box fits a screen.
std::string sdl_box_text(const std::string& text) {
  return wrap_to_columns(shorten_long_paths(text, 3 * kBoxColumns), kBoxColumns);
}

int show_own_message_box(const MessageBoxRequest& request) {
  const std::vector<int> answers = message_box_buttons(request.type);
  const int fallback = message_box_default_answer(request.type);
  // Dialog units: 1.5 pixels across, 13/8 down. The painter lays the text out in its own font,
  // so the box counts a character as 7 pixels and a line as 10 units (16 pixels): room to spare.
  constexpr short kWidth = 240, kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kGap = 4, kLine = 10;
  const size_t columns = static_cast<size_t>((kWidth - 2 * kMargin) * 3 / 2 / 7);
  // A path longer than three lines is shortened in its middle, so the box fits a screen.
  const std::string shown = shorten_long_paths(request.text, 3 * columns);
  const std::string lines = wrap_to_columns(shown, columns);
  const short text_height = static_cast<short>((std::count(lines.begin(), lines.end(), '\n') + 1) * kLine);
  DialogTemplate box;
  box.title = request.caption;
  box.style = DS_MODALFRAME | DS_CENTER;
  box.cx = kWidth;
  box.cy = static_cast<short>(kMargin + text_height + kMargin + kButtonHeight + kMargin);
  // In the middle of the screen.
  box.x = static_cast<short>(std::max(0, (GetSystemMetrics(SM_CXSCREEN) * 2 / 3 - box.cx) / 2));
  box.y = static_cast<short>(std::max(0, (GetSystemMetrics(SM_CYSCREEN) * 8 / 13 - box.cy) / 2));
  DialogItemTemplate text;
  text.window_class = "EDIT";
  text.text = shown;
  text.style = ES_MULTILINE | ES_READONLY;
  text.x = kMargin;
  text.y = kMargin;
  text.cx = kWidth - 2 * kMargin;
  text.cy = text_height;
  box.items.push_back(text);
  short x = static_cast<short>(kWidth - kMargin - static_cast<short>(answers.size()) * (kButtonWidth + kGap) + kGap);
  for (int answer : answers) {
    DialogItemTemplate button;
    button.window_class = "BUTTON";
    button.text = label_of(answer);
    button.id = answer;
    button.style = answer == fallback ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    button.x = x;
    button.y = static_cast<short>(box.cy - kMargin - kButtonHeight);
    button.cx = kButtonWidth;
    button.cy = kButtonHeight;
    box.items.push_back(button);
    x = static_cast<short>(x + kButtonWidth + kGap);
  }
  const INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &box, request.owner, own_box_proc,
                                                 static_cast<LPARAM>(fallback));
  // The session ended while it was up: it closed with nobody's answer.
  if (session_ended()) return headless_message_box(request);
  if (std::find(answers.begin(), answers.end(), static_cast<int>(answer)) != answers.end()) return static_cast<int>(answer);
  // The dialog could not be made: the answer a person would most likely give, said on stderr.
  return answer == -1 ? headless_message_box(request) : fallback;
}

void set_sdl_message_boxes(Backend* backend) {
  set_message_box_backend(backend ? MessageBoxBackend(show_box) : MessageBoxBackend());
}

}  // namespace window
}  // namespace platform
