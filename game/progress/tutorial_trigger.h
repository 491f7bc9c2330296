#pragma once
// Decides when a tutorial balloon is shown. Game code queues a topic under a group (the name of
// the screen that is to show it, such as "farm_location_1" or "town_location_1"), optionally with
// a point for the balloon to aim at; each screen asks for its group's pending topics every frame,
// and the first topic the current user has not seen yet is shown as a popup. The user's flags
// remember the topics seen, across games; the queue and the points are saved with the game.
#include <list>
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/math/point2.h"

namespace quern::fern_hollow {

class GameSession;
class TutorialScreen;
class User;

class TutorialTrigger {
 public:
  using Topics = std::list<std::string>;
  using Queue = std::map<std::string, Topics>;
  using Targets = std::map<std::string, std::map<std::string, quern::math::Point2<int>>>;

  TutorialTrigger();
  ~TutorialTrigger();
  TutorialTrigger(const TutorialTrigger&) = delete;
  TutorialTrigger& operator=(const TutorialTrigger&) = delete;

  const Queue& queue() const { return queue_; }
  const Targets& targets() const { return targets_; }
  const boost::shared_ptr<TutorialScreen>& current_screen() const { return current_screen_; }

  // False when the group holds the topic already.
  bool add_topic(const std::string& group, const std::string& topic);
  void set_topic_target(const std::string& group, const std::string& topic, const quern::math::Point2<int>& point);
  // The point stays as it was when none is stored.
  bool topic_target(const std::string& group, const std::string& topic, quern::math::Point2<int>& point) const;

  // `user` is the session's current user. A topic the user has seen, a tutorial screen still
  // held, or no user at all shows nothing. Otherwise the topic counts as seen from now on, and
  // its screen (when a maker is installed) is pushed as a popup.
  bool show(GameSession& session, User* user, const std::string& group, const std::string& topic);
  // Lets go of the screen shown last, then takes the group's topics off its queue in order until
  // one is shown; a group left empty is erased. Without a user the queue stays as it is.
  bool show_pending(GameSession& session, User* user, const std::string& group);
  // The same for the session's current user.
  bool show(GameSession& session, const std::string& group, const std::string& topic);
  bool show_pending(GameSession& session, const std::string& group);

  // Version 0, the queue, then the points; the held screen is not stored.
  void write(io::OStream& out) const;
  // Replaces the queue and the points; the held screen stays.
  void read(io::IStream& in);

 private:
  boost::shared_ptr<TutorialScreen> current_screen_;
  Queue queue_;
  Targets targets_;
};

}  // namespace quern::fern_hollow
