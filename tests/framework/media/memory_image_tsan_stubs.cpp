// The few outside symbols a memory image links against, for the ThreadSanitizer build that
// compiles the image without the rest of the framework: no application, no textures, a
// rasterizer and a profiler that do nothing, and the engine exception with its text.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "framework/d3d/texture_data.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/loom_app_base.h"
#include "q/exception.h"
#include "q/scope_profiler.h"
#include "win32/threads.h"

namespace Loom {
LoomAppBase* CurrentApp = nullptr;
void LoomAppBase::AddMemoryImage(RegisteredImage*) {}
void LoomAppBase::RemoveMemoryImage(RegisteredImage*) {}
void LoomAppBase::RemoveTextureData(RegisteredImage*) {}
Color TextureData::GetPixel(int, int) { return Color(); }
}  // namespace Loom

namespace TriangleRasterizer {
void DrawStrip(const StripVertex*, int, Loom::MemoryImage*, const Loom::Color&, int, const Loom::Rect&, void*, int, int,
               bool, bool) {}
}  // namespace TriangleRasterizer

namespace quern {
ScopeProfiler::ScopeProfiler(const char*, bool, bool) {}
ScopeProfiler::~ScopeProfiler() {}
Exception::Exception(const char* text) { std::snprintf(message_, kMessageSize, "%s", text); }
Exception::~Exception() {}
const char* Exception::what() const noexcept { return message_; }
void Exception::format_message(char* buffer) const { buffer[0] = 0; }
}  // namespace quern

DWORD GetCurrentThreadId() { return DWORD(syscall(SYS_gettid)); }
