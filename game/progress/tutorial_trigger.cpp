/*
 * Queues tutorial topics by group and shows them one at a time. A screen's call to show_pending
 * lets go of the last tutorial screen and offers waiting topics to show, which checks the user's
 * flags, raises the flag, makes the screen and pushes it. The held current_screen_ links the two:
 * while it is set, show refuses every topic.
 */
#include "game/farm/saved_values.h"
#include "game/progress/tutorial_trigger.h"

#include <algorithm>

#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "game/screens/screen_makers.h"
#include "game/screens/tutorial_screen.h"
#include "game/screens/screen_system_access.h"
#include "q/io/containers.h"
#include "src/quern/loom/gui/screen_system.h"

namespace quern::fern_hollow {

TutorialTrigger::TutorialTrigger() = default;

TutorialTrigger::~TutorialTrigger() = default;

bool TutorialTrigger::add_topic(const std::string& group, const std::string& topic) {
  Topics& topics = queue_[group];
  // Duplicates are looked for in this group only. A topic may wait under two groups, but the
  // user's flag is kept by topic alone, so the same user sees it once.
  if (std::find(topics.begin(), topics.end(), topic) != topics.end()) return false;
  topics.push_back(topic);
  return true;
}

void TutorialTrigger::set_topic_target(const std::string& group, const std::string& topic,
                                       const quern::math::Point2<int>& point) {
  // A later point replaces the earlier one. The topic need not be queued, and showing it does not
  // remove the point.
  targets_[group][topic] = point;
}

bool TutorialTrigger::topic_target(const std::string& group, const std::string& topic,
                                   quern::math::Point2<int>& point) const {
  auto in_group = targets_.find(group);
  if (in_group == targets_.end()) return false;
  auto found = in_group->second.find(topic);
  if (found == in_group->second.end()) return false;
  point = found->second;
  return true;
}

bool TutorialTrigger::show(GameSession& session, User* user, const std::string& group, const std::string& topic) {
  // The game is played with a user logged in; without one there is nobody to remember the topic.
  if (!user || user->has_flag(topic) || current_screen_) return false;
  user->set_flag(topic);
  current_screen_ = tutorial_screen_maker().make(session, topic);
  // Without a screen the topic still counts as shown, so show_pending stops here and leaves the
  // next topic for its next call.
  if (!current_screen_) return true;
  quern::math::Point2<int> point;
  if (!group.empty() && topic_target(group, topic, point)) current_screen_->set_target(point);
  if (quern::loom::ScreenSystem* screens = screen_system()) screens->push_popup(current_screen_);
  return true;
}

bool TutorialTrigger::show_pending(GameSession& session, User* user, const std::string& group) {
  // This must come before the loop: with a screen still held, show would refuse each topic and the
  // loop would empty the queue unseen.
  current_screen_.reset();
  // Without a user every topic would be taken off unseen: they wait for one.
  if (!user) return false;
  auto entry = queue_.find(group);
  if (entry == queue_.end()) return false;
  Topics& topics = entry->second;
  bool shown = false;
  while (!topics.empty() && !shown) {
    // Copied, because pop_front destroys the string in the list. With a, b and c waiting and a
    // already seen, a is dropped, b is shown and c stays for a later call.
    const std::string topic = topics.front();
    topics.pop_front();
    shown = show(session, user, group, topic);
  }
  if (topics.empty()) queue_.erase(entry);
  return shown;
}

void TutorialTrigger::write(io::OStream& out) const {
  const int32_t version = 0;
  out.write_int32(&version);
  io::write_element(out, queue_);
  io::write_element(out, targets_);
}

void TutorialTrigger::read(io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  io::read_element(in, queue_);
  io::read_element(in, targets_);
  for (const auto& group : targets_)
    for (const auto& target : group.second) {
      saved::coordinate(target.second.x, "tutorial target");
      saved::coordinate(target.second.y, "tutorial target");
    }
}

bool TutorialTrigger::show(GameSession& session, const std::string& group, const std::string& topic) {
  return show(session, session.user(), group, topic);
}

bool TutorialTrigger::show_pending(GameSession& session, const std::string& group) {
  return show_pending(session, session.user(), group);
}

}  // namespace quern::fern_hollow
