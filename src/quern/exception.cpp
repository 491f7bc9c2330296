/*
 * Gives exceptions a message held in a fixed buffer inside the object, and shortens compiler
 * signatures to function names for error sites. An empty buffer means that no text was given, and
 * what() then fills it on first use. Shortened names are cached for the life of the process, so
 * the pointers handed out stay valid.
 */
#include "q/exception.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>

#include "q/type_name.h"

namespace quern {

QUERN_REGISTER_TYPE_NAME(Exception, "class quern::Exception");

Exception::Exception() { message_[0] = 0; }

Exception::Exception(const char* text) {
  message_[0] = 0;
  if (text) set_text_(text, std::strlen(text));
}

Exception::Exception(const std::string& text) {
  message_[0] = 0;
  set_text_(text.c_str(), text.size());
}

Exception::Exception(const ErrorInfo* info) {
  message_[0] = 0;
  if (info) info->format(message_, kMessageSize);
}

Exception::~Exception() = default;

void Exception::set_text_(const char* text, size_t length) {
  if (length > static_cast<size_t>(kMessageSize - 1)) length = kMessageSize - 1;
  std::memcpy(message_, text, length);
  message_[length] = 0;
}

// The fallback waits until here because a base constructor cannot yet see the derived type. As
// what() must not throw, a failure while formatting leaves an empty message.
const char* Exception::what() const noexcept {
  if (message_[0] == 0) {
    try {
      format_message(message_);
    } catch (...) {
      message_[0] = 0;
    }
    message_[kMessageSize - 1] = 0;
  }
  return message_;
}

// typeid sees the real class, so a derived exception without text reports its own name. An
// override gets no size and must stay within kMessageSize.
void Exception::format_message(char* buffer) const {
  std::string name = type_name(typeid(*this));
  size_t n = name.size() < static_cast<size_t>(kMessageSize - 1) ? name.size() : kMessageSize - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
}

namespace {

// Strips the return type, the parameter list and the template arguments of a signature.
std::string qualified_name(const std::string& sig) {
  // For example, "int ns::Box<T>::get(int) const [with T = int]" loses its tail, then everything
  // from the parameter list on, then the return type, and ends as "ns::Box<T>::get".
  std::string s = sig;
  size_t with = s.find(" [with ");
  if (with != std::string::npos) s.erase(with);
  // The parameter list: the parenthesis that matches the last closing one.
  size_t close = s.rfind(')');
  if (close == std::string::npos) return s;
  int depth = 0;
  size_t open = std::string::npos;
  // Counting depth passes over nested parentheses: in "f(void (*)(int))" the one after f is found,
  // not the one before int.
  for (size_t i = close + 1; i-- > 0;) {
    if (s[i] == ')') ++depth;
    else if (s[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos) return s;
  std::string head = s.substr(0, open);
  // An operator name may hold characters that look like brackets: cut at "operator".
  size_t op = head.rfind("operator");
  size_t end = head.size();
  size_t start;
  // The character in front is checked so that a name like my_operator is not cut in the middle.
  if (op != std::string::npos && (op == 0 || head[op - 1] == ':' || head[op - 1] == ' ')) {
    start = op;
  } else {
    start = end;
  }
  // Walk back over the qualified name, skipping template argument lists.
  int angle = 0;
  size_t i = start;
  while (i > 0) {
    char c = head[i - 1];
    if (c == '>') ++angle;
    else if (c == '<') {
      if (angle == 0) break;
      --angle;
    } else if (c == ' ' && angle == 0) {
      // A space outside angle brackets ends the return type; one inside, as in "Map<int,
      // int>::find", belongs to the name.
      break;
    }
    --i;
  }
  std::string name = head.substr(i, end - i);
  // Drop template argument lists of the function itself ("f<int>").
  if (!name.empty() && name.back() == '>' && name.find("operator") == std::string::npos) {
    int d = 0;
    for (size_t k = name.size(); k-- > 0;) {
      if (name[k] == '>') ++d;
      else if (name[k] == '<' && --d == 0) {
        name.erase(k);
        break;
      }
    }
  }
  return name;
}

// Keyed by the pointer, not by the text, so a signature must stay at its address unchanged, as a
// string literal does.
struct SiteNames {
  std::mutex lock;
  std::map<const char*, std::string> names;
};

SiteNames& site_names() {
  static SiteNames* n = new SiteNames;
  return *n;
}

}  // namespace

const char* site_function_name(const char* signature) {
  if (!signature) return nullptr;
  SiteNames& n = site_names();
  std::lock_guard<std::mutex> g(n.lock);
  auto it = n.names.find(signature);
  if (it == n.names.end()) it = n.names.emplace(signature, qualified_name(signature)).first;
  // Map nodes do not move and none is erased, so this pointer stays good after the lock is
  // released.
  return it->second.c_str();
}

}  // namespace quern
