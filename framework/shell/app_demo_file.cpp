// Demo files: an object stream holding the header values, the markers, named blocks and
// configuration values, and the record stream's bytes.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/random.h"
#include "platform/crt.h"
#include "q/io/containers.h"
#include "q/io/file_stream.h"
#include "win32/files.h"

namespace Loom {

namespace {

constexpr int kTruncate = 16;
// Corrupt lengths cost at most one piece of memory before the read runs dry.
constexpr uint32_t kReadPiece = 1u << 16;

// Grows the buffer only as data really arrives: a length of 150000 is read as 65536, 65536 and
// 18928 bytes. Length 0 succeeds with an empty buffer. After a false return the contents of "out"
// are incomplete and must not be used.
bool ReadBytesInPieces(quern::io::IStream& in, uint32_t length, std::vector<uint8_t>& out) {
  out.clear();
  while (out.size() < length) {
    const size_t piece = std::min<size_t>(length - out.size(), kReadPiece);
    const size_t done = out.size();
    out.resize(done + piece);
    if (!in.read_bytes(out.data() + done, static_cast<unsigned>(piece))) return false;
  }
  return true;
}

bool Failed(const quern::io::Stream& stream) { return (stream.state() & quern::io::Stream::fail) != 0; }

// "prev_" before the file-name part, so an absolute demo path keeps its earlier recording.
std::string PreviousDemoName(const std::string& path) {
  // Either kind of slash ends the folder part: "demos/run.dmo" becomes "demos/prev_run.dmo".
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return "prev_" + path;
  return path.substr(0, cut + 1) + "prev_" + path.substr(cut + 1);
}

// The number of "<prefix><digits>.dmo", or -1 when the name has another shape.
int NumberOfDemoFile(const std::string& name, const std::string& prefix) {
  // The name must have room for at least one digit besides the four characters of ".dmo". The
  // prefix is compared with case, the extension without.
  if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string rest = name.substr(prefix.size());
  size_t digits = 0;
  while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
  // Nine digits at most keep the value within an int, so std::stoi below cannot throw for range.
  if (digits == 0 || digits > 9) return -1;
  std::string tail = rest.substr(digits);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (tail != ".dmo") return -1;
  return std::stoi(rest.substr(0, digits));
}

}  // namespace

// Reads the fields in exactly the order WriteDemoFile puts them out; a change to one needs the
// same change in the other and a new kDemoVersion. Members are filled as the reading goes on, so
// after a false return they may hold part of the file.
bool LoomAppBase::OpenDemoFile(std::string* error) {
  quern::io::IFStream in;
  in.open(mDemoFileName.c_str(), 0, 0);
  if (!in.is_open() || Failed(in)) {
    *error = "Demo file not found: " + mDemoFileName;
    return false;
  }
  uint32_t magic = 0;
  in.read_int32(&magic);
  if (Failed(in) || magic != kDemoMagic) {
    *error = "Invalid demo file.";
    return false;
  }
  int32_t version = 0;
  in.read_int32(&version);
  if (Failed(in) || version != kDemoVersion) {
    *error = "Invalid demo file version.";
    return false;
  }
  uint32_t seed = 0;
  in.read_int32(&seed);
  // Both random generators start from the recorded seed, so that playback can draw the same
  // numbers as the recording did.
  mRandomSeed = seed;
  SeedRandom(seed);
  platform::crt::srand(seed);
  std::string productVersion;
  in.read_string(productVersion);
  // A failed read is not reported here: the loops below stop on a failed stream, and the check
  // after the stream length turns it into "Invalid demo file."
  if (!Failed(in) && productVersion != mProductVersion) {
    *error = "This demo file appears to be for '" + productVersion + "'";
    return false;
  }

  mDemoMarkers.clear();
  const uint32_t markers = quern::io::detail::read_count(in, true);
  // Testing the stream on each pass keeps a corrupt count from running on after the data has
  // ended.
  for (uint32_t i = 0; i < markers && !Failed(in); ++i) {
    std::string name;
    int32_t update = 0;
    in.read_string(name);
    in.read_int32(&update);
    if (!Failed(in)) mDemoMarkers.emplace_back(name, update);
  }
  mDemoBlocks.clear();
  const uint32_t blocks = quern::io::detail::read_count(in, true);
  for (uint32_t i = 0; i < blocks && !Failed(in); ++i) {
    std::string key;
    uint32_t length = 0;
    in.read_string(key);
    in.read_int32(&length);
    std::vector<uint8_t> bytes;
    // A block is stored only when it was read whole; a repeated key replaces the earlier block.
    if (!Failed(in) && ReadBytesInPieces(in, length, bytes)) mDemoBlocks[key] = std::move(bytes);
  }
  mDemoConfigValues.clear();
  const uint32_t values = quern::io::detail::read_count(in, true);
  for (uint32_t i = 0; i < values && !Failed(in); ++i) {
    std::string key;
    std::string value;
    in.read_string(key);
    in.read_string(value);
    if (!Failed(in)) mDemoConfigValues[key] = value;
  }
  int32_t demoEnd = 0;
  uint32_t streamLength = 0;
  in.read_int32(&demoEnd);
  in.read_int32(&streamLength);
  std::vector<uint8_t> stream;
  // The record bytes go into a local buffer first, so mDemoEnd and mDemoStream keep their old
  // values unless everything was read.
  if (Failed(in) || !ReadBytesInPieces(in, streamLength, stream)) {
    *error = "Invalid demo file.";
    return false;
  }
  mDemoEnd = demoEnd;
  mDemoStream.Clear();
  mDemoStream.AssignBytes(stream.data(), static_cast<int>(stream.size()));
  // Playback has to begin at the first byte with no header or record taken yet, whatever an
  // earlier demo left behind.
  mDemoStream.RewindRead();
  mDemoHeaderRead = false;
  mDemoRecordIndex = -1;
  mLastDemoRecordUpdate = 0;
  return true;
}

void LoomAppBase::WriteDemoFile() {
  if (!mRecording) return;
  if (FileExists(mDemoFileName)) {
    const std::string previous = PreviousDemoName(mDemoFileName);
    // MoveFileA fails when the target exists, so the older copy has to go first. Just one earlier
    // recording is kept.
    DeleteFileA(previous.c_str());
    MoveFileA(mDemoFileName.c_str(), previous.c_str());
  }
  const std::string folder = GetDirectoryPart(mDemoFileName, false);
  if (!folder.empty()) MakeDirectories(folder);
  try {
    quern::io::OFStream out;
    out.open(mDemoFileName.c_str(), kTruncate, 0);
    if (!out.is_open() || Failed(out)) return;
    const uint32_t magic = kDemoMagic;
    const int32_t version = kDemoVersion;
    const uint32_t seed = mRandomSeed;
    out.write_int32(&magic);
    out.write_int32(&version);
    out.write_int32(&seed);
    out.write_string(mProductVersion);
    quern::io::detail::write_count(out, mDemoMarkers.size());
    for (const auto& marker : mDemoMarkers) {
      const int32_t update = marker.second;
      out.write_string(marker.first);
      out.write_int32(&update);
    }
    quern::io::detail::write_count(out, mDemoBlocks.size());
    for (const auto& block : mDemoBlocks) {
      const uint32_t length = static_cast<uint32_t>(block.second.size());
      out.write_string(block.first);
      out.write_int32(&length);
      // An empty block is written as its length alone, and the reader turns that back into an
      // empty block.
      if (length > 0) out.write_bytes(block.second.data(), length);
    }
    quern::io::detail::write_count(out, mDemoConfigValues.size());
    for (const auto& value : mDemoConfigValues) {
      out.write_string(value.first);
      out.write_string(value.second);
    }
    // The present update count becomes the end of the demo, so this belongs after the last
    // recorded update.
    const int32_t demoEnd = mUpdateCount;
    const int32_t streamLength = mDemoStream.ByteLength();
    out.write_int32(&demoEnd);
    out.write_int32(&streamLength);
    if (streamLength > 0) out.write_bytes(mDemoStream.DataPointer(), static_cast<unsigned>(streamLength));
    out.close();
  } catch (...) {
    // A demo that cannot be written is simply not there.
  }
}

// Returns the highest number in use, or 0 when there is none. At most one file is deleted, the
// lowest-numbered, and only if "keep" or more exist: with 3, 4 and 5 present and keep 3, number 3
// goes and 5 is returned.
int LoomAppBase::FindNumberedDemoFiles(const std::string& prefix, int keep, bool deleteOldest) {
  std::vector<int> numbers;
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFileA((prefix + "*.dmo").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // The search yields names without a folder, so only the file part of the prefix is compared.
      // The wildcard also matches names with no number, which give -1 and are passed over.
      const int number = NumberOfDemoFile(found.cFileName, GetFileNamePart(prefix));
      if (number >= 0) numbers.push_back(number);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (numbers.empty()) return 0;
  // The directory may list 10 before 9; the numeric order is what makes front() the oldest number
  // and back() the newest.
  std::sort(numbers.begin(), numbers.end());
  if (deleteOldest && static_cast<int>(numbers.size()) >= keep) {
    DeleteFileA((prefix + std::to_string(numbers.front()) + ".dmo").c_str());
  }
  return numbers.back();
}

}  // namespace Loom
