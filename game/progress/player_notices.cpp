#include "game/progress/player_notices.h"

#include "game/screens/message_screen.h"
#include "game/screens/screen_system_access.h"
#include "platform/text.h"
#include "q/log.h"
#include "src/quern/loom/gui/screen_system.h"
#include "win32/msgbox.h"

namespace quern::fern_hollow {

PlayerNotices::PlayerNotices(Loom::LoomAppBase* app) : app_(app) {}

PlayerNotices::~PlayerNotices() {
  if (waiting_.empty()) return;
  std::wstring all;
  for (const std::wstring& text : waiting_) all += (all.empty() ? L"" : L"\n\n") + text;
  const std::u16string wide(all.begin(), all.end());
  // In the log too: at the session's end the box is not shown, and the player may look there.
  const std::string narrow = platform::escaped_cp1251(wide);
  quern::log_warning << "Told the player at the end of the run: " << narrow << std::endl;
  MessageBoxA(nullptr, narrow.c_str(), "Fern Hollow",
              MB_OK | MB_ICONWARNING);
}

void PlayerNotices::add(const std::string& kind, const std::wstring& text) {
  if (!given(kind)) add_every_time(kind, text);
}

void PlayerNotices::add_every_time(const std::string& kind, const std::wstring& text) {
  given_.insert(kind);
  quern::log_warning << "Told the player: " << kind << std::endl;
  if (!text.empty()) waiting_.push_back(text);
}

void PlayerNotices::show_next() {
  if (waiting_.empty() || !app_) return;
  quern::loom::ScreenSystem* system = screen_system();
  if (!system) return;
  if (shown_ && !system->is_empty() && system->top() == shown_) return;
  shown_ = boost::shared_ptr<MessageScreen>(
      new MessageScreen(app_, MessageScreen::ok_only, waiting_.front(), MessageScreen::OnAnswer()));
  waiting_.pop_front();
  system->push_popup(shown_);
}

}  // namespace quern::fern_hollow
