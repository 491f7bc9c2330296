#pragma once
// The engine's exception, the chain of error descriptions its texts are built from, and the
// report hook every throw site passes before it throws.
#include <exception>
#include <iosfwd>
#include <string>

#include "win32/base.h"

namespace quern {

// Where a throw happened. `function` is the qualified name ("quern::Allocator::allocate").
struct ThrowSite {
  const char* file;
  int line;
  const char* function;
};

// The qualified function name of a compiler signature text ("void* quern::A::f(int)" gives
// "quern::A::f"); the result lives for the whole process.
const char* site_function_name(const char* signature);

class ErrorInfo;

class Exception : public std::exception {
 public:
  static const int kMessageSize = 2048;

  Exception();
  explicit Exception(const char* text);
  explicit Exception(const std::string& text);
  explicit Exception(const ErrorInfo* info);
  Exception(const Exception& other) = default;
  Exception& operator=(const Exception& other) = default;
  ~Exception() override;

  // The message; an exception built without text formats its default text on first use.
  const char* what() const noexcept override;

 protected:
  // Writes the default text into a buffer of kMessageSize chars: the dynamic type name.
  virtual void format_message(char* buffer) const;

 private:
  void set_text_(const char* text, size_t length);

  mutable char message_[kMessageSize];
};

// One link of an error description, built on the stack at the failure site; owns nothing.
class ErrorInfo {
 public:
  explicit ErrorInfo(const char* detail = nullptr, ErrorInfo* cause = nullptr)
      : detail(detail), cause(cause) {}
  virtual ~ErrorInfo();

  // Writes the cause's text, then " ('<detail>')"; always terminated within `size`. Returns
  // the number of characters written, 0 for a null buffer or a size of 0.
  virtual int format(char* buffer, int size) const;

  const char* detail;
  ErrorInfo* cause;
};

class TextualErrorInfo : public ErrorInfo {
 public:
  explicit TextualErrorInfo(const char* text, const char* detail = nullptr,
                            ErrorInfo* cause = nullptr)
      : ErrorInfo(detail, cause), text(text) {}

  int format(char* buffer, int size) const override;

  const char* text;
};

// A Windows error code with the system's text for it.
class SystemErrorInfo : public ErrorInfo {
 public:
  // A code of 0 takes GetLastError() now.
  explicit SystemErrorInfo(DWORD code = 0, const char* detail = nullptr,
                           ErrorInfo* cause = nullptr);

  void set_code(DWORD code);
  int format(char* buffer, int size) const override;

  DWORD code;
};

// Formats into a 4096-char buffer and writes that text.
std::ostream& operator<<(std::ostream& out, const SystemErrorInfo& info);

// Set by every report, per thread: the resource loader threads report too.
extern thread_local ThrowSite last_throw_site;

// When true, the report hook asks the assertion box before it logs. Nothing turns it on.
extern bool assertion_boxes_enabled;

// The assertion box's answers: 0 Retry, 1 Ignore, 2 Abort.
using AssertionBox = int (*)(const ThrowSite& site, const char* message);
// show_assertion_message unless replaced; while unset (null) the hook's answer is Ignore.
void set_assertion_box(AssertionBox box);

// The report hook: remembers the site, asks the assertion box when enabled, logs the
// exception on the "exception" channel. True means: break into the debugger, then throw.
bool report_exception_(const ThrowSite& site, const std::exception& e);
// The same for a thrown object that is no std::exception.
bool report_unknown_exception_(const ThrowSite& site, const void* thrown = nullptr);

// Stops in an attached debugger; does nothing without one.
void debug_break_();

[[noreturn]] void throw_logic_error(const ThrowSite& site, const char* text);
[[noreturn]] void throw_domain_error(const ThrowSite& site, const char* text);
[[noreturn]] void throw_runtime_error(const ThrowSite& site, const char* text);
// Throws a quern::Exception with the text, without a report.
[[noreturn]] void throw_exception(const char* text);

// Reports an exception with its site, then throws it.
template <class E>
[[noreturn]] void throw_reported(const ThrowSite& site, const E& e) {
  if (report_exception_(site, e)) debug_break_();
  throw e;
}

}  // namespace quern

#define QUERN_THROW_SITE \
  (::quern::ThrowSite{__FILE__, __LINE__, ::quern::site_function_name(__PRETTY_FUNCTION__)})

// Reports the exception with the current site, then throws it.
#define QUERN_THROW(e) ::quern::throw_reported(QUERN_THROW_SITE, e)
