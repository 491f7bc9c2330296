#pragma once
// A screen system that writes what the application asks of it to the shared call log.
#include <string>

#include "framework/shell/recording_services.h"
#include "src/quern/loom/gui/screen_system.h"

namespace app_test {

class RecordingScreenSystem : public quern::loom::ScreenSystem {
 public:
  RecordingScreenSystem(std::string name, Loom::WidgetManager* manager)
      : ScreenSystem(manager, nullptr), name_(std::move(name)) {
    log_("made");
  }
  ~RecordingScreenSystem() override { log_("deleted"); }
  void place_screens() override { log_("place_screens"); }

 protected:
  void on_calculated() override { log_("calculate"); }
  void on_cleared() override { log_("clear"); }

 private:
  void log_(const char* what) { calls().push_back("screens " + name_ + " " + what); }

  std::string name_;
};

}  // namespace app_test
