/*
 * Checks globals as they stand at start-up: the glyph command table's defaults, and two locks that
 * one helper tests by holding each twice while a second thread tries to enter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/media/image_font_pool.h"
#include "framework/shell/sound_lock.h"
#include "support/wait.h"

namespace {

TEST(StartupGlobals, EveryGlyphCommandStartsBlackAndOpaque) {
  int wrong = 0;
  for (const Loom::GlyphCommand& c : Loom::gGlyphCommands)
    if (c.red != 0 || c.green != 0 || c.blue != 0 || c.alpha != 255 || c.next || c.image) ++wrong;
  EXPECT_EQ(sizeof Loom::gGlyphCommands / sizeof Loom::gGlyphCommands[0], 4096u);
  EXPECT_EQ(wrong, 0);
}

// Re-entrant for its holder, exclusive for everybody else.
void expect_a_working_lock(quern::CriticalSection& lock) {
  std::atomic<bool> entered{false};
  // Zero means the other thread has not yet published its id, so the wait below cannot look at the
  // wrong thread.
  std::atomic<pid_t> tid{0};
  std::thread other;
  {
    quern::ScopedLock outer(lock);
    quern::ScopedLock inner(lock);
    other = std::thread([&] {
      tid = test_support::this_thread_tid();
      quern::ScopedLock held(lock);
      entered = true;
    });
    // The other thread has reached the lock and waits on it.
    EXPECT_TRUE(test_support::eventually([&] { return tid != 0; }) && test_support::wait_until_blocked(tid));
    EXPECT_FALSE(entered);
  }
  // Joining must follow the block's end: both holds have to be released first, or the other thread
  // could never finish.
  other.join();
  EXPECT_TRUE(entered);
}

TEST(StartupGlobals, TheImageFontAndSoundLocksWork) {
  expect_a_working_lock(Loom::gImageFontLock);
  expect_a_working_lock(Loom::gSoundLock);
}

}  // namespace
