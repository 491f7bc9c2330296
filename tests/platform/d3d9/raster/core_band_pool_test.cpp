// The strip pool: every strip of every draw is filled exactly once, by whichever thread claims
// it, however the draws follow each other.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/d3d9/raster/soft/band_pool.h"
#include "support/wait.h"

namespace {

using platform::d3d9::soft::BandPool;

// However busy the machine running the test is.
int every_core_idle(int) { return 64; }

// One run of 40 jobs: each runs once, and only on the threads the pool lent it.
void run_forty_jobs_once(BandPool& pool) {
  std::vector<std::atomic<int>> hits(40);
  const int lent = pool.active();
  pool.run(40, [&](int k, int thread) {
    hits[k].fetch_add(1);
    EXPECT_LT(thread, lent) << "a worker left out of the run took a job";
  });
  for (int k = 0; k < 40; ++k) ASSERT_EQ(hits[k].load(), 1);
}

// Processor time the calling thread has used, in milliseconds.
double band_pool_thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

TEST(RasterBandPool, EveryStripOnceAcrossManyDraws) {
  for (int threads : {1, 2, 7}) {
    BandPool pool(threads);
    EXPECT_EQ(pool.size(), threads);
    std::vector<std::atomic<int>> hits(64);
    for (int draw = 0; draw < 3000; ++draw) {
      const int strips = 1 + draw % 60;
      for (auto& h : hits) h.store(0);
      pool.run(strips, [&](int strip, int thread) {
        hits[strip].fetch_add(1);
        EXPECT_TRUE(thread >= 0 && thread < threads);
      });
      for (int s = 0; s < 64; ++s) ASSERT_EQ(hits[s].load(), s < strips ? 1 : 0) << threads << " threads, draw " << draw;
    }
  }
}

// Lent between runs, each worker runs its own task once, while the caller goes on; a worker that
// has not begun its task when the caller ends them does not run it, and is not waited for. A run
// after the tasks have ended gives the workers the same shares the tasks had.
TEST(RasterBandPool, BackgroundTasksAtMostOncePerWorkerThenRunsAgain) {
  for (int threads : {1, 2, 7}) {
    BandPool pool(threads);
    for (int round = 0; round < 200; ++round) {
      std::vector<std::atomic<int>> tasks(threads);
      std::atomic<int> began{0};
      std::atomic<bool> release{false};
      const std::function<void(int)> task = [&](int worker) {
        tasks[worker].fetch_add(1);
        began.fetch_add(1);
        while (!release.load()) std::this_thread::yield();
      };
      pool.begin_background(task);
      // Even rounds let every worker begin; odd ones end the tasks at once, taking back the
      // tasks of workers not yet awake.
      const bool wait_for_all = round % 2 == 0;
      if (wait_for_all) { ASSERT_TRUE(test_support::eventually([&] { return began.load() == threads - 1; })); }
      release.store(true);  // the caller is free while the tasks run
      pool.end_background();
      const int ran = began.load();
      EXPECT_EQ(tasks[0].load(), 0) << "the caller runs no task";
      for (int w = 1; w < threads; ++w) {
        ASSERT_LE(tasks[w].load(), 1) << threads << " threads, round " << round;
        if (wait_for_all) { ASSERT_EQ(tasks[w].load(), 1) << threads << " threads, round " << round; }
      }
      // A worker waking after the end finds its task taken back.
      pool.run(1, [](int, int) {});
      EXPECT_EQ(began.load(), ran) << "a task ran after end_background()";

      const int strips = 1 + round % 40;
      std::vector<std::atomic<int>> hits(strips);
      pool.run(strips, [&](int strip, int) { hits[strip].fetch_add(1); }, round % 2 == 0);
      for (int s = 0; s < strips; ++s) ASSERT_EQ(hits[s].load(), 1);
    }
    if (threads > 1) {
      // Shares of the workers: consecutive, covering every job once.
      int next = 0;
      for (int w = 1; w < threads; ++w) {
        int begin, end;
        pool.worker_share(23, w, &begin, &end);
        EXPECT_EQ(begin, next);
        next = end;
      }
      EXPECT_EQ(next, 23);
    }
  }
}

// A caller waiting for a worker's long job, or for long background tasks, sleeps rather than
// keeping a core busy: an idle game waits like this for every frame. The long jobs last until the
// caller has gone to sleep, so only a caller that never sleeps keeps them waiting (to the guard).
TEST(RasterBandPool, CallerSleepsWhileWorkersTakeLong) {
  BandPool pool(2);
  std::atomic<int> saw_caller_asleep{0};
  auto until_the_caller_sleeps = [&] {
    if (test_support::eventually([&] { return pool.caller_asleep(); })) ++saw_caller_asleep;
  };
  // The caller's job holds it until the worker has its own, so the caller cannot take that too.
  std::atomic<bool> worker_began{false};
  const std::function<void(int, int)> job = [&](int, int thread) {
    if (thread == 0) {
      while (!worker_began.load()) std::this_thread::yield();
      return;
    }
    worker_began.store(true);
    until_the_caller_sleeps();
  };
  double before = band_pool_thread_cpu_ms();
  pool.run(2, job);
  EXPECT_TRUE(worker_began.load());
  EXPECT_EQ(saw_caller_asleep.load(), 1) << "the caller never slept while the worker filled";
  EXPECT_LT(band_pool_thread_cpu_ms() - before, 100.0) << "the caller spun while the worker filled";

  std::atomic<int> began{0};
  const std::function<void(int)> task = [&](int) {
    began.fetch_add(1);
    until_the_caller_sleeps();
  };
  saw_caller_asleep = 0;
  pool.begin_background(task);
  ASSERT_TRUE(test_support::eventually([&] { return began.load() == pool.size() - 1; }));
  before = band_pool_thread_cpu_ms();
  pool.end_background();
  EXPECT_EQ(saw_caller_asleep.load(), pool.size() - 1) << "the caller never slept while the tasks ran";
  EXPECT_LT(band_pool_thread_cpu_ms() - before, 100.0) << "the caller spun while the tasks ran";
}

// A run is late only when it took longer than the caller alone would have: one job each for
// the caller and three workers, the caller's taking 1 ms, the workers' ending together some time
// after it. Workers that wake late on a quiet machine but still beat the caller alone keep their
// place; a run that ends after the caller alone would have halves the workers.
TEST(RasterBandPool, AdaptivePoolCountsARunLateOnlyWhenSlowerThanTheCallerAlone) {
  struct Case {
    int64_t workers_end_after_caller_ns;
    int active_after;
  };
  for (const Case c : {Case{2500000, 4}, Case{3500000, 2}}) {
    std::atomic<int64_t> now{0};
    BandPool pool(4, true, [&] { return now.load(); }, every_core_idle);
    std::atomic<int> began{0}, finished{0};
    pool.run(4, [&](int, int thread) {
      if (thread == 0) {
        ASSERT_TRUE(test_support::eventually([&] { return began.load() == 3; }));
        now += 1000000;
        return;
      }
      began.fetch_add(1);
      ASSERT_TRUE(test_support::eventually([&] { return pool.caller_asleep(); }));
      if (finished.fetch_add(1) == 2) now += c.workers_end_after_caller_ns;
    });
    EXPECT_EQ(pool.active(), c.active_after) << "workers ending " << c.workers_end_after_caller_ns << " ns after the caller";
  }
}

// An adaptive pool whose worker holds a job long after the caller has taken every other halves
// the workers its next runs use, then takes one back after 16 runs in a row without a late
// worker (twice the 8 it began with), the next after 8.
// Time is a counter the late job moves, so nothing depends on how busy the machine is.
TEST(RasterBandPool, AdaptivePoolLendsFewerWorkersAfterALateOneAndTakesThemBack) {
  std::atomic<int64_t> now{0};
  BandPool pool(4, true, [&] { return now.load(); }, every_core_idle);
  EXPECT_EQ(pool.active(), 4);
  std::atomic<bool> worker_began{false};
  const std::function<void(int, int)> late = [&](int, int thread) {
    if (thread == 0) {
      while (!worker_began.load()) std::this_thread::yield();
      return;
    }
    if (worker_began.exchange(true)) return;
    // Held until the caller has nothing left to take and sleeps, then a second passes.
    ASSERT_TRUE(test_support::eventually([&] { return pool.caller_asleep(); }));
    now += 1000000000;
  };
  pool.run(2, late);
  EXPECT_EQ(pool.active(), 2);

  std::vector<int> active;
  for (int run = 0; run < 24; ++run) {
    ASSERT_NO_FATAL_FAILURE(run_forty_jobs_once(pool));
    active.push_back(pool.active());
  }
  EXPECT_EQ(active[14], 2);
  EXPECT_EQ(active[15], 3);
  EXPECT_EQ(active[22], 3);
  EXPECT_EQ(active[23], 4);

  // Background tasks go to the workers the pool lends.
  worker_began = false;
  pool.run(2, late);
  ASSERT_EQ(pool.active(), 2);
  std::vector<std::atomic<int>> tasks(4);
  const std::function<void(int)> task = [&](int worker) { tasks[worker].fetch_add(1); };
  pool.begin_background(task);
  ASSERT_TRUE(test_support::eventually([&] { return tasks[1].load() == 1; }));
  pool.end_background();
  EXPECT_EQ(tasks[1].load(), 1);
  EXPECT_EQ(tasks[2].load() + tasks[3].load(), 0);
  int begin, end;
  pool.worker_share(10, 1, &begin, &end);
  EXPECT_EQ(begin, 0);
  EXPECT_EQ(end, 10);

  // Background tasks slow to end make the next run lend fewer workers too.
  for (int run = 0; run < 16; ++run) pool.run(40, [](int, int) {});
  ASSERT_EQ(pool.active(), 3);
  std::atomic<bool> slow_began{false};
  const std::function<void(int)> slow = [&](int worker) {
    if (worker != 1) return;
    slow_began.store(true);
    ASSERT_TRUE(test_support::eventually([&] { return pool.caller_asleep(); }));
    now += 1000000000;
  };
  pool.begin_background(slow);
  ASSERT_TRUE(test_support::eventually([&] { return slow_began.load(); }));
  pool.end_background();
  pool.run(40, [](int, int) {});
  EXPECT_EQ(pool.active(), 1);
}

// An adaptive pool lends no more workers than the machine has idle cores for, less the caller's:
// the load is read at most every 10 ms and smoothed, so one reading moves it only part of the
// way. Runs on the caller alone still count, so the workers come back when the cores do.
TEST(RasterBandPool, AdaptivePoolLendsOnlyWorkersTheMachineHasIdleCoresFor) {
  std::atomic<int64_t> now{0};
  std::atomic<int> idle{8};
  std::atomic<int> readings{0};
  BandPool pool(8, true, [&] { return now.load(); }, [&](int ours) {
    EXPECT_GE(ours, 1) << "the caller is one of the machine's ready threads";
    EXPECT_LE(ours, 8);
    ++readings;
    return idle.load();
  });
  // One run 10 ms after the last; returns the workers lent to the next.
  auto run_later = [&] {
    now += 10000000;
    run_forty_jobs_once(pool);
    return pool.active();
  };
  EXPECT_EQ(run_later(), 8);
  // Two idle cores: one worker beside the caller, once the smoothed figure has come down.
  idle = 2;
  EXPECT_GT(run_later(), 2) << "one reading moved the whole way";
  for (int i = 0; i < 20; ++i) run_later();
  EXPECT_EQ(pool.active(), 2);
  // Every core busy with other programs: the caller alone, whose runs keep reading the load.
  idle = 0;
  for (int i = 0; i < 20; ++i) run_later();
  EXPECT_EQ(pool.active(), 1);
  // An unknown load lends every worker at once.
  idle = -1;
  EXPECT_EQ(run_later(), 8);
  idle = 0;
  for (int i = 0; i < 20; ++i) run_later();
  ASSERT_EQ(pool.active(), 1);
  idle = 8;
  for (int i = 0; i < 20; ++i) run_later();
  EXPECT_EQ(pool.active(), 8) << "the workers did not come back with the idle cores";
  // Readings at most every 10 ms, however many runs.
  const int before = readings.load();
  for (int i = 0; i < 50; ++i) pool.run(40, [](int, int) {});
  EXPECT_EQ(readings.load(), before);
}

}  // namespace
