/*
 * Holds the process-wide rasterizer, created on first request unless one was set before. Callers
 * receive shared ownership, so a replaced rasterizer lives until its last user lets go.
 */
#include "platform/d3d9/rasterizer.h"

#include <mutex>

#include "platform/d3d9/frame_reuse.h"

namespace platform {
namespace d3d9 {
namespace {

struct Current {
  std::mutex lock;
  // Tells a rasterizer deliberately set to null from none chosen yet.
  bool chosen = false;
  std::shared_ptr<Rasterizer> rasterizer;
};

// Never destroyed: surfaces released during static destruction still flush.
Current& current() {
  static Current* c = new Current;
  return *c;
}

}  // namespace

void set_rasterizer(std::shared_ptr<Rasterizer> r) {
  Current& c = current();
  std::shared_ptr<Rasterizer> old;
  {
    std::lock_guard<std::mutex> g(c.lock);
    old = std::move(c.rasterizer);
    c.rasterizer = std::move(r);
    c.chosen = true;
  }
  rasterizer_changed();
  // Flushed outside the lock, so its recorded draws finish without blocking other callers.
  if (old) old->flush();
}

void flush_draws() {
  Current& c = current();
  std::shared_ptr<Rasterizer> r;
  {
    std::lock_guard<std::mutex> g(c.lock);
    r = c.rasterizer;
  }
  // Creates nothing when no rasterizer exists.
  if (r) r->flush();
}

std::shared_ptr<Rasterizer> rasterizer() {
  Current& c = current();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.chosen) {
    c.rasterizer = make_default_rasterizer();
    c.chosen = true;
  }
  return c.rasterizer;
}

}  // namespace d3d9
}  // namespace platform
