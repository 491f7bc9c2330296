// The system's message box on a real X display (xvfb-run, 1280 x 1024): a notice naming a deep
// folder's path comes in lines the screen holds, not as one line wider than the screen, and one
// too deep for the screen is shortened in its middle. Without a display the test skips.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/window/sdl_message_box.h"
#include "platform/window/window_system.h"
#include "support/wait.h"
#include "support/x_display.h"
#include "support/x_session.h"
#include "win32/msgbox.h"

// The session-bus library keeps a buffer past exit when no bus answers (as under xvfb-run).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// A fork copies every lock as it stands (Xlib's, the allocator's) into a child that has only the
// forking thread: a lock another thread held then is held in the child for ever, and the box's
// process waits on it. The person's thread works in steps under this lock, and a fork waits for
// the step under way to end.
std::mutex& person_steps() {
  static std::mutex steps;
  return steps;
}

void hold_person_steps_around_forks() {
  static const int registered = pthread_atfork([] { person_steps().lock(); }, [] { person_steps().unlock(); },
                                               [] { person_steps().unlock(); });
  ASSERT_EQ(registered, 0);
}

// Shows the box on this thread (SDL keeps what it holds for a thread of its own making only),
// looked at and closed from another, as a person would. The box's process is forked while the
// person's thread lives, and its connection is made before that.
void expect_the_box_in_a_screens_part(const std::string& text, const char* caption) {
  test_support::XSession x;
  ASSERT_TRUE(x.ready());
  hold_person_steps_around_forks();
  std::atomic<bool> started{false};
  std::thread person([&x, &started, caption] {
    { const std::lock_guard<std::mutex> step(person_steps()); started = true; }
    unsigned long window = 0;
    test_support::XRect shown;
    ASSERT_TRUE(test_support::eventually([&] {
      const std::lock_guard<std::mutex> step(person_steps());
      window = x.find_window(caption);
      return window != 0 && x.geometry(window, &shown) && shown.width > 1;
    })) << "the box never came up";
    EXPECT_LE(shown.width, x.screen_width() * 2 / 3) << "one line wider than a person reads";
    EXPECT_LE(shown.height, x.screen_height() / 2);
    x.close(window);
  });
  // Past its start, the thread only works inside its steps.
  ASSERT_TRUE(test_support::eventually([&] { return started.load(); }));
  const int answer = MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONWARNING);
  person.join();
  EXPECT_EQ(answer, IDOK);
}

TEST(SdlMessageBox, ALongPathComesInLinesTheScreenHolds) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  test_support::keep_x_display_open();
  platform::clock::set_real();
  platform::window::select_backend("sdl");
  const std::string path =
      "/media/farmer/games-and-backups-of-the-greenwood-family/home/farmer/sandboxes-old/"
      "flatpak-installations-of-the-whole-household/.var/app/org.example.FernHollow/data/Stonebrook/FernHollow/"
      "stonebrook/profiles/0/adventure.game";
  ASSERT_EQ(path.size(), 222u);
  expect_the_box_in_a_screens_part(
      "The game was not saved: the unreadable saved game " + path + " is still in its place.", "Long Path Notice");
  // A folder as deep as the system allows (4,200 bytes): shortened in its middle, the sentence
  // around it and the button still on the screen.
  std::string deep = "/home/farmer";
  while (deep.size() < 4200) deep += "/a-folder-of-the-family-archive-" + std::to_string(deep.size());
  deep += "/Stonebrook/FernHollow/stonebrook/profiles/0";
  const std::string told = "The game could not be saved in " + deep + ". Your last save stays as it was.";
  const std::string shown = platform::window::sdl_box_text(told);
  EXPECT_EQ(shown.rfind("The game could not be saved in /home/", 0), 0u) << shown;
  EXPECT_NE(shown.find("a-folder-of-the-family-archive-4192/"), std::string::npos) << shown;
  EXPECT_NE(shown.find("profiles/0. Your last save stays as it was."), std::string::npos) << shown;
  EXPECT_LE(std::count(shown.begin(), shown.end(), '\n'), 6) << shown;
  expect_the_box_in_a_screens_part(told, "Deep Folder Notice");
  platform::window::select_backend("headless");
}

}  // namespace
