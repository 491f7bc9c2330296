#include "game/progress/player_notices.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "game/screens/message_screen.h"
#include "game/screens/screen_system_access.h"
#include "platform/text.h"
#include "platform/window/end_session.h"
#include "q/log.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "win32/msgbox.h"

namespace quern::fern_hollow {

namespace player_notices_detail {

std::string utf8_of(const std::wstring& text) {
  return platform::utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

// The answer of the system's box telling the text.
int system_box(const std::wstring& text, UINT type = MB_OK | MB_ICONWARNING) {
  const std::u16string wide(text.begin(), text.end());
  return MessageBoxA(nullptr, platform::escaped_cp1251(wide).c_str(), "Fern Hollow", type);
}

// Boxes of one notice taken away unseen before the system's box tells it instead.
constexpr int kMostUnseenBoxes = 3;

}  // namespace player_notices_detail

using player_notices_detail::system_box;
using player_notices_detail::utf8_of;

// What became of the box on screen; the box's own functions keep it, so it outlives these notices.
struct PlayerNotices::Shown {
  Notice notice;
  bool seen = false;
  bool answered = false;
  // What it tells is no longer so: taken away unseen, it does not come again.
  bool withdrawn = false;

  // Taken away now, the box would have told nothing that is still so: its notice waits again.
  bool comes_again() const { return !seen && !answered && !withdrawn; }
};

PlayerNotices::PlayerNotices(Loom::LoomAppBase* app) : app_(app) {}

PlayerNotices::~PlayerNotices() {
  take_back_unseen_box_();
  if (waiting_.empty()) return;
  std::wstring all;
  for (const Notice& notice : waiting_) all += (all.empty() ? L"" : L"\n\n") + notice.text;
  // In the log too: at the session's end the box is not shown, and the player may look there.
  // The log takes narrow text, as every record: it writes the letters the player knows.
  quern::log_warning << "Told the player at the end of the run: "
                     << platform::escaped_cp1251(std::u16string(all.begin(), all.end())) << std::endl;
  system_box(all);
}

void PlayerNotices::add(const std::string& kind, const std::wstring& text) {
  if (!given(kind)) add_every_time(kind, text);
}

void PlayerNotices::add_every_time(const std::string& kind, const std::wstring& text) {
  given_.insert(kind);
  quern::log_warning << "A notice for the player: " << kind << std::endl;
  if (!text.empty()) waiting_.push_back({kind, text, false, std::string()});
}

void PlayerNotices::add_until_answered(const std::string& kind, const std::wstring& text, bool offers_try_again,
                                       const std::string& about) {
  // One box of a failure at a time: the player answers it before the next is told. One still
  // waiting takes the newer words.
  for (Notice& notice : waiting_)
    if (notice.kind == kind && notice.about == about) {
      if (!text.empty()) notice.text = text;
      return;
    }
  if (pending(kind, about)) return;
  add_every_time(kind, text);
  if (text.empty()) return;
  waiting_.back().offers_try_again = offers_try_again;
  waiting_.back().about = about;
}

int PlayerNotices::ask_in_system_box(const std::wstring& text, unsigned type) { return system_box(text, type); }

std::vector<std::string> PlayerNotices::take_try_again(const std::string& kind) {
  std::vector<std::string> abouts;
  for (auto pressed = tried_again_->begin(); pressed != tried_again_->end();) {
    if (pressed->first != kind) {
      ++pressed;
      continue;
    }
    abouts.push_back(pressed->second);
    pressed = tried_again_->erase(pressed);
  }
  return abouts;
}

void PlayerNotices::withdraw(const std::string& kind, const std::string& about) {
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [&](const Notice& notice) { return notice.kind == kind && notice.about == about; }),
                 waiting_.end());
  if (shown_ && shown_state_->notice.kind == kind && shown_state_->notice.about == about)
    shown_state_->withdrawn = true;
}

void PlayerNotices::take_back_unseen_box_() {
  if (shown_ && shown_state_->comes_again()) waiting_.push_front(shown_state_->notice);
  shown_.reset();
  shown_state_.reset();
}

bool PlayerNotices::take_waiting_(const std::string& kind, const std::string& about, Notice& notice) {
  take_back_unseen_box_();
  const auto found = std::find_if(waiting_.begin(), waiting_.end(), [&kind, &about](const Notice& waiting) {
    return waiting.kind == kind && waiting.about == about && waiting.offers_try_again;
  });
  if (found == waiting_.end()) return false;
  notice = *found;
  waiting_.erase(found);
  return true;
}

void PlayerNotices::tell_last(const std::string& kind, const std::string& about, const std::wstring& what_happens) {
  Notice notice;
  if (!take_waiting_(kind, about, notice)) return;
  quern::log_warning << "Told the player at the end of the run, after the last try: " << kind << std::endl;
  system_box(notice.text + (what_happens.empty() ? L"" : L"\n" + what_happens));
}

bool PlayerNotices::ask_to_try_again(const std::string& kind, const std::string& about,
                                     const std::wstring& what_the_buttons_do) {
  Notice notice;
  if (!take_waiting_(kind, about, notice)) return false;
  const std::wstring text = notice.text + (what_the_buttons_do.empty() ? L"" : L"\n" + what_the_buttons_do);
  quern::log_warning << "Told the player at the end of the run, to try again: " << kind << std::endl;
  // Enter on a box the player does not follow keeps the day; a box nobody can answer lets it go.
  const UINT first = platform::window::session_ended() ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
  return system_box(text, MB_RETRYCANCEL | MB_ICONWARNING | first) == IDRETRY;
}

bool PlayerNotices::pending(const std::string& kind, const std::string& about) const {
  for (const Notice& notice : waiting_)
    if (notice.kind == kind && notice.about == about) return true;
  // A box on its way, or taken away unseen (it comes again), is still to be answered; one that was
  // seen and then taken away has told its notice.
  return shown_ && shown_state_->notice.kind == kind && shown_state_->notice.about == about &&
         !shown_state_->answered && !shown_state_->withdrawn &&
         (!shown_state_->seen || shown_->is_attached());
}

std::deque<std::wstring> PlayerNotices::waiting_texts() const {
  std::deque<std::wstring> texts;
  for (const Notice& notice : waiting_) texts.push_back(notice.text);
  return texts;
}

boost::shared_ptr<MessageScreen> PlayerNotices::pushed_box_(quern::loom::ScreenSystem& system,
                                                              const std::shared_ptr<Shown>& state) {
  try {
    const auto tried_again = tried_again_;
    const MessageScreen::OnAnswer answered = [state, tried_again](MessageScreen::ButtonType button) {
      state->answered = true;
      if (button == MessageScreen::yes && state->notice.offers_try_again) tried_again->emplace(state->notice.kind, state->notice.about);
    };
    // A notice that can be acted on offers it on the left, and OK beside it.
    const bool offers = state->notice.offers_try_again;
    boost::shared_ptr<MessageScreen> box(new MessageScreen(
        app_, offers ? MessageScreen::try_again_ok : MessageScreen::ok_only, state->notice.text, answered));
    box->set_on_seen([state] {
      state->seen = true;
      quern::log_warning << "Told the player: " << state->notice.kind << std::endl;
    });
    system.push_popup(box);
    return box;
  } catch (const std::exception& error) {
    quern::log_error << "No game box for the notice " << state->notice.kind << ": " << error.what() << std::endl;
  } catch (...) {
    quern::log_error << "No game box for the notice " << state->notice.kind << std::endl;
  }
  return nullptr;
}

void PlayerNotices::show_next() {
  if (shown_ && !shown_->is_attached()) {
    // Taken off the screens before a frame showed it, and not by its answer: the notice waits
    // again, first in line.
    if (shown_state_->comes_again()) {
      quern::log_warning << "The box of the notice " << shown_state_->notice.kind << " left unseen; it comes again"
                         << std::endl;
      waiting_.push_front(shown_state_->notice);
      ++unseen_in_a_row_;
    } else {
      unseen_in_a_row_ = 0;
    }
    shown_.reset();
    shown_state_.reset();
  }
  if (waiting_.empty() || !app_) return;
  quern::loom::ScreenSystem* system = screen_system();
  if (!system) return;
  // One box at a time: the next waits for this one's answer.
  if (shown_) return;
  auto state = std::make_shared<Shown>();
  state->notice = waiting_.front();
  waiting_.pop_front();
  // Screens that take every box away before a frame shows it (one that leaves as it comes) would
  // hold the notice for ever: after a few such boxes the system's box tells it.
  boost::shared_ptr<MessageScreen> box;
  if (unseen_in_a_row_ < player_notices_detail::kMostUnseenBoxes) {
    box = pushed_box_(*system, state);
  } else {
    quern::log_error << "The game's box for the notice " << state->notice.kind << " is never seen" << std::endl;
  }
  unseen_in_a_row_ = box ? unseen_in_a_row_ : 0;
  if (!box) {
    // The system's box carries it, and stderr whatever that box reaches.
    std::fprintf(stderr, "Fern Hollow: %s\n", utf8_of(state->notice.text).c_str());
    std::fflush(stderr);
    system_box(state->notice.text);
    quern::log_warning << "Told the player: " << state->notice.kind << std::endl;
    return;
  }
  shown_ = box;
  shown_state_ = state;
}

}  // namespace quern::fern_hollow
