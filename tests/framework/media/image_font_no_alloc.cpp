// Drawing with an image font allocates nothing once its layers are built. Its own program:
// the global allocation functions are replaced to count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "font_fixture.h"
#include "framework/media/font_data.h"
#include "framework/media/graphics.h"
#include "framework/media/image_font.h"

namespace {

thread_local bool counting = false;
thread_local int allocations = 0;

void* Allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The process's file interface is made with the non-throwing form and deleted by the application
// object, so both forms must meet the same deallocation.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A destination that takes every blit and keeps nothing.
class Sink : public Loom::Image {
public:
  Sink() {
    mWidth = 400;
    mHeight = 300;
  }
};

class ImageFontAllocationTest : public font_test::FontFixture {};

TEST_F(ImageFontAllocationTest, DrawingAllocatesNothing) {
  Register(folder / "strip.png", 40, 20);
  // A scaled shadow under an unscaled face, a kerning pair and no-colour characters.
  Loom::ImageFont font(app.get(), WriteDescriptor(
                                      L"SetDefaultPointSize 12;\n"
                                      L"Define nocolorcharlist ('!' ',' '?');\n"
                                      L"CreateLayer Shadow;\nLayerSetImage Shadow 'strip.png';\n"
                                      L"LayerSetPointSize Shadow 6;\nLayerSetBaseOrder Shadow -1;\n"
                                      L"LayerSetImageMap Shadow ('H' 'i' '!') ((0 0 4 4) (4 0 2 4) (6 0 2 4));\n"
                                      L"LayerSetCharWidths Shadow ('H' 'i' '!') (4 2 2);\n"
                                      L"CreateLayerFrom Face Shadow;\nLayerSetPointSize Face 12;\n"
                                      L"LayerSetBaseOrder Face 0;\n"
                                      L"LayerSetKerningPairs Face ('Hi') (-1);\n"));
  ASSERT_TRUE(font.mFontData->mInitialized);
  Sink screen;
  Loom::Graphics g(&screen);
  const Loom::Color color(200, 10, 10, 255);
  font.DrawString(&g, 10, 20, L"Hi!", color, g.GetClipRect());

  // The texts are made before counting.
  const std::wstring wide = L"Hi, Hi?\u0416";
  const std::string narrow = "Hi, Hi!";
  int width = 0;
  counting = true;
  font.DrawString(&g, 10, 20, wide, color, g.GetClipRect());
  font.DrawStringEx(&g, 10, 40, wide, color, g.GetClipRect(), nullptr, &width);
  font.DrawStringNarrow(&g, 10, 60, narrow, color, g.GetClipRect());
  const int whileDrawing = allocations;
  // A call, not a new-expression: an optimiser may leave out a new-expression's allocation.
  ::operator delete(::operator new(sizeof(int)));
  counting = false;

  EXPECT_EQ(whileDrawing, 0);
  // The count works.
  EXPECT_EQ(allocations, 1);
  EXPECT_GT(width, 0);
}

}  // namespace
