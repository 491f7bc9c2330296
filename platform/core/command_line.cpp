/*
 * Keeps one process-wide command line and hands it out as text in a narrow and a wide form. The
 * words come from set_command_line or, if that was not called first, from /proc/self/cmdline at
 * the first request. Each GetCommandLine call rebuilds both strings from the words under the lock,
 * so a later set_command_line shows up in the next call.
 */
#include "platform/command_line.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/text.h"
#include "win32/command_line.h"

namespace platform {

namespace {

struct Line {
  // Guards the other members; refresh_ expects its caller to hold it.
  std::mutex lock;
  // True once words holds a chosen list, even an empty one, so that /proc is not read over it.
  bool set = false;
  std::vector<std::string> words;
  // Kept alive for the pointers GetCommandLine hands out.
  std::string narrow;
  std::u16string wide;
};

Line& line() {
  // Allocated once and not destroyed, so the strings outlive static destructors that may still use
  // them.
  static Line* l = new Line;
  return *l;
}

std::vector<std::string> words_of_process_() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  size_t start = 0;
  while (start < all.size()) {
    // Words end in a zero byte, and an empty argument survives: "a\0\0b\0" gives "a", "" and "b".
    // The last zero leaves start at the size, which adds no extra word.
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    words.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string rebuilt_(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (i > 0) out += ' ';
    // The program name is quoted in every case; other words only when empty or holding a space or
    // tab: {app, -x, a b} becomes "app" -x "a b".
    const bool quote = i == 0 || w.empty() || w.find_first_of(" \t") != std::string::npos;
    out += quote ? "\"" + w + "\"" : w;
  }
  return out;
}

void refresh_(Line& l) {
  if (!l.set) {
    l.words = words_of_process_();
    l.set = true;
  }
  // Nothing lost: a word with letters beyond windows-1251, or bytes that are not UTF-8 (a file's
  // name), passes through both forms whole, as the file layer's names do.
  l.narrow = escaped_cp1251(native_to_utf16(rebuilt_(l.words)));
  // Made from the narrow form, so the order of these two lines matters.
  l.wide = cp1251_to_utf16(l.narrow);
}

}  // namespace

void set_command_line(const std::vector<std::string>& words) {
  Line& l = line();
  std::lock_guard<std::mutex> guard(l.lock);
  l.words = words;
  l.set = true;
}

void set_command_line(int argc, const char* const* argv) {
  std::vector<std::string> words;
  // A null entry becomes an empty word, which keeps the later arguments at their positions.
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
  set_command_line(words);
}

}  // namespace platform

LPSTR GetCommandLineA() {
  platform::Line& l = platform::line();
  std::lock_guard<std::mutex> guard(l.lock);
  platform::refresh_(l);
  return &l.narrow[0];
}

LPWSTR GetCommandLineW() {
  platform::Line& l = platform::line();
  std::lock_guard<std::mutex> guard(l.lock);
  platform::refresh_(l);
  return reinterpret_cast<LPWSTR>(&l.wide[0]);
}
