#pragma once
// A stand-in application object for crash handling: it answers with set values, keeps a demo
// stream of its own, and records what the crash code asked of it.
#include <map>
#include <string>
#include <vector>

#include "framework/shell/crash_report_app.h"
#include "framework/shell/file_into_buffer.h"

namespace crash_test {

class RecordingCrashApp : public Loom::CrashReportApp {
 public:
  RecordingCrashApp() { Loom::SetCrashReportApp(this); }
  ~RecordingCrashApp() override { Loom::SetCrashReportApp(nullptr); }

  void HideAppWindow() override { calls.push_back("HideAppWindow"); }
  std::string GetReportInfo() override { return report_info; }
  std::string GetCrashExtraText() override { return extra_text; }
  void CopyToClipboard(const std::string& text) override { clipboard = text; }
  HINSTANCE GetAppInstance() override { return nullptr; }

  bool IsRecordingDemo() override { return recording; }
  bool IsPlayingDemo() override { return playing; }
  void StopDemo() override { recording = playing = false; }
  Loom::Buffer& GetDemoBuffer() override { return demo; }
  void WriteDemoRecordHeader(int type) override;
  bool ReadDemoRecordHeader() override;
  bool IsPendingDemoRecord(int type) override { return pending && !pending_mouse && pending_type == type; }
  void ConsumeDemoRecordHeader() override { pending = false; }
  void WriteDemoFile() override;
  std::string GetDemoFileName() override { return demo_file; }

  void AddCrashReportFields(std::map<std::string, std::string>& fields) override { fields = extra_fields; }
  std::string GetProductName() override { return product; }
  std::string GetProductVersion() override { return version; }
  bool ReadFileIntoBuffer(const std::string& path, Loom::Buffer& buffer) override {
    return Loom::ReadFileIntoBuffer(path, buffer);
  }

  std::vector<std::string> calls;
  std::string report_info;
  std::string extra_text;
  std::string clipboard;
  bool recording = false;
  bool playing = false;
  Loom::Buffer demo;
  // Update-count headers written (recording) or read (playback) at 4 bits each, as the
  // recorder's gap field.
  int update_count = 0;
  int last_update = 0;
  bool pending = false;
  bool pending_mouse = false;
  int pending_type = 0;
  std::string demo_file;
  std::map<std::string, std::string> extra_fields;
  std::string product = "Fern Hollow";
  std::string version = "1.0.3";
};

}  // namespace crash_test
