#include <cstdarg>
#include <cstdio>

#include "q/file.h"
#include "q/g/d3d/d3d.h"

namespace quern::g::d3d {
namespace {

// One log file with its own buffer and stream. Never destroyed, so a device released during
// static destruction can still log; the file is closed (what is pending written) at exit.
struct D3dLog {
  D3dLog(const char* file, const char* name)
      : stream(&buffer, file, kFileWrite | kFileTruncate), channel(&stream, name, 4, 0) {}

  LogFileBuf buffer;
  LogStream stream;
  LogChannel channel;
};

struct CloseAtExit {
  ~CloseAtExit() {
    for (D3dLog* log : logs)
      if (log) log->buffer.close();
  }
  D3dLog* logs[3] = {};
};

CloseAtExit& closer() {
  static CloseAtExit c;
  return c;
}

D3dLog& make_log(int slot, const char* file, const char* name) {
  D3dLog* log = new D3dLog(file, name);
  closer().logs[slot] = log;
  return *log;
}

}  // namespace

LogChannel& log_channel() {
  static D3dLog& log = make_log(0, "d3d.log", "");
  return log.channel;
}

LogChannel& texture_log_channel() {
  static D3dLog& log = make_log(1, "d3d_texture.log", "d3d_texture");
  return log.channel;
}

LogChannel& texture_err_log_channel() {
  static D3dLog& log = make_log(2, "d3d_texture_errs.log", "d3d_texture_err");
  return log.channel;
}

namespace {
// The channels and their rules exist from static initialisation on.
[[maybe_unused]] const bool g_logs_made = (log_channel(), texture_log_channel(), texture_err_log_channel(), true);
}  // namespace

void log_printf(const char* format, ...) {
  char text[1024];
  text[0] = '\0';
  if (format) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // glibc answers the length the whole text needs, so a cut text shows as n >= the size.
    if (n < 0 || n >= static_cast<int>(sizeof text)) std::snprintf(text, sizeof text, "too long message");
  }
  log_channel().log(text) << std::endl;
}

}  // namespace quern::g::d3d
