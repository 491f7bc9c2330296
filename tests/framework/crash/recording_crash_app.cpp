/*
 * Packs demo record headers into a bit stream and reads them back, storing the gap in updates
 * since the previous header instead of an absolute count. Writer and reader both keep their place
 * in last_update.
 */
#include "framework/crash/recording_crash_app.h"

#include <fstream>

namespace crash_test {

void RecordingCrashApp::WriteDemoRecordHeader(int type) {
  calls.push_back("WriteDemoRecordHeader " + std::to_string(type));
  demo.WriteBits(static_cast<uint32_t>(update_count - last_update), 4);
  demo.WriteBits(0, 1);
  demo.WriteBits(static_cast<uint32_t>(type), 5);
  last_update = update_count;
}

bool RecordingCrashApp::ReadDemoRecordHeader() {
  // A header that was read stays pending until consumed, so repeated calls do not advance the
  // stream.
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

}  // namespace crash_test
