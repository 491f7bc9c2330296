// File drops on the headless display: targets registered per window once OLE runs, the CF_HDROP
// block and its readers, back-end drops turned into an enter and a drop, WM_DROPFILES for windows
// without a target, and scripted drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drop.h"
#include "platform/window/window_system.h"
#include "tests/platform/ole/recording_target.h"
#include "tests/platform/window/window_fixture.h"
#include "win32/clipboard.h"

namespace {

using drop_test::RecordingTarget;
using Lines = std::vector<std::string>;

class DropTest : public window_test::WindowTest {
 protected:
  // A window at (100, 50) on the screen, its client area from there.
  HWND window(const std::string& name) { return make_window(name); }

  std::string read_name_a(HDROP drop, UINT index) {
    // The first call, without a buffer, returns the length without the closing zero, so one is
    // added for it. The second returns the characters copied, and resizing to that drops the zero
    // again: "/x/a.png" goes from 9 back to 8.
    std::string name(DragQueryFileA(drop, index, nullptr, 0) + 1, '\0');
    name.resize(DragQueryFileA(drop, index, name.data(), static_cast<UINT>(name.size())));
    return name;
  }
  // The WM_DROPFILES the queue holds for the window, or null.
  HDROP take_dropped_files(HWND hwnd) {
    MSG msg;
    // Looks twice before giving up, so a message that arrives in the queue during the first look
    // is still found.
    for (int pass = 0; pass < 2; ++pass) {
      // The filter takes this one message for this window and leaves the others queued. The caller
      // then owns the handle and ends it with DragFinish.
      if (PeekMessageW(&msg, hwnd, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) return reinterpret_cast<HDROP>(msg.wParam);
    }
    return nullptr;
  }
};

TEST_F(DropTest, TargetsAreHeldPerWindowWhileOleRuns) {
  HWND hwnd = window("a");
  RecordingTarget target;
  EXPECT_EQ(RegisterDragDrop(hwnd, &target), CO_E_NOTINITIALIZED);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // S_FALSE means OLE was already running, yet the call still counts as a start and needs its own
  // stop.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x7777), &target), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(hwnd, nullptr), E_INVALIDARG);
  // None of the refused calls above may keep a reference to the target.
  EXPECT_EQ(target.refs, 0u);

  EXPECT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
  // A registration holds exactly one reference, which RevokeDragDrop gives back.
  EXPECT_EQ(target.refs, 1u);
  EXPECT_EQ(platform::ole::registered_target(hwnd), &target);
  RecordingTarget other;
  // A second target does not replace the first; the window must be revoked before another can take
  // its place.
  EXPECT_EQ(RegisterDragDrop(hwnd, &other), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(platform::ole::registered_target(hwnd), &target);
  EXPECT_EQ(other.refs, 0u);

  EXPECT_EQ(RevokeDragDrop(hwnd), S_OK);
  EXPECT_EQ(target.refs, 0u);
  EXPECT_EQ(platform::ole::registered_target(hwnd), nullptr);
  EXPECT_EQ(RevokeDragDrop(hwnd), DRAGDROP_E_NOTREGISTERED);

  // Each start needs its stop.
  OleUninitialize();
  // Two starts less one stop leave OLE running, so registering still works; only the second stop
  // ends it.
  EXPECT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
  EXPECT_EQ(RevokeDragDrop(hwnd), S_OK);
  OleUninitialize();
  EXPECT_EQ(RegisterDragDrop(hwnd, &target), CO_E_NOTINITIALIZED);
}

TEST_F(DropTest, AFileListIsReadAtFullLengthInEitherCharacterSet) {
  // At 310 characters the name is longer than the classic path limit of 260, so a reader with a
  // fixed buffer of that size would cut it.
  const std::string long_name = "/data/" + std::string(300, 'a') + ".png";
  IDataObject* data = platform::ole::create_file_data({"/home/a.png", long_name, "/дом/б.txt"});

  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&format), S_OK);
  struct Refused {
    FORMATETC format;
    HRESULT result;
  };
  // Each case spoils one field of the valid request, so the result shows which field was refused.
  // QueryGetData and GetData have to give the same answer.
  for (const Refused& c : {Refused{{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
                           Refused{{CF_HDROP, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_LINDEX},
                           Refused{{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL}, DV_E_TYMED},
                           Refused{{CF_HDROP, nullptr, 4, -1, TYMED_HGLOBAL}, DV_E_DVASPECT}}) {
    FORMATETC asked = c.format;
    STGMEDIUM medium = {};
    EXPECT_EQ(data->QueryGetData(&asked), c.result);
    EXPECT_EQ(data->GetData(&asked, &medium), c.result);
  }

  STGMEDIUM medium = {};
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  // With no object named to release the block, the receiver owns it, and ReleaseStgMedium frees it
  // below.
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  auto drop = reinterpret_cast<HDROP>(medium.hGlobal);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
  EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), long_name.size());
  EXPECT_EQ(read_name_a(drop, 0), "/home/a.png");
  EXPECT_EQ(read_name_a(drop, 1), long_name);
  // Narrow names are windows-1251; wide ones UTF-16.
  EXPECT_EQ(read_name_a(drop, 2), "/\xe4\xee\xec/\xe1.txt");
  WCHAR wide[32];
  // The length counts UTF-16 units without the closing zero: ten for this name, though its UTF-8
  // form is longer.
  EXPECT_EQ(DragQueryFileW(drop, 2, wide, 32), 10u);
  EXPECT_EQ(std::u16string(wide), u"/дом/б.txt");
  // A short buffer takes what fits and its zero.
  char short_buffer[5];
  EXPECT_EQ(DragQueryFileA(drop, 0, short_buffer, 5), 4u);
  EXPECT_STREQ(short_buffer, "/hom");
  // Index 3 is one past the last of three files and yields nothing.
  EXPECT_EQ(DragQueryFileA(drop, 3, short_buffer, 5), 0u);
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.tymed, TYMED_NULL);
  EXPECT_EQ(medium.hGlobal, nullptr);
  // Zero shows that the test held the only reference, so GetData kept none behind.
  EXPECT_EQ(data->Release(), 0u);

  IDataObject* text = platform::ole::create_text_data("hello");
  // A text object has no file list, so the request that worked above is refused here.
  EXPECT_EQ(text->GetData(&format, &medium), DV_E_FORMATETC);
  FORMATETC text_format = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  ASSERT_EQ(text->GetData(&text_format, &medium), S_OK);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(medium.hGlobal)), "hello");
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  EXPECT_EQ(text->Release(), 0u);
}

TEST_F(DropTest, AFileDroppedOnTheDisplayEntersAndDropsAtTheCursor) {
  HWND hwnd = window("a");
  RecordingTarget target;
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  ASSERT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
  ASSERT_TRUE(platform::window::synthesize_file_drop(hwnd, 30, 40, "/x/a.png"));
  // The drop is only queued until the messages are pumped; the target is called from there.
  pump();
  // Screen points; the button is up at the drop.
  EXPECT_EQ(target.calls, (Lines{"enter 1 130,90 [/x/a.png]", "drop 0 130,90 [/x/a.png]"}));
  // Entering and dropping leave the count where the registration put it, so no reference is lost
  // or kept.
  EXPECT_EQ(target.refs, 1u);

  // Revoked, and the window does not accept files: the drop goes nowhere.
  target.calls.clear();
  ASSERT_EQ(RevokeDragDrop(hwnd), S_OK);
  ASSERT_TRUE(platform::window::synthesize_file_drop(hwnd, 30, 40, "/x/a.png"));
  pump();
  EXPECT_TRUE(target.calls.empty());
  EXPECT_EQ(take_dropped_files(hwnd), nullptr);
  OleUninitialize();
}

TEST_F(DropTest, AWindowThatAcceptsFilesWithoutATargetGetsTheirList) {
  HWND hwnd = window("b");
  DragAcceptFiles(hwnd, TRUE);
  // Accepting files is recorded as an extended style bit, which can be read back like any other.
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  ASSERT_TRUE(platform::window::synthesize_file_drop(hwnd, 5, 6, "/x/b.txt"));
  // The message is taken straight from the queue, so the test itself holds the file list and has
  // to finish it.
  HDROP drop = take_dropped_files(hwnd);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 1u);
  EXPECT_EQ(read_name_a(drop, 0), "/x/b.txt");
  POINT at = {};
  // This point is in client coordinates, so it stays 5,6, while a drop target is given screen
  // points with the window's corner added.
  EXPECT_TRUE(DragQueryPoint(drop, &at));
  EXPECT_EQ(at.x, 5);
  EXPECT_EQ(at.y, 6);
  DragFinish(drop);

  // A list that is not of files is not posted.
  IDataObject* text = platform::ole::create_text_data("x");
  EXPECT_FALSE(platform::ole::drag(hwnd, text, {{1, 1}}, true));
  text->Release();

  DragAcceptFiles(hwnd, FALSE);
  EXPECT_FALSE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // The display still takes the drop and reports success; the window just gets no message for it.
  ASSERT_TRUE(platform::window::synthesize_file_drop(hwnd, 5, 6, "/x/b.txt"));
  EXPECT_EQ(take_dropped_files(hwnd), nullptr);
}

TEST_F(DropTest, AScriptedDragEntersMovesThenLeavesOrDrops) {
  HWND hwnd = window("c");
  RecordingTarget target;
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  ASSERT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
  IDataObject* files = platform::ole::create_file_data({"/f"});
  // The first point enters, each later one moves over, and the last argument chooses between a
  // drop and a leave.
  EXPECT_TRUE(platform::ole::drag(hwnd, files, {{1, 2}, {3, 4}, {5, 6}}, false));
  IDataObject* text = platform::ole::create_text_data("x");
  EXPECT_TRUE(platform::ole::drag(hwnd, text, {{7, 8}}, true));
  // Client points are shifted by the window's corner at (100, 50), so {1, 2} becomes 101,52. The
  // second drag has one point, so it enters and drops there with no move between.
  EXPECT_EQ(target.calls, (Lines{"enter 1 101,52 [/f]", "over 1 103,54", "over 1 105,56", "leave",
                                 "enter 1 107,58 no files", "drop 0 107,58 no files"}));
  EXPECT_EQ(target.refs, 1u);
  // The drags did not take over the test's references, so each data object is released here.
  files->Release();
  text->Release();
  RevokeDragDrop(hwnd);
  OleUninitialize();
  // No target and no acceptance: nothing takes a drag.
  EXPECT_FALSE(platform::ole::drag(hwnd, files = platform::ole::create_file_data({"/f"}), {{1, 1}}, true));
  files->Release();
}

}  // namespace
