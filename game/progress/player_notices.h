#pragma once
// What the player must hear of their files (a list of players rebuilt, a save or a new player
// that could not be written), most kinds told once per run; a failed save each time it fails. A
// notice waits until the session shows it in the game's message box, over whatever screen waits
// for the player once the screens are settled. It counts as told once a frame showed that box, or
// the player answered it: a box taken off the screens unseen gives its notice back, to come first
// at the next showing. A notice whose box cannot be made, or whose boxes keep leaving unseen, is
// told at once in the system's box and on stderr; any still waiting at the end of the run is told
// in the system's box, so that none goes untold (and in the log; at the end of the desktop session
// the box answers at once and says it on stderr).
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace Loom {
class LoomAppBase;
}

namespace quern::loom {
class ScreenSystem;
}

namespace quern::fern_hollow {

class MessageScreen;

class PlayerNotices {
 public:
  explicit PlayerNotices(Loom::LoomAppBase* app);
  ~PlayerNotices();
  PlayerNotices(const PlayerNotices&) = delete;
  PlayerNotices& operator=(const PlayerNotices&) = delete;

  // The text waits to be shown, unless a notice of the kind was already given this run.
  void add(const std::string& kind, const std::wstring& text);
  // The text waits to be shown however often it was told before: a notice of an event the player
  // must hear of each time.
  void add_every_time(const std::string& kind, const std::wstring& text);
  // The text waits to be shown unless a notice of the kind about the same thing (a farmer's folder,
  // say) still waits or its box is up unanswered: a failure the player hears of each time it
  // happens again after they answered it (one still waiting takes the newer words). A notice that
  // can be acted on offers "Try again" beside OK (see take_try_again).
  void add_until_answered(const std::string& kind, const std::wstring& text, bool offers_try_again = false,
                          const std::string& about = std::string());
  // What the notices of the kind about that tell is no longer so (written since, or let go): those
  // waiting go, and a box of theirs taken away unseen does not come again.
  void withdraw(const std::string& kind, const std::string& about);
  // A notice of the kind about that waits, or its box is up and not yet answered.
  bool pending(const std::string& kind, const std::string& about = std::string()) const;
  // What the boxes of the kind whose Try again the player pressed since the last call were about.
  std::vector<std::string> take_try_again(const std::string& kind);
  // At the run's end, with the screens gone: a waiting notice of the kind about that which can be
  // acted on is told in the system's box with Retry and Cancel, the words of what they do after its
  // own. Retry is the default, except at the end of the desktop session, where nobody is left to
  // answer and the box gives Cancel. True for Retry; either way it counts as told.
  bool ask_to_try_again(const std::string& kind, const std::string& about, const std::wstring& what_the_buttons_do);
  // At the run's end, after the last Retry allowed: the waiting notice of the kind about that is
  // told in the system's box with OK, the words of what now happens after its own.
  void tell_last(const std::string& kind, const std::string& about, const std::wstring& what_happens);
  // The system's box with the text and the buttons of the type (win32 MB_ flags): the answer.
  static int ask_in_system_box(const std::wstring& text, unsigned type);
  // Shows the first waiting notice over the top screen; nothing while one shows.
  void show_next();
  bool waiting() const { return !waiting_.empty(); }
  std::deque<std::wstring> waiting_texts() const;
  // Whether a notice of the kind was given this run (shown, waiting, or only logged for want of
  // the game's texts).
  bool given(const std::string& kind) const { return given_.count(kind) != 0; }
  // The box of the last notice shown, while it is on the screens or until the next showing.
  const boost::shared_ptr<MessageScreen>& shown() const { return shown_; }

 private:
  struct Notice {
    std::string kind;
    std::wstring text;
    bool offers_try_again = false;
    std::string about;
  };
  struct Shown;

  // A box still on its way, or taken away unseen, has told nothing: its notice waits again first.
  void take_back_unseen_box_();
  // The game's box for the notice, pushed; null when it cannot be made.
  boost::shared_ptr<MessageScreen> pushed_box_(quern::loom::ScreenSystem& system, const std::shared_ptr<Shown>& state);

  Loom::LoomAppBase* app_;
  std::set<std::string> given_;
  std::deque<Notice> waiting_;
  boost::shared_ptr<MessageScreen> shown_;
  std::shared_ptr<Shown> shown_state_;
  int unseen_in_a_row_ = 0;
  // The kinds and what they were about whose Try again was pressed; the boxes outlive these notices
  // and keep it too.
  std::shared_ptr<std::set<std::pair<std::string, std::string>>> tried_again_ =
      std::make_shared<std::set<std::pair<std::string, std::string>>>();
  // The waiting notice of the kind about that which can be acted on, taken from the line.
  bool take_waiting_(const std::string& kind, const std::string& about, Notice& notice);
};

}  // namespace quern::fern_hollow
