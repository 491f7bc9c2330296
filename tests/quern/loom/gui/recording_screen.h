#pragma once
// A screen that writes each hook it gets to a trace as "<name> <hook>" and can act after it.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/quern/loom/gui/screen.h"

namespace screens_test {

class RecordingScreen : public quern::screens::Screen {
 public:
  RecordingScreen(std::string name, std::vector<std::string>* trace) : name_(std::move(name)), trace_(trace) {}
  ~RecordingScreen() override { log_("deleted"); }

  const std::string& name() const { return name_; }

  // Runs after the hook of that name has written its line.
  std::map<std::string, std::function<void()>> then;

 protected:
  void start() override { log_("start"); }
  void stop() override { log_("stop"); }
  void load() override { log_("load"); }
  void unload() override { log_("unload"); }
  void show() override { log_("show"); }
  void hide() override { log_("hide"); }
  void on_activated() override { log_("activated"); }
  void on_deactivated() override { log_("deactivated"); }
  void on_calculate() override { log_("calculate"); }

 private:
  void log_(const std::string& hook) {
    trace_->push_back(name_ + " " + hook);
    const auto action = then.find(hook);
    if (action != then.end()) action->second();
  }

  std::string name_;
  std::vector<std::string>* trace_;
};

}  // namespace screens_test
