#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "q/checked_deleter.h"
#include "q/frame_rate_meter.h"
#include "q/guid_text.h"
#include "q/int_list.h"
#include "q/placeholder_map.h"
#include "q/stopwatch.h"
#include "q/text.h"

TEST(TextConversionTest, NarrowAndWideThroughWindows1251) {
  std::string narrow = "keep";
  EXPECT_EQ(quern::to_narrow(L"", narrow), -1);
  EXPECT_EQ(narrow, "keep");
  EXPECT_EQ(quern::to_narrow(L"x", 0, narrow, 0), -1);

  // "Привет" and the euro sign: bytes of windows-1251, whatever the Linux locale says.
  const wchar_t wide[] = {0x041F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442, 0x20AC, 0};
  EXPECT_EQ(quern::to_narrow(wide, narrow), 7);
  EXPECT_EQ(narrow, "\xCF\xF0\xE8\xE2\xE5\xF2\x88");
  std::wstring back;
  EXPECT_EQ(quern::to_wide(narrow.c_str(), back), 7);
  EXPECT_EQ(back, std::wstring(wide));
  EXPECT_EQ(quern::to_wide("", back), -1);
  EXPECT_EQ(back, std::wstring(wide));

  // The whole text, embedded zeros included; nothing to convert gives nothing.
  EXPECT_EQ(quern::to_wstring(std::string("\xCF\0\x88", 3)), std::wstring(L"\x041F\0\x20AC", 3));
  EXPECT_EQ(quern::to_wstring(""), L"");

  // UTF-8 on request; a text far beyond any stack buffer.
  EXPECT_EQ(quern::to_narrow(wide, 2, narrow, 65001), 4);
  EXPECT_EQ(narrow, "\xD0\x9F\xD1\x80");
  std::wstring huge(4 << 20, L'\x0436');
  EXPECT_EQ(quern::to_narrow(huge.c_str(), static_cast<int>(huge.size()), narrow, 0), static_cast<int>(huge.size()));
  EXPECT_EQ(narrow, std::string(huge.size(), '\xE6'));
}

TEST(PlaceholderMapTest, SetAndApply) {
  quern::PlaceholderMap map;
  map.set_int(L"%price%", -5);
  EXPECT_EQ(map[L"%price%"], L"-5");
  map.set_int(L"%total%", 1234567);
  EXPECT_EQ(map[L"%total%"], L"1234567");
  map.set(L"%price%", L"12");
  map.set(L"%money%", std::wstring(L"%price%$"));
  EXPECT_EQ(map.size(), 3u);

  // Keys in order: "%money%" brings in "%price%", which comes later and is replaced too.
  std::wstring text = L"%money% of %total%, %price%";
  map.apply(text);
  EXPECT_EQ(text, L"12$ of 1234567, 12");

  // A value holding its own key ends.
  quern::PlaceholderMap self;
  self.set(L"%a%", L"<%a%>");
  std::wstring t = L"%a% %a%";
  self.apply(t);
  EXPECT_EQ(t, L"<%a%> <%a%>");

  quern::PathPlaceholderMap paths;
  paths.set("%skin%", "green");
  paths.set("%size%", std::string("big"));
  std::string path = "skins/%skin%/%size%/%skin%.png";
  paths.apply(path);
  EXPECT_EQ(path, "skins/green/big/green.png");
}

// The game clock is the process's: a test that drives it must not leave its offset to the next.
class StopwatchTest : public ::testing::Test {
 protected:
  StopwatchTest() { quern::Stopwatch::reset_game_clock(); }
  ~StopwatchTest() override { quern::Stopwatch::reset_game_clock(); }
};

TEST_F(StopwatchTest, RunsPausesAndRestartsOnThePlatformClock) {
  platform::clock::VirtualScope clock(1000);
  const int64_t f = quern::Stopwatch::frequency();
  quern::Stopwatch w;
  EXPECT_EQ(w.elapsed_ms(), 0u);
  platform::clock::advance_ms(250);
  EXPECT_EQ(w.elapsed_ms(), 250u);
  EXPECT_EQ(w.elapsed_ticks(), f / 4);
  w.pause();
  platform::clock::advance_ms(1000);
  EXPECT_EQ(w.elapsed_ms(), 250u);
  w.pause();
  w.resume();
  platform::clock::advance_ms(50);
  EXPECT_EQ(w.elapsed_ms(), 300u);
  w.restart(f * 2);
  EXPECT_EQ(w.elapsed_ms(), 2000u);
  w.pause();
  w.restart(0);  // stays paused, holding 0
  EXPECT_TRUE(w.paused());
  platform::clock::advance_ms(10);
  EXPECT_EQ(w.elapsed_ms(), 0u);
}

TEST_F(StopwatchTest, ADrivenGameClockMovesOnlyBySteppedTimeAndNeverJumps) {
  platform::clock::VirtualScope clock(1000);
  quern::Stopwatch game;
  quern::Stopwatch machine(quern::Stopwatch::Clock::kMachine);
  platform::clock::advance_ms(100);
  quern::Stopwatch::drive_game_clock(true);
  EXPECT_TRUE(quern::Stopwatch::game_clock_driven());
  // The clock stands while only the counter moves, and steps as told.
  platform::clock::advance_ms(5000);
  EXPECT_EQ(game.elapsed_ms(), 100u);
  quern::Stopwatch::advance_game_clock(10);
  quern::Stopwatch::advance_game_clock(15);
  EXPECT_EQ(game.elapsed_ms(), 125u);
  quern::Stopwatch during;
  quern::Stopwatch::advance_game_clock(40);
  EXPECT_EQ(during.elapsed_ms(), 40u);
  during.pause();
  quern::Stopwatch::advance_game_clock(60);
  EXPECT_EQ(during.elapsed_ms(), 40u);
  EXPECT_EQ(machine.elapsed_ms(), 5100u);
  // Handed back, it runs with the counter from where the steps left it.
  quern::Stopwatch::drive_game_clock(false);
  EXPECT_FALSE(quern::Stopwatch::game_clock_driven());
  EXPECT_EQ(game.elapsed_ms(), 225u);
  platform::clock::advance_ms(30);
  quern::Stopwatch::advance_game_clock(1000);  // not driven: nothing
  EXPECT_EQ(game.elapsed_ms(), 255u);
  EXPECT_EQ(machine.elapsed_ms(), 5130u);
  // Driven again, from the present reading.
  quern::Stopwatch::drive_game_clock(true);
  quern::Stopwatch::advance_game_clock(5);
  EXPECT_EQ(game.elapsed_ms(), 260u);
  quern::Stopwatch::drive_game_clock(false);
}

TEST(IntListTest, EachNumberTakesOneSeparatorAfterOptionalBlanks) {
  struct Case {
    const char* text;
    std::vector<int> numbers;
  } cases[] = {
      {"3; 4", {3, 4}},   {"3,4", {3, 4}},        {"120 340", {120, 40}},  // the 3 separates
      {"1.5", {1, 5}},    {"3;;4", {3}},          {"", {}},
      {"-2 ;7", {-2, 7}}, {" 5 ; 6 ;", {5, 6}},   {"x1", {}},
  };
  std::vector<int> out{9, 9};
  for (const Case& c : cases) {
    quern::parse_int_list(out, c.text);
    EXPECT_EQ(out, c.numbers) << '"' << c.text << '"';
  }
}

TEST(FrameRateMeterTest, SettlesAtTheFrameRate) {
  platform::clock::VirtualScope clock(5000);
  quern::FrameRateMeter meter;
  EXPECT_EQ(meter.rate(), 0);
  auto run = [&](int frames, int64_t frame_ns) {
    for (int i = 0; i < frames; ++i) {
      platform::clock::advance_ns(frame_ns);
      meter.update();
      meter.restart_frame();
    }
  };
  run(30, 16666667);  // 500 ms: the window is not over yet
  EXPECT_EQ(meter.rate(), 0);
  run(1, 16666667);
  EXPECT_NEAR(meter.rate(), 60.0, 0.5);
  run(150, 16666667);
  EXPECT_NEAR(meter.rate(), 60.0, 0.5);
  EXPECT_NEAR(meter.longest_seconds(), 1.0 / 60, 1e-4);
  // Within two windows of 30 frames per second the rate follows.
  run(32, 33333333);
  EXPECT_NEAR(meter.rate(), 30.0, 0.5);

  // A stall shows as the longest frame until the two-second window moves on.
  platform::clock::advance_ms(400);
  meter.update();
  meter.restart_frame();
  EXPECT_NEAR(meter.longest_seconds(), 0.4, 1e-4);
  run(150, 16666667);
  EXPECT_NEAR(meter.longest_seconds(), 1.0 / 60, 1e-4);
}

namespace {
struct Counted {
  static int alive;
  Counted() { ++alive; }
  virtual ~Counted() { --alive; }
};
int Counted::alive = 0;
struct Derived : Counted {};
}  // namespace

TEST(CheckedDeleterTest, DeletesThroughTheVirtualDestructor) {
  quern::CheckedDeleter<Counted> del;
  del(new Derived);
  del(nullptr);
  EXPECT_EQ(Counted::alive, 0);
}

TEST(GuidTextTest, RegistryFormWithBracesAndUpperCaseGroups) {
  const GUID cases[] = {
      {0x6B29FC40u, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}},
      {0x0000000Au, 0x000B, 0x000C, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0F}},
  };
  const char* expected[] = {"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "{0000000A-000B-000C-0001-02030405060F}"};
  for (int i = 0; i < 2; ++i) {
    std::ostringstream out;
    out << std::dec << cases[i] << "|";
    EXPECT_EQ(out.str(), std::string(expected[i]) + "|");
  }
}
