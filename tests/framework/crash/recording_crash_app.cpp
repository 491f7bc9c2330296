#include "framework/crash/recording_crash_app.h"

#include <fstream>
#include <sstream>

namespace crash_test {

void RecordingCrashApp::RecordUpdateCount() {
  calls.push_back("RecordUpdateCount");
  demo.WriteBits(static_cast<uint32_t>(update_count - last_update), 4);
  last_update = update_count;
}

bool RecordingCrashApp::ReadDemoRecordHeader() {
  if (!pending) {
    if (demo.IsReadAtEnd()) return false;
    last_update += demo.ReadBits(4, false);
    pending_mouse = demo.ReadBits(1, false) == 1;
    pending_type = demo.ReadBits(pending_mouse ? 1 : 5, false);
    pending = true;
  }
  return last_update == update_count;
}

void RecordingCrashApp::WriteDemoFile() {
  calls.push_back("WriteDemoFile");
  std::ofstream out(demo_file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(demo.DataPointer()), demo.ByteLength());
}

bool RecordingCrashApp::ReadFileIntoBuffer(const std::string& path, Loom::Buffer& buffer) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  buffer.Clear();
  buffer.AssignBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  return true;
}

}  // namespace crash_test
