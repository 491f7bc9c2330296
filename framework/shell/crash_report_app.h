#pragma once
// What crash handling and the HTTP transfer need of the application object: hiding its window,
// its report text, the clipboard, its demo recording and the files and names it posts. The
// application object installs itself here for its lifetime; without one, the crash report
// leaves the application's parts out and transfers neither record nor replay.
#include <map>
#include <string>

#include "framework/shell/buffer.h"
#include "win32/base.h"

namespace Loom {

class CrashReportApp {
public:
  virtual ~CrashReportApp() = default;

  virtual void HideAppWindow() = 0;
  virtual std::string GetReportInfo() = 0;
  // Appended to the report info; empty by default.
  virtual std::string GetCrashExtraText() { return std::string(); }
  virtual void CopyToClipboard(const std::string& text) = 0;
  virtual HINSTANCE GetAppInstance() = 0;

  virtual bool IsRecordingDemo() = 0;
  virtual bool IsPlayingDemo() = 0;
  // Clears both demo flags.
  virtual void StopDemo() = 0;
  virtual Buffer& GetDemoBuffer() = 0;
  // Writes the header of a typed record at the current update count; the caller writes the body.
  virtual void WriteDemoRecordHeader(int type) = 0;
  // Playback: reads the next header unless one is pending; answers whether it is due now.
  virtual bool ReadDemoRecordHeader() = 0;
  // Whether the pending record is a typed one of this type.
  virtual bool IsPendingDemoRecord(int type) = 0;
  // The pending record's body was read: the next header is read at the next look.
  virtual void ConsumeDemoRecordHeader() = 0;
  virtual void WriteDemoFile() = 0;
  virtual std::string GetDemoFileName() = 0;

  // Extra form fields of a crash report, in name order.
  virtual void AddCrashReportFields(std::map<std::string, std::string>& fields) = 0;
  virtual std::string GetProductName() = 0;
  virtual std::string GetProductVersion() = 0;
  // A whole file through the pak file interface; false when it cannot be read.
  virtual bool ReadFileIntoBuffer(const std::string& path, Buffer& buffer) = 0;
};

// Null when no application object exists.
CrashReportApp* GetCrashReportApp();
void SetCrashReportApp(CrashReportApp* app);

}  // namespace Loom
