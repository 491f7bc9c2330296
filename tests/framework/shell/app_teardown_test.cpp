// What the application object takes with it when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "framework/shell/dialog.h"
#include "framework/shell/pak_store.h"

namespace app_test {
namespace {

// Checks the order in which things go when an application object is destroyed. The doubles write
// to the shared call log from their destructors, and the tests let the application leave an inner
// scope, then read what that log holds. Neither test calls SetUpApp, so what they see is the work
// of construction and destruction alone.
class TrackedDialog : public Loom::Dialog {
public:
  explicit TrackedDialog(int id) : Dialog(nullptr, nullptr, id, false, L"Header", L"", L"", Dialog::kOkCancel) {}
  ~TrackedDialog() override { calls().push_back("~dialog " + std::to_string(mId)); }
};

class DialogApp : public TestApp {
public:
  Loom::Dialog* MakeDialog(int dialogId, bool, const std::wstring&, const std::wstring&, const std::wstring&,
                           int) override {
    return new TrackedDialog(dialogId);
  }
};

class CountedWidgetManager : public RecordingWidgetManager {
public:
  ~CountedWidgetManager() override { calls().push_back("wm deleted"); }
};

using TeardownTest = AppTest;

TEST_F(TeardownTest, OpenDialogsLeaveTheManagerAndAreDeletedBeforeItGoes) {
  Loom::GetAppServiceFactories().widgetManager = [](Loom::LoomAppBase&) {
    return std::make_unique<CountedWidgetManager>();
  };
  {
    DialogApp app;
    app.OpenDialog(4, false, L"a", L"", L"", Loom::Dialog::kOkCancel);
    app.OpenDialog(7, false, L"b", L"", L"", Loom::Dialog::kOkCancel);
    ASSERT_EQ(app.CountDialogs(), 2);
    // Clearing here drops the lines from opening, so what follows comes from the destructor at the
    // closing brace.
    calls().clear();
  }
  std::vector<std::string> seen;
  for (const std::string& c : calls())
    if (c == "wm.RemoveWidget" || c.rfind("~dialog", 0) == 0 || c == "wm deleted") seen.push_back(c);
  EXPECT_EQ(seen, (std::vector<std::string>{"wm.RemoveWidget", "~dialog 4", "wm.RemoveWidget", "~dialog 7",
                                            "wm deleted"}));
}

TEST_F(TeardownTest, TheProcessFileInterfaceGoesWithTheApplication) {
  // The store exists before the application is made, so finding null after the scope shows that
  // destruction cleared it.
  ASSERT_NE(GetPakStore(), nullptr);
  { TestApp app; }
  EXPECT_EQ(GetPakStore(), nullptr);
  EXPECT_EQ(gPakStore, nullptr);
}

}  // namespace
}  // namespace app_test
