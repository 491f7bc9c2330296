// What the animated controls rely on of the widget base: activation order and how click counts
// become buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/shell/widget.h"

namespace {

// Shared by all widgets here, so the order between parent and children can be seen; each test
// clears it first.
std::vector<std::string> events;

// Logs button and clicks as "w down 1/2" and leaves the position out.
class Hooked : public Loom::Widget {
 public:
  explicit Hooked(std::string name) : name_(std::move(name)) {}
  void Activate() override { events.push_back(name_ + " activate"); }
  void MouseDownButton(int x, int y, int button, int clicks) override {
    events.push_back(name_ + " down " + std::to_string(button) + "/" + std::to_string(clicks));
  }
  void MouseUpButton(int x, int y, int button, int clicks) override {
    events.push_back(name_ + " up " + std::to_string(button) + "/" + std::to_string(clicks));
  }

 private:
  std::string name_;
};

TEST(WidgetHooks, EnsureActivatedActivatesItselfOnceThenEachChildInListOrder) {
  Hooked parent("p"), a("a"), b("b");
  parent.AddWidget(&a);
  parent.AddWidget(&b);
  events.clear();
  parent.EnsureActivated();
  // The second call skips the parent but activates both children again.
  parent.EnsureActivated();
  EXPECT_EQ(events, (std::vector<std::string>{"p activate", "a activate", "b activate", "a activate", "b activate"}));
  // The children are locals destroyed before parent, so they are taken out while they still exist.
  parent.RemoveWidget(&a);
  parent.RemoveWidget(&b);
}

TEST(WidgetHooks, ClickCountsBecomeButtons) {
  struct Case {
    int clicks;
    const char* down;
    const char* up;
  };
  // 1 and 2 are clicks of button 0, a negative count gives button 1 with its absolute value as
  // clicks, and 3 is one click of button 2. Zero stays button 0 with no clicks.
  const Case cases[] = {{1, "w down 0/1", "w up 0/1"},   {2, "w down 0/2", "w up 0/2"},
                        {0, "w down 0/0", "w up 0/0"},   {-1, "w down 1/1", "w up 1/1"},
                        {-2, "w down 1/2", "w up 1/2"},  {3, "w down 2/1", "w up 2/1"}};
  for (const Case& c : cases) {
    Hooked widget("w");
    events.clear();
    widget.MouseDown(1, 2, c.clicks);
    widget.MouseUp(1, 2, c.clicks);
    EXPECT_EQ(events, (std::vector<std::string>{c.down, c.up})) << c.clicks;
  }
}

}  // namespace
