#include "q/scope_profiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "q/clock.h"
#include "quern/quern_test_support.h"
#include "support/scratch_folder.h"

namespace {

using quern::ScopeProfiler;

void advance(uint64_t ms) { platform::clock::advance_ms(ms); }

// Each test profiles on a thread of its own, so its tree is the newest record and the last block
// of the report; earlier tests' trees are zeroed and print only their overhead line.
class ScopeProfilerTest : public testing::Test {
 protected:
  void SetUp() override {
    quern::clock_ticks();  // calibrates before the virtual clock starts
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    ScopeProfiler::reset_all();
  }
  void TearDown() override {
    platform::clock::set_real();
    ASSERT_EQ(chdir(old_cwd_), 0);
  }

  static void on_thread(const std::function<void()>& body) { std::thread(body).join(); }

  std::string report(float threshold) {
    ScopeProfiler::write_report(threshold);
    std::string text = quern_test::read_bytes(folder_ / "profile.log");
    return text.substr(text.rfind("Time lost on profile: "));
  }

  test_support::ScratchFolder folder_{"fh-profiler"};
  platform::clock::VirtualScope clock_{1000};
  char old_cwd_[4096];
};

TEST_F(ScopeProfilerTest, TreeByNameAddressWithExactLines) {
  static const char twin1[] = "Twin";
  static const char twin2[] = "Twin";
  on_thread([] {
    {
      ScopeProfiler a("A");
      advance(100);
      {
        ScopeProfiler c("C");
        advance(100);
      }
      {
        // Hangs under the root although A is running, and so counts twice in the total.
        ScopeProfiler r("R", false, true);
        advance(100);
      }
    }
    {
      ScopeProfiler b("B");
      advance(100);
      {
        ScopeProfiler c("C");
        advance(200);
      }
      {
        ScopeProfiler t(twin1);
        advance(150);
      }
      for (int i = 0; i < 2; ++i) {
        ScopeProfiler t(twin2);
        advance(75);
      }
    }
  });
  EXPECT_EQ(report(1.0f),
            "Time lost on profile: 0\r\n"
            "all: 100.00%[100.00]. time: 1.00\r\n"
            "  A: 30.00%[33.33]. time: 0.30. n: 1. average: 300.00\r\n"
            "    C: 10.00%. time: 0.10. n: 1. average: 100.00\r\n"
            "  R: 10.00%. time: 0.10. n: 1. average: 100.00\r\n"
            "  B: 60.00%[83.33]. time: 0.60. n: 1. average: 600.00\r\n"
            "    C: 20.00%. time: 0.20. n: 1. average: 200.00\r\n"
            "    Twin: 15.00%. time: 0.15. n: 1. average: 150.00\r\n"
            "    Twin: 15.00%. time: 0.15. n: 2. average: 75.00\r\n");
}

TEST_F(ScopeProfilerTest, ARootScopeEnteredAgainWhileItRunsKeepsItsParentAndItsTime) {
  on_thread([] {
    {
      ScopeProfiler r("R", false, true);
      advance(100);
      {
        // As a property change made by an updater of another one.
        ScopeProfiler again("R", false, true);
        advance(200);
      }
      advance(100);
    }
    // The parent chain has no loop: the thread is back at the top, and marking walks up and ends.
    ScopeProfiler b("B", true);
    advance(100);
  });
  EXPECT_EQ(report(1.0f),
            "Time lost on profile: 0\r\n"
            "all: 100.00%[100.00]. time: 0.50\r\n"
            "  R: 80.00%. time: 0.40. n: 2. average: 200.00\r\n"
            "  B: 20.00%. time: 0.10. n: 1. average: 100.00\r\n");
}

TEST_F(ScopeProfilerTest, ThresholdHidesSmallScopesWithTheirChildren) {
  on_thread([] {
    ScopeProfiler a("A");
    advance(995);
    {
      ScopeProfiler small("Small");
      ScopeProfiler inner("Inner");
      advance(5);
    }
  });
  EXPECT_EQ(report(1.0f),
            "Time lost on profile: 0\r\n"
            "all: 100.00%[100.00]. time: 1.00\r\n"
            "  A: 100.00%[0.50]. time: 1.00. n: 1. average: 1000.00\r\n");
  EXPECT_EQ(report(0.5f),
            "Time lost on profile: 0\r\n"
            "all: 100.00%[100.00]. time: 1.00\r\n"
            "  A: 100.00%[0.50]. time: 1.00. n: 1. average: 1000.00\r\n"
            "    Small: 0.50%[100.00]. time: 0.01. n: 1. average: 5.00\r\n"
            "      Inner: 0.50%. time: 0.01. n: 1. average: 5.00\r\n");
}

TEST_F(ScopeProfilerTest, RunningScopeIsReportedAndKeepsRunning) {
  std::string during;
  on_thread([&] {
    ScopeProfiler a("A");
    advance(400);
    during = report(1.0f);
    advance(600);
  });
  EXPECT_EQ(during,
            "Time lost on profile: 0\r\n"
            "all: 100.00%[100.00]. time: 0.40\r\n"
            "  A: 100.00%. time: 0.40. n: 1. average: 400.00\r\n");
  EXPECT_EQ(report(1.0f),
            "Time lost on profile: 0\r\n"
            "all: 100.00%[100.00]. time: 1.00\r\n"
            "  A: 100.00%. time: 1.00. n: 1. average: 1000.00\r\n");
}

TEST_F(ScopeProfilerTest, OwnReadingsAreTakenOut) {
  on_thread([] {
    // Every counter read now costs 1 ms: two on entry and two on leaving count as overhead,
    // and the read that ends the scope lands inside its time.
    platform::clock::set_virtual_tsc_step_ns(1000000);
    {
      ScopeProfiler a("A");
      advance(1000);
    }
    platform::clock::set_virtual_tsc_step_ns(0);
  });
  EXPECT_EQ(report(1.0f),
            "Time lost on profile: 0.002\r\n"
            "all: 100.00%[100.00]. time: 1.00\r\n"
            "  A: 100.00%. time: 1.00. n: 1. average: 999.00\r\n");
}

TEST_F(ScopeProfilerTest, ResetZeroesAndRestartsRunningScopes) {
  on_thread([&] {
    ScopeProfiler a("A");
    {
      ScopeProfiler done("Done");
      advance(100);
    }
    ScopeProfiler::reset_all();
    advance(300);
  });
  // Done is zeroed (not printed below the threshold); A restarted with one entry.
  EXPECT_EQ(report(1.0f),
            "Time lost on profile: 0\r\n"
            "all: 100.00%[100.00]. time: 0.30\r\n"
            "  A: 100.00%[0.00]. time: 0.30. n: 1. average: 300.00\r\n");
}

TEST(EngineClock, FallsBackToThePerformanceCounter) {
  quern::TscClock& c = quern::tsc_clock();
  platform::clock::VirtualScope clock(1000);
  platform::clock::set_tsc_usable(false);
  c.calibrate(-1, quern::TscClock::kProbe | quern::TscClock::kMeasure);
  EXPECT_FALSE(c.usable);
  EXPECT_EQ(c.frequency, 100000000u);
  EXPECT_EQ(quern::clock_ticks_per_second(), 10000000);
  int64_t t0 = quern::clock_ticks();
  platform::clock::advance_ms(3);
  EXPECT_EQ(quern::clock_ticks() - t0, 30000);

  platform::clock::set_tsc_usable(true);
  c.calibrate(0, quern::TscClock::kProbe | quern::TscClock::kMeasure);  // on a pinned thread
  EXPECT_TRUE(c.usable);
  EXPECT_EQ(quern::clock_ticks_per_second(), 1000000000);
  t0 = quern::clock_ticks();
  platform::clock::advance_ms(3);
  EXPECT_EQ(quern::clock_ticks() - t0, 3000000);
  EXPECT_EQ(quern::clock_ms(3000000), 3);
}

}  // namespace
