// The tutorial trigger: topics queued per group, shown once per user through the tutorial screen
// maker as popups on the game's screen system, with their points; its saved record; and the
// topic a new game queues.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/tutorial_trigger.h"
#include "game/progress/users_list.h"
#include "game/screens/paths.h"
#include "game/screens/screen_makers.h"
#include "game/screens/tutorial_screen.h"
#include "game/support/game_harness.h"
#include "profile_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using profile_bytes::le32;
using profile_bytes::str;
using quern::math::Point2;
using Queue = fh::TutorialTrigger::Queue;
using Targets = fh::TutorialTrigger::Targets;

// Records the topic it was made for and each point passed to set_target, in call order, so a test
// can see what the trigger handed over. An empty targets list means the trigger gave the screen no
// point.
class TopicScreen : public fh::TutorialScreen {
 public:
  explicit TopicScreen(std::string topic) : topic(std::move(topic)) {}
  void set_target(const Point2<int>& point) override { targets.push_back(point); }

  std::string topic;
  std::vector<Point2<int>> targets;
};

class TutorialTriggerTest : public ::testing::Test {
 protected:
  // The folder name is set and the paths are reset before profiles_folder() is asked for, and old
  // profiles are deleted before the users list is built. Ann is therefore a new user with no flags
  // in every test.
  void SetUp() override {
    fh::set_publisher_folder("TutorialTriggerTest");
    fh::reset_game_paths();
    std::error_code ec;
    // The error_code overload does not throw, so a first run with no folder to delete goes on as
    // normal.
    std::filesystem::remove_all(profile_bytes::slashes(fh::profiles_folder()), ec);
    users_ = std::make_unique<fh::UsersList>();
    ann_ = users_->create_user("ann");
    // The trigger gets its screens from this function, so made_ gains one entry for each topic
    // really shown. It captures the fixture, which is why TearDown has to remove it before the
    // fixture is gone.
    fh::tutorial_screen_maker().install([this](fh::GameSession& session, const std::string& topic) {
      EXPECT_EQ(&session, &session_);
      auto screen = boost::shared_ptr<TopicScreen>(new TopicScreen(topic));
      made_.push_back(screen);
      return screen;
    });
  }
  void TearDown() override {
    fh::tutorial_screen_maker().remove();
    users_.reset();
    fh::set_publisher_folder("");
    fh::reset_game_paths();
  }

  std::vector<std::string> made_topics() const {
    std::vector<std::string> topics;
    for (const auto& screen : made_) topics.push_back(screen->topic);
    return topics;
  }
  std::vector<std::string>& pushes() { return harness_.screens().pushes; }

  game_test::GameHarness harness_;
  // Never touched: only its identity is passed on.
  alignas(16) char session_storage_[16] = {};
  fh::GameSession& session_ = *reinterpret_cast<fh::GameSession*>(session_storage_);
  std::unique_ptr<fh::UsersList> users_;
  std::shared_ptr<fh::User> ann_;
  // Shares ownership of the screens in the order they were made, so a test can still inspect one
  // after the trigger has let go of it.
  std::vector<boost::shared_ptr<TopicScreen>> made_;
};

TEST_F(TutorialTriggerTest, ATopicIsQueuedOncePerGroupAndShownOncePerUser) {
  fh::TutorialTrigger trigger;
  EXPECT_TRUE(trigger.add_topic("farm_location_1", "bug"));
  EXPECT_FALSE(trigger.add_topic("farm_location_1", "bug"));
  EXPECT_TRUE(trigger.add_topic("farm_location_2", "bug"));
  EXPECT_EQ(trigger.queue(), (Queue{{"farm_location_1", {"bug"}}, {"farm_location_2", {"bug"}}}));

  EXPECT_TRUE(trigger.show_pending(session_, ann_.get(), "farm_location_1"));
  EXPECT_TRUE(ann_->has_flag("bug"));
  EXPECT_EQ(made_topics(), std::vector<std::string>{"bug"});
  EXPECT_EQ(pushes(), std::vector<std::string>{"popup 1"});
  // One and the same screen object goes from the maker to the screen system and is held by the
  // trigger as its current screen.
  EXPECT_EQ(harness_.screens().requested.at(0), made_.at(0));
  EXPECT_EQ(trigger.current_screen(), made_.at(0));

  // Seen by ann: the other group's copy is dropped unshown, and the group with it.
  EXPECT_FALSE(trigger.show_pending(session_, ann_.get(), "farm_location_2"));
  // The pending call let go of the earlier screen even though it had nothing new to show.
  EXPECT_FALSE(trigger.current_screen());
  EXPECT_TRUE(trigger.queue().empty());
  EXPECT_EQ(made_.size(), 1u);

  // Another user has not seen it.
  fh::User bo("bo", "1");
  // A direct show needs no queued topic. It succeeds here because the previous pending call
  // released the held screen, and because the flag "bug" was set on ann, not on bo.
  EXPECT_TRUE(trigger.show(session_, &bo, "farm_location_2", "bug"));
  EXPECT_EQ(pushes(), (std::vector<std::string>{"popup 1", "popup 2"}));
}

TEST_F(TutorialTriggerTest, AGroupOfSeenTopicsIsErasedByOneCallThatShowsNothing) {
  fh::TutorialTrigger trigger;
  ann_->set_flag("box");
  ann_->set_flag("well");
  trigger.add_topic("shop_location_1", "box");
  trigger.add_topic("shop_location_1", "well");
  trigger.add_topic("global_map", "box");
  EXPECT_FALSE(trigger.show_pending(session_, ann_.get(), "shop_location_1"));
  // Only the group asked for is cleaned up: "box" stays queued under "global_map" although ann has
  // seen it too.
  EXPECT_EQ(trigger.queue(), (Queue{{"global_map", {"box"}}}));
  // A group with nothing queued answers false too.
  EXPECT_FALSE(trigger.show_pending(session_, ann_.get(), "bouquets"));
  EXPECT_TRUE(made_.empty());
  EXPECT_TRUE(pushes().empty());
}

TEST_F(TutorialTriggerTest, UnseenTopicsAreShownOnePerCallWhileTheShownScreenIsHeld) {
  fh::TutorialTrigger trigger;
  trigger.add_topic("farm_location_1", "water");
  trigger.add_topic("farm_location_1", "flower");
  EXPECT_TRUE(trigger.show_pending(session_, ann_.get(), "farm_location_1"));
  // Topics leave a group in the order they were added, and the call stops at the first unseen one:
  // "water" is shown, "flower" waits.
  EXPECT_EQ(trigger.queue(), (Queue{{"farm_location_1", {"flower"}}}));

  // Until the next pending call lets go of the screen, nothing else is shown or flagged.
  EXPECT_FALSE(trigger.show(session_, ann_.get(), "farm_location_1", "helper"));
  EXPECT_FALSE(ann_->has_flag("helper"));

  // This call releases the "water" screen first and then shows "flower". That was the group's last
  // topic, so the group goes from the queue as well.
  EXPECT_TRUE(trigger.show_pending(session_, ann_.get(), "farm_location_1"));
  EXPECT_TRUE(trigger.queue().empty());
  EXPECT_EQ(made_topics(), (std::vector<std::string>{"water", "flower"}));
  EXPECT_EQ(pushes(), (std::vector<std::string>{"popup 1", "popup 2"}));
}

TEST_F(TutorialTriggerTest, OnlyATopicWithAPointInANamedGroupGivesTheScreenItsTarget) {
  fh::TutorialTrigger trigger;
  trigger.set_topic_target("farm_location_1", "bug", {5, 5});
  // A second point for the same group and topic replaces the first, so (5, 5) is gone and the
  // lookups below find (120, -7).
  trigger.set_topic_target("farm_location_1", "bug", {120, -7});
  trigger.set_topic_target("", "helper", {1, 2});
  Point2<int> point(9, 9);
  EXPECT_FALSE(trigger.topic_target("farm_location_1", "water", point));
  EXPECT_FALSE(trigger.topic_target("farm_location_2", "bug", point));
  // A failed lookup leaves the caller's point as it was, here still (9, 9) after two misses.
  EXPECT_EQ(point, Point2<int>(9, 9));
  EXPECT_TRUE(trigger.topic_target("farm_location_1", "bug", point));
  EXPECT_EQ(point, Point2<int>(120, -7));

  const struct {
    const char* group;
    const char* topic;
    std::vector<Point2<int>> targets;
  } cases[] = {
      {"farm_location_1", "bug", {{120, -7}}},
      {"farm_location_1", "water", {}},
      // Another group's point is not this group's.
      {"farm_location_2", "first_no_room", {}},
      {"", "helper", {}},
  };
  // Each case needs a topic of its own: ann keeps her flags from one case to the next, so a
  // repeated topic would be skipped and the ASSERT would fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    trigger.add_topic(c.group, c.topic);
    ASSERT_TRUE(trigger.show_pending(session_, ann_.get(), c.group));
    EXPECT_EQ(made_.back()->topic, c.topic);
    EXPECT_EQ(made_.back()->targets, c.targets);
  }
}

TEST_F(TutorialTriggerTest, WithoutAUserNothingIsShownAndTheQueueWaits) {
  fh::TutorialTrigger trigger;
  trigger.add_topic("town_location_1", "town_talker");
  EXPECT_FALSE(trigger.show(session_, nullptr, "town_location_1", "town_talker"));
  EXPECT_FALSE(trigger.show_pending(session_, nullptr, "town_location_1"));
  // A call without a user does not consume the topic, so it can still be shown once there is a
  // user.
  EXPECT_EQ(trigger.queue(), (Queue{{"town_location_1", {"town_talker"}}}));
  EXPECT_TRUE(made_.empty());
  EXPECT_TRUE(pushes().empty());
}

TEST_F(TutorialTriggerTest, TheRecordRoundTripsAndTopicsSeenSinceTheSaveAreSkipped) {
  fh::TutorialTrigger trigger;
  trigger.add_topic("town_location_1", "town_talker");
  trigger.add_topic("farm_location_1", "bug");
  trigger.add_topic("farm_location_1", "water");
  trigger.set_topic_target("farm_location_1", "bug", {12, -3});
  trigger.set_topic_target("farm_location_1", "water", {300, 200});

  // After a leading zero come the number of groups, then each group's name, topic count and
  // topics; the targets follow in the same nested form, with two integers per topic. Groups are
  // written in name order, so "farm_location_1" comes first although "town_location_1" was queued
  // first.
  const std::string record = le32(0) + le32(2) + str("farm_location_1") + le32(2) + str("bug") + str("water") +
                             str("town_location_1") + le32(1) + str("town_talker") +
                             le32(1) + str("farm_location_1") + le32(2) + str("bug") + le32(12) + le32(-3) +
                             str("water") + le32(300) + le32(200);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  trigger.write(out);
  ASSERT_EQ(out.state(), 0);
  ASSERT_EQ(sink.str(), record);

  // Ann sees "bug" elsewhere, and her flags are saved and loaded again.
  trigger.add_topic("global_map", "bug");
  // The flag belongs to the topic and not to the group, so seeing "bug" under "global_map" also
  // counts for the copy in "farm_location_1".
  ASSERT_TRUE(trigger.show_pending(session_, ann_.get(), "global_map"));
  users_->save_user(*ann_);
  // A separate list loads ann from disk, so the flag checked through this user comes from the
  // saved record and not from ann_ in memory.
  std::shared_ptr<fh::User> loaded = fh::UsersList().load_user("ann");
  ASSERT_NE(loaded, nullptr);

  fh::TutorialTrigger read_back;
  std::stringbuf source(record, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  read_back.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(read_back.queue(), (Queue{{"farm_location_1", {"bug", "water"}}, {"town_location_1", {"town_talker"}}}));
  EXPECT_EQ(read_back.targets(),
            (Targets{{"farm_location_1", {{"bug", Point2<int>(12, -3)}, {"water", Point2<int>(300, 200)}}}}));
  std::stringbuf again(std::ios::out | std::ios::binary);
  quern::io::OStream out_again(&again);
  read_back.write(out_again);
  EXPECT_EQ(again.str(), record);

  // Drops the "bug" screen shown above, so that index 0 below is the first screen made for
  // read_back.
  made_.clear();
  // One call passes over the seen "bug" and goes on to show "water", with the point (300, 200)
  // that came from the record.
  EXPECT_TRUE(read_back.show_pending(session_, loaded.get(), "farm_location_1"));
  EXPECT_EQ(made_topics(), std::vector<std::string>{"water"});
  EXPECT_EQ(made_.at(0)->targets, std::vector<Point2<int>>{Point2<int>(300, 200)});
  // Dropping "bug" and showing "water" emptied the group, so it is erased. The town group is still
  // queued, hence the lookup by name.
  EXPECT_TRUE(read_back.queue().find("farm_location_1") == read_back.queue().end());
}

TEST_F(TutorialTriggerTest, ANewGameQueuesTheTownTalkerAndAnEmptyGameNothing) {
  fh::CommonParam::reset_instance();
  {
    fh::Game game("adventure");
    EXPECT_EQ(game.tutorial_trigger().queue(), (Queue{{"town_location_1", {"town_talker"}}}));
    EXPECT_TRUE(game.tutorial_trigger().targets().empty());
    fh::Game empty;
    EXPECT_TRUE(empty.tutorial_trigger().queue().empty());
  }
  // Both games are destroyed at the end of the inner block, before the shared instance is reset
  // for later tests.
  fh::CommonParam::reset_instance();
}

}  // namespace
