#pragma once
// Tints a drawing context's images with a colour for the life of the scope, unless the colour
// is white, and puts the context's colour and tint flag back afterwards.
#include "framework/media/color.h"
#include "framework/media/graphics.h"

namespace quern::loom {

class TintScope {
 public:
  TintScope(Loom::Graphics* g, const Loom::Color& tint)
      : g_(tint != Loom::Color::White ? g : nullptr), color_(g->GetColor()), tinted_(g->GetTintImages()) {
    if (!g_) return;
    g_->SetColor(tint);
    g_->SetTintImages(true);
  }
  ~TintScope() {
    if (!g_) return;
    g_->SetColor(color_);
    g_->SetTintImages(tinted_);
  }
  TintScope(const TintScope&) = delete;
  TintScope& operator=(const TintScope&) = delete;

 private:
  Loom::Graphics* g_;
  Loom::Color color_;
  bool tinted_;
};

}  // namespace quern::loom
