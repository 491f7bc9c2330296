/*
 * Turns the traffic through a widget manager into text lines that a test can compare as one list.
 * Widgets and the input processor append to the same calls() log, so it also shows which of them
 * heard of an event first; widget lines begin with the widget's name, processor lines with "ip.".
 * WidgetTest connects the manager and the processor, and its Add creates widgets that the fixture
 * owns while the tree holds plain pointers to them. The tree must therefore be emptied before the
 * widgets are destroyed.
 */
#pragma once
// Named widgets whose hooks write to the shared call log, a recording input processor, and a
// manager of 800 by 600 without an application.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/shell/widget_manager.h"
#include "recording_services.h"

namespace app_test {

// Update, KeyDown, GotFocus and LostFocus log and then run the base version. The other hooks
// replace it, so whatever the base does there does not happen in these tests.
class NamedWidget : public Loom::Widget {
public:
  // Inside the constructor, name means the parameter, which has been moved from; the body must not
  // read it.
  NamedWidget(std::string name, int x, int y, int w, int h, int z = 0) : name(std::move(name)) {
    mX = x;
    mY = y;
    mWidth = w;
    mHeight = h;
    mZOrder = z;
  }

  void Update() override {
    calls().push_back(name + ".Update");
    Widget::Update();
    // Tested first because calling an empty std::function throws.
    if (onUpdate) onUpdate();
  }
  void MouseEnter() override { calls().push_back(name + ".MouseEnter"); }
  void MouseLeave() override { calls().push_back(name + ".MouseLeave"); }
  void MouseMove(int x, int y) override { Log("MouseMove", x, y); }
  void MouseDownButton(int x, int y, int button, int count) override { Log("MouseDown", x, y, button, count); }
  void MouseUpButton(int x, int y, int button, int count) override { Log("MouseUp", x, y, button, count); }
  void MouseDrag(int x, int y) override { Log("MouseDrag", x, y); }
  void KeyDown(int key) override {
    calls().push_back(name + ".KeyDown " + std::to_string(key));
    Widget::KeyDown(key);
  }
  void KeyUp(int key) override { calls().push_back(name + ".KeyUp " + std::to_string(key)); }
  // Logged as a number, so Tab shows as 9 and 'a' as 97.
  void KeyChar(wchar_t c) override { calls().push_back(name + ".KeyChar " + std::to_string(int(c))); }
  void GotFocus() override {
    calls().push_back(name + ".GotFocus");
    Widget::GotFocus();
  }
  void LostFocus() override {
    calls().push_back(name + ".LostFocus");
    Widget::LostFocus();
  }

  // Fills its rectangle in the current colour.
  void Draw(Loom::Graphics* g) override {
    calls().push_back(name + ".Draw");
    // The coordinates are the widget's own: 0,0 is its top left corner, wherever it stands on the
    // screen.
    g->FillRect(0, 0, mWidth, mHeight);
    // Runs last, so a test may remove this or another widget from here after the drawing is
    // recorded.
    if (onDraw) onDraw();
  }
  // Counted instead of logged, so activations do not turn up in the expected call lists.
  void Activate() override { ++activations; }

  std::string name;
  std::function<void()> onUpdate;
  std::function<void()> onDraw;
  int activations = 0;

private:
  void Log(const char* what, int x, int y) {
    calls().push_back(name + "." + what + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // Button 1 pressed once at 250,20 on widget a reads "a.MouseDown 250,20 b1 x1".
  void Log(const char* what, int x, int y, int button, int count) {
    calls().push_back(name + "." + what + " " + std::to_string(x) + "," + std::to_string(y) + " b" +
                      std::to_string(button) + " x" + std::to_string(count));
  }
};

// Every character is 6 pixels wide; ascent 10, height 14, padding 2. Drawing writes to the log.
class FixedFont : public Loom::Font {
public:
  // Round metrics let positions be worked out by hand: seven characters are 42 wide.
  FixedFont() {
    mAscent = 10;
    mHeight = 14;
    mAscentPadding = 2;
    mLineSpacingOffset = 1;
  }
  int StringWidth(const std::wstring& text) override { return 6 * int(text.size()); }
  void DrawString(Loom::Graphics* g, int x, int y, const std::wstring& text, const Loom::Color& c,
                  const Loom::Rect& clip) override {
    // Each wide character is narrowed to one char, so the text should be ASCII. The clip is not
    // part of the line.
    calls().push_back("font.DrawString " + std::string(text.begin(), text.end()) + " " + std::to_string(x) + "," +
                      std::to_string(y) + " rgba(" + std::to_string(c.mRed) + "," + std::to_string(c.mGreen) + "," +
                      std::to_string(c.mBlue) + "," + std::to_string(c.mAlpha) + ")");
  }
  Font* Clone() override { return new FixedFont(*this); }
};

class RecordingProcessor : public Loom::InputProcessorBase {
public:
  bool MouseMove(int x, int y) override { return Log("MouseMove " + Xy(x, y)); }
  bool MouseDown(int x, int y, int c) override { return Log("MouseDown " + Xy(x, y) + " " + std::to_string(c)); }
  bool MouseUp(int x, int y, int c) override { return Log("MouseUp " + Xy(x, y) + " " + std::to_string(c)); }
  bool MouseWheel(int d) override { return Log("MouseWheel " + std::to_string(d)); }
  bool MouseHover(int x, int y) override { return Log("MouseHover " + Xy(x, y)); }
  bool MouseLeave() override { return Log("MouseLeave"); }
  bool KeyUp(int k) override { return Log("KeyUp " + std::to_string(k)); }
  bool KeyDown(int k) override { return Log("KeyDown " + std::to_string(k)); }
  bool KeyChar(wchar_t c) override { return Log("KeyChar " + std::to_string(int(c))); }

private:
  static std::string Xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  // The constant true is what every handler of this processor returns to the manager.
  static bool Log(const std::string& line) {
    calls().push_back("ip." + line);
    return true;
  }
};

class WidgetTest : public ::testing::Test {
protected:
  WidgetTest() : manager(nullptr) {
    // Both rectangles are the same, so mouse coordinates reach the manager unchanged and tests can
    // use screen positions directly.
    manager.SetMouseTransform(Loom::ScreenRect{0, 0, 800, 600}, Loom::ScreenRect{0, 0, 800, 600});
    manager.SetInputProcessor(std::make_shared<RecordingProcessor>());
    // Comes last, so lines from the setup or from an earlier test are gone when the test begins.
    calls().clear();
  }
  // owned is declared after manager and so is destroyed before it. Without this call the manager
  // would be left with pointers to deleted widgets.
  ~WidgetTest() override { manager.RemoveAllWidgets(false, true); }

  // Without a parent the widget goes directly under the manager. The returned pointer stays valid
  // as owned grows, because the vector moves only its unique_ptrs.
  NamedWidget* Add(const std::string& name, int x, int y, int w, int h, int z = 0,
                   Loom::WidgetContainer* parent = nullptr) {
    owned.push_back(std::make_unique<NamedWidget>(name, x, y, w, h, z));
    (parent ? parent : &manager)->AddWidget(owned.back().get());
    return owned.back().get();
  }
  // Gives the names of direct children in list order, such as "a b", and an empty string for none.
  // The children must all be NamedWidget, as the cast is unchecked.
  std::string Order(const Loom::WidgetContainer& c) const {
    std::string out;
    for (const Loom::Widget* w : c.GetChildren()) {
      if (!out.empty()) out += " ";
      out += static_cast<const NamedWidget*>(w)->name;
    }
    return out;
  }
  // Reaches the manager and the widgets made by Add; one put into the tree by hand keeps its flag
  // unless it is also in owned.
  void ClearDirty() {
    manager.mDirty = false;
    for (auto& w : owned) w->mDirty = false;
  }

  Loom::WidgetManager manager;
  std::vector<std::unique_ptr<NamedWidget>> owned;
};

}  // namespace app_test
