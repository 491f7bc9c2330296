/*
 * Answers message boxes through a replaceable back-end and logs each request with its answer.
 * MessageBoxA and MessageBoxW turn their arguments into UTF-8 and hand them to show_, which calls
 * the installed back-end, runs a pending starter first if there is none, and otherwise falls back
 * to headless_message_box. That fallback takes the next scripted answer, or else the box's default
 * button, and prints the exchange to stderr. The shared state sits in one mutex-guarded Boxes
 * object, whose lock must be free when a box is answered because headless_message_box takes it
 * itself.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/text.h"
#include "win32/errors.h"

namespace platform {

namespace {

struct Boxes {
  std::mutex lock;
  MessageBoxBackend backend;
  std::function<void()> starter;
  std::deque<int> script;
  std::vector<MessageBoxRecord> log;
};

Boxes& boxes() {
  static Boxes* b = new Boxes;
  return *b;
}

const char* answer_name_(int answer) {
  // Indexed by button id, from IDOK = 1 to IDCONTINUE = 11, so the order must follow the ids; slot
  // 0 stands for no button.
  static const char* const kNames[] = {"0",        "IDOK",    "IDCANCEL", "IDABORT",
                                       "IDRETRY",  "IDIGNORE", "IDYES",   "IDNO",
                                       "IDCLOSE",  "IDHELP",  "IDTRYAGAIN", "IDCONTINUE"};
  return answer >= 0 && answer <= IDCONTINUE ? kNames[answer] : "?";
}

int show_(MessageBoxRequest request) {
  // A type with no known button set does not reach a back-end, but it is still logged, with answer
  // 0.
  if (message_box_buttons(request.type).empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    Boxes& b = boxes();
    std::lock_guard<std::mutex> g(b.lock);
    b.log.push_back(MessageBoxRecord{std::move(request), 0});
    return 0;
  }
  MessageBoxBackend backend;
  std::function<void()> starter;
  {
    Boxes& b = boxes();
    std::lock_guard<std::mutex> g(b.lock);
    backend = b.backend;
    // Once: a back-end that was started and installed none (headless) stays so.
    if (!backend) starter = std::move(b.starter);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. This also
    // drops a starter that was not needed because a back-end was already there.
    b.starter = nullptr;
  }
  if (starter) {
    // Outside the lock: starting a back-end installs it here.
    starter();
    Boxes& b = boxes();
    std::lock_guard<std::mutex> g(b.lock);
    backend = b.backend;
  }
  // The back-end may wait for a person; no lock is held meanwhile.
  const int answer = backend ? backend(request) : headless_message_box(request);
  Boxes& b = boxes();
  std::lock_guard<std::mutex> g(b.lock);
  // Logged once answered, so a box whose back-end throws leaves no record, and overlapping boxes
  // appear in the order they were answered.
  b.log.push_back(MessageBoxRecord{std::move(request), answer});
  return answer;
}

}  // namespace

std::vector<int> message_box_buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

int message_box_default_answer(UINT type) {
  const std::vector<int> buttons = message_box_buttons(type);
  if (buttons.empty()) return 0;
  // The default-button bits hold a zero-based index: MB_DEFBUTTON2 is 0x100, which gives 1, so
  // MB_YESNO with it answers IDNO. An index past the last button falls back to the first.
  const size_t n = (type & MB_DEFMASK) >> 8;
  return n < buttons.size() ? buttons[n] : buttons[0];
}

int headless_message_box(const MessageBoxRequest& request) {
  int answer = 0;
  bool scripted = false;
  {
    Boxes& b = boxes();
    std::lock_guard<std::mutex> g(b.lock);
    if (!b.script.empty()) {
      answer = b.script.front();
      b.script.pop_front();
      scripted = true;
    }
  }
  if (!scripted) answer = message_box_default_answer(request.type);
  // Printed before the check below, so a script that does not fit the box shows up in the output
  // ahead of the exception.
  std::fprintf(stderr, "--- message box \"%s\" (type 0x%08X) ---\n%s\n--- answered %s%s ---\n",
               request.caption.c_str(), request.type, request.text.c_str(), answer_name_(answer),
               scripted ? " (scripted)" : "");
  std::fflush(stderr);
  const std::vector<int> buttons = message_box_buttons(request.type);
  bool offered = false;
  for (int button : buttons) offered = offered || button == answer;
  // Default answers come from the same button list and pass. A type without buttons, when this is
  // called directly, throws as well, since its answer 0 matches nothing.
  if (!offered) {
    throw std::invalid_argument(std::string("scripted message box answer ") + answer_name_(answer) +
                                " is not a button of the box \"" + request.caption + "\"");
  }
  return answer;
}

void set_message_box_backend(MessageBoxBackend backend) {
  Boxes& b = boxes();
  std::lock_guard<std::mutex> g(b.lock);
  b.backend = std::move(backend);
}

void set_message_box_starter(std::function<void()> starter) {
  Boxes& b = boxes();
  std::lock_guard<std::mutex> g(b.lock);
  b.starter = std::move(starter);
}

void push_message_box_answer(int answer) {
  Boxes& b = boxes();
  std::lock_guard<std::mutex> g(b.lock);
  // Answers are used in the order pushed and are checked against a box only when it takes them.
  b.script.push_back(answer);
}

void clear_message_box_answers() {
  Boxes& b = boxes();
  std::lock_guard<std::mutex> g(b.lock);
  b.script.clear();
}

std::vector<MessageBoxRecord> message_box_log() {
  Boxes& b = boxes();
  std::lock_guard<std::mutex> g(b.lock);
  return b.log;
}

void clear_message_box_log() {
  Boxes& b = boxes();
  std::lock_guard<std::mutex> g(b.lock);
  b.log.clear();
}

}  // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  platform::MessageBoxRequest r;
  r.owner = owner;
  r.text = text ? platform::shown_utf8(std::string_view(text)) : std::string();
  r.caption = caption ? platform::shown_utf8(std::string_view(caption)) : std::string("Error");
  r.type = type;
  return platform::show_(std::move(r));
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  platform::MessageBoxRequest r;
  r.owner = owner;
  r.text = text ? platform::shown_utf8(std::u16string_view(text)) : std::string();
  r.caption = caption ? platform::shown_utf8(std::u16string_view(caption)) : std::string("Error");
  r.type = type;
  r.wide = true;
  return platform::show_(std::move(r));
}
