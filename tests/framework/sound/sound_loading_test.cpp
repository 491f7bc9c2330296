// Loading sounds from files: the order of file kinds, the WAVE reader, the Ogg, Sun audio and
// MP3 decoders, and the decoded-sound cache with its staleness rules. Every test runs in a
// scratch folder of its own, so sound names stay relative (only those are cached).
#include <fcntl.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>

#include "framework/media/fmod_instance.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/sound_lock.h"
#include "platform/audio/sound_fixtures.h"
#include "sound_fixture.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_writer.h"
#include "support/wait.h"

namespace sound_test {
namespace {

using platform::testing::audio::calls;

// Bits above the low 16 are dropped: 0x1234 gives the bytes 34 12. The string is made from a
// character list, so zero bytes are kept.
std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// Sun audio headers store their numbers with the highest byte first, unlike the RIFF helpers
// above.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Writes no pad byte after a body of odd length, which is how the reader under test expects chunks
// to follow each other.
std::string Chunk(const std::string& tag, const std::string& body) {
  return tag + Le32(static_cast<uint32_t>(body.size())) + body;
}
// Takes the length separately, so a case can state one that does not match its chunks.
std::string Riff(uint32_t size, const std::string& chunks) { return "RIFF" + Le32(size) + "WAVE" + chunks; }
// The RIFF length counts the four bytes of "WAVE" and the chunks, but not the eight bytes before
// them.
std::string Riff(const std::string& chunks) { return Riff(static_cast<uint32_t>(4 + chunks.size()), chunks); }
std::string Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  // Bytes in one frame: 2 channels of 16 bits give 4, and at 44100 frames a second the byte rate
  // is 176400.
  const uint32_t align = channels * bits / 8;
  return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits));
}

// XOR undoes itself, so the same call scrambles and restores.
std::string Scrambled(std::string bytes, uint8_t with) {
  for (char& c : bytes) c = static_cast<char>(c ^ with);
  return bytes;
}

// A cache file written out field by field as the layout gives it.
std::string HandMadeCache(uint32_t channels, uint32_t rate, const std::string& source, uint64_t time,
                          const std::string& pcm) {
  const uint32_t n = static_cast<uint32_t>(source.size());
  const uint32_t l = static_cast<uint32_t>(pcm.size());
  // The parts around path and samples take 71 bytes: 12 for RIFF and WAVE, 24 for "fmt ", 18 for
  // "dep " without its path, 9 for "xor " and 8 for the "data" head. The RIFF length leaves out
  // the first 8, hence 63. The "dep " body is a two-byte path length, the path and an eight-byte
  // time, low half first, hence n + 10.
  return "RIFF" + Le32(l + n + 63) + "WAVE" +
         "fmt " + Le32(16) + Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * channels * 2) + Le16(channels * 2) +
         Le16(16) +
         "dep " + Le32(n + 10) + Le16(n) + source + Le32(static_cast<uint32_t>(time)) +
         Le32(static_cast<uint32_t>(time >> 32)) +
         "xor " + Le32(1) + "\xA7" +
         "data" + Le32(l) + Scrambled(pcm, 0xA7);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  // A bare file name has no parent folder to create.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  audio_fixtures::write_file(path, bytes);
}

// 100 ns units since 1601, worked out here from the file's own stat.
uint64_t FileTimeOf(const std::string& path) {
  struct stat st = {};
  // A missing file counts as time 0, the same value that a cache made from a pak source records.
  if (stat(path.c_str(), &st) != 0) return 0;
  // 11644473600 is the number of seconds from 1601 to 1970. The division cuts off what is below
  // 100 ns, so 987654321 ns become 9876543 units.
  return (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + st.st_mtim.tv_nsec / 100;
}

void SetWriteTime(const std::string& path, time_t seconds, long nanoseconds) {
  // The first entry is the access time, the second the write time.
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// libvorbisfile reading the file by itself: little-endian, 16-bit, signed.
std::string DecodeOgg(const std::string& path) {
  OggVorbis_File vf;
  // An empty result means the file could not be opened as Ogg. The read loop ends on zero and on
  // errors alike, so damaged input gives only the samples before the damage.
  if (ov_fopen(path.c_str(), &vf) != 0) return {};
  std::string pcm;
  char block[4096];
  int section = 0;
  long got = 0;
  while ((got = ov_read(&vf, block, sizeof block, 0, 2, 1, &section)) > 0) pcm.append(block, static_cast<size_t>(got));
  // Also closes the file that ov_fopen opened.
  ov_clear(&vf);
  return pcm;
}

// The index counts samples, not frames, and 2 * i + 1 must lie inside the data. The casts to
// uint8_t keep a low byte of 0x80 or more from being sign-extended over the high byte.
int16_t SampleAt(const std::string& pcm, size_t i) {
  return static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) | static_cast<uint8_t>(pcm[2 * i + 1]) << 8);
}

const std::vector<int16_t>& Tone() {
  // 2205 frames of two channels are 4410 samples or 8820 bytes.
  static const std::vector<int16_t> tone = audio_fixtures::sine(2205, 2, 44100, 440, 0.5);  // 50 ms stereo
  return tone;
}

std::string ToneOgg() {
  static const std::string ogg = audio_fixtures::ogg(Tone(), 2, 44100);
  return ogg;
}

class SoundLoading : public SoundTest {
protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
    // Sound names in the tests are relative, so the folder must be current before anything is
    // loaded.
    here_ = std::make_unique<test_support::CurrentFolder>(scratch_.path());
  }
  void TearDown() override {
    // The process leaves the scratch folder before scratch_ itself is destroyed.
    here_.reset();
    SoundTest::TearDown();
  }

  TestManager& Loader(bool fmod = false) {
    // Make replaces the manager held by the fixture, so a reference from an earlier Loader call
    // must not be used after this.
    TestManager& m = Make(Window(), fmod);
    m.SetCacheFolder(scratch_.path() + "/cached");
    return m;
  }
  // The cache name is the sound's name without its source extension, plus ".wav".
  std::string CachePath(const std::string& name) const { return scratch_.path() + "/cached/" + name + ".wav"; }
  int CachedFiles() const {
    int count = 0;
    // With an error code instead of an exception, a cache folder that was never made simply counts
    // as zero files.
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(scratch_.path() + "/cached", ec))
      count += e.is_regular_file() ? 1 : 0;
    return count;
  }

  test_support::ScratchFolder scratch_{"fh-sound"};
  std::unique_ptr<test_support::CurrentFolder> here_;
};

TEST_F(SoundLoading, TheCacheOfADecodedOggIsTheHandWrittenLayoutAndTheBufferStaysPlain) {
  WriteFile("snd/bells.ogg", ToneOgg());  // a source path of 13 bytes: "dep " has an odd length
  SetWriteTime("snd/bells.ogg", 1700000000, 987654321);
  const std::string pcm = DecodeOgg("snd/bells.ogg");
  ASSERT_EQ(pcm.size(), Tone().size() * 2);

  TestManager& m = Loader();
  ASSERT_TRUE(m.LoadSound(3, "snd/bells"));
  EXPECT_EQ(m.GetSoundLengthBytes(3), static_cast<int>(pcm.size()));
  // The cache is scrambled but the sound buffer must not be: its bytes equal the plain decoded
  // ones.
  EXPECT_TRUE(m.Bytes(3) == pcm);
  const WAVEFORMATEX format = m.Format(3);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  EXPECT_EQ(format.wBitsPerSample, 16);
  // DSBUFFERDESC of 20 bytes with 0x80EA, then one whole-buffer lock that fills it.
  EXPECT_EQ(calls("IDirectSound::CreateSoundBuffer"), 2u);  // the primary and this one

  const uint64_t time = FileTimeOf("snd/bells.ogg");
  // Checks the helper against the time set above, so the cache is not compared with a wrong
  // expectation.
  EXPECT_EQ(time, (1700000000ull + 11644473600ull) * 10000000ull + 9876543);
  const std::string expected = HandMadeCache(2, 44100, "snd/bells.ogg", time, pcm);
  const std::string file = test_support::ReadWholeFile(CachePath("snd/bells"));
  ASSERT_EQ(file.size(), pcm.size() + 13 + 71);
  // Everything before the samples is 71 + 13 = 84 bytes. Compared on its own, a wrong header shows
  // up as a short difference; the whole file is then checked without printing it.
  EXPECT_EQ(file.substr(0, 84), expected.substr(0, 84));
  EXPECT_TRUE(file == expected);
  // The path is 13 bytes, so the body length is 13 + 10 = 23, or 0x17. The explicit count keeps
  // the zero bytes, which would otherwise end the literal.
  EXPECT_EQ(file.substr(36, 8), std::string("dep \x17\0\0\0", 8));
  // "xor " starts at 46 + 13 + 8 = 67, directly after the odd "dep " body. The literal is split
  // before the "d" because a hex escape would take it in as another digit.
  EXPECT_EQ(file.substr(67, 10), std::string("xor \x01\0\0\0\xA7" "d", 10));
  EXPECT_EQ(Loom::DSoundManager::kCacheScramble, 0xA7);
}

TEST_F(SoundLoading, TheNextStartReadsTheCacheUntilTheOggIsTouched) {
  WriteFile("snd/gong.ogg", ToneOgg());
  SetWriteTime("snd/gong.ogg", 1700000000, 500);
  const std::string pcm = DecodeOgg("snd/gong.ogg");
  ASSERT_TRUE(Loader().LoadSound(5, "snd/gong"));
  const std::string cached = test_support::ReadWholeFile(CachePath("snd/gong"));
  ASSERT_FALSE(cached.empty());

  // The source no longer decodes but keeps its time: only the cache can give the sound.
  WriteFile("snd/gong.ogg", "this is not a sound");
  // Writing the file changed its time; without putting back the old one the cache would count as
  // stale.
  SetWriteTime("snd/gong.ogg", 1700000000, 500);
  Restart();
  // A new manager holds no sounds from before, so the samples can come only from disk.
  TestManager& m = Loader();
  ASSERT_TRUE(m.LoadSound(5, "snd/gong"));
  EXPECT_TRUE(m.Bytes(5) == pcm);

  // Touched: the cache is stale, ignored and kept as it was; nothing else gives the sound.
  SetWriteTime("snd/gong.ogg", 1700000100, 0);
  EXPECT_FALSE(m.LoadSound(5, "snd/gong"));
  // The failed load has also dropped the sound that id 5 held until then.
  EXPECT_EQ(m.CountLoadedSounds(), 0);
  EXPECT_TRUE(test_support::ReadWholeFile(CachePath("snd/gong")) == cached);

  // A new source decodes again and the cache now names its time.
  WriteFile("snd/gong.ogg", ToneOgg());
  SetWriteTime("snd/gong.ogg", 1700000200, 0);
  ASSERT_TRUE(m.LoadSound(5, "snd/gong"));
  EXPECT_TRUE(m.Bytes(5) == pcm);
  const uint64_t time = (1700000200ull + 11644473600ull) * 10000000ull;
  // The path "snd/gong.ogg" starts at byte 46 and has 12 characters; the eight bytes after it are
  // the source time.
  EXPECT_EQ(test_support::ReadWholeFile(CachePath("snd/gong")).substr(46 + 12, 8),
            Le32(static_cast<uint32_t>(time)) + Le32(time >> 32));
}

TEST_F(SoundLoading, APakSourceRecordsTimeZeroAndItsCacheStaysValid) {
  PakStore* store = GetPakStore();
  ASSERT_NE(store, nullptr);
  // The entry is stored with a backslash but asked for with a slash, and must still be found.
  const std::vector<uint8_t> image = BuildPakImage({{"sndpak\\chime.ogg", {0x1234, 0x5678}, ToneOgg()}});
  WriteFile("sounds.pak", std::string(image.begin(), image.end()));
  ASSERT_TRUE(store->RegisterPakFile(scratch_ / "sounds.pak"));
  WriteFile("reference.ogg", ToneOgg());
  // libvorbisfile reads from disk and not from the pak, so a loose copy of the same stream gives
  // the expected samples.
  const std::string pcm = DecodeOgg("reference.ogg");

  TestManager& m = Loader();
  ASSERT_TRUE(m.LoadSound(2, "sndpak/chime"));
  EXPECT_TRUE(m.Bytes(2) == pcm);
  const std::string name = "sndpak/chime.ogg";
  std::string cache = test_support::ReadWholeFile(CachePath("sndpak/chime"));
  ASSERT_EQ(cache.size(), 71 + name.size() + pcm.size());
  EXPECT_EQ(cache.substr(46, name.size()), name);
  // Eight zero bytes: the source is not a file on disk, so no write time is recorded.
  EXPECT_EQ(cache.substr(46 + name.size(), 8), std::string(8, '\0'));

  // The next load takes whatever the cache holds.
  const std::string pattern(pcm.size(), '\x11');
  // The samples start at 71 + 16 = 87. They are replaced by others of the same length, so the
  // lengths in the header still hold, and hearing the pattern proves that the cache was read
  // instead of the Ogg.
  cache.replace(71 + name.size(), pcm.size(), Scrambled(pattern, 0xA7));
  WriteFile(CachePath("sndpak/chime"), cache);
  ASSERT_TRUE(m.LoadSound(2, "sndpak/chime"));
  EXPECT_TRUE(m.Bytes(2) == pattern);
}

TEST_F(SoundLoading, ACachedSourcePathOver255BytesIsStale) {
  const std::string pcm = "\x01\x02\x03\x04\x05\x06";
  for (size_t n : {255u, 256u}) {
    // No file has that path, so its time is 0 as recorded.
    const std::string name = "dep" + std::to_string(n);
    // No source exists under this name either, so a refused cache leaves nothing else to load.
    WriteFile(CachePath(name), HandMadeCache(1, 22050, std::string(n, 'q'), 0, pcm));
    TestManager& m = Loader();
    EXPECT_EQ(m.LoadSound(1, name), n == 255) << n;
    // A path of 255 bytes is the longest accepted; with 256 the id stays empty.
    EXPECT_EQ(m.Bytes(1), n == 255 ? pcm : "") << n;
  }
}

TEST_F(SoundLoading, TheWaveReaderFollowsItsRules) {
  struct Case {
    const char* what;
    std::string bytes;
    // When this is false the load must fail, and the fields after it are not looked at.
    bool loads;
    WORD channels;
    DWORD rate;
    WORD bits;
    std::string data;
  };
  // The explicit count is needed because the bytes contain zeros.
  const std::string four("\x10\x00\x20\x00", 4);
  const std::string hundred(100, '\x42');
  // The length of 50 is far below the real 4 + 24 + 108 = 136, yet all 100 data bytes load, so the
  // reader does not stop at the RIFF length. A data chunk that claims 1000 bytes with 100 present
  // is refused, not shortened.
  const Case cases[] = {
      {"no fmt: 16-bit mono 22050", Riff(Chunk("data", four)), true, 1, 22050, 16, four},
      {"format tag 3", Riff(Fmt(3, 1, 22050, 32) + Chunk("data", four)), false, 0, 0, 0, ""},
      {"RIFF length 50", Riff(50, Fmt(1, 1, 8000, 8) + Chunk("data", hundred)), true, 1, 8000, 8, hundred},
      {"odd chunks have no pad byte", Riff(Fmt(1, 2, 11025, 16) + Chunk("LIST", "abc") + Chunk("data", four)), true, 2,
       11025, 16, four},
      {"data past the end", Riff(Fmt(1, 1, 8000, 8)) + "data" + Le32(1000) + hundred, false, 0, 0, 0, ""},
      {"no data", Riff(Fmt(1, 1, 8000, 8)), false, 0, 0, 0, ""},
      {"not WAVE", "RIFF" + Le32(12) + "AVI " + Chunk("data", four), false, 0, 0, 0, ""},
      {"not RIFF", "RIFX" + Le32(12) + "WAVE" + Chunk("data", four), false, 0, 0, 0, ""},
  };
  TestManager& m = Loader();
  for (const Case& c : cases) {
    WriteFile("case.wav", c.bytes);
    // Empties the id, so a case cannot pass on what the one before it loaded.
    m.ReleaseSound(0);
    EXPECT_EQ(m.LoadWavSound(0, "case.wav"), c.loads) << c.what;
    if (!c.loads) continue;
    const WAVEFORMATEX format = m.Format(0);
    EXPECT_EQ(format.nChannels, c.channels) << c.what;
    EXPECT_EQ(format.nSamplesPerSec, c.rate) << c.what;
    EXPECT_EQ(format.wBitsPerSample, c.bits) << c.what;
    EXPECT_EQ(m.Bytes(0), c.data) << c.what;
  }

  // A plain WAVE sound loads as it is and is never cached.
  WriteFile("snd/plain.wav", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", hundred)));
  EXPECT_TRUE(m.LoadSound(4, "snd/plain"));
  EXPECT_EQ(m.Bytes(4), hundred);
  EXPECT_EQ(CachedFiles(), 0);
}

TEST_F(SoundLoading, ShortAbsoluteAndDriveNamesAreNeverCached) {
  WriteFile("zap.ogg", ToneOgg());
  WriteFile("ab.ogg", ToneOgg());
  std::string backslashed = scratch_.path();
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  struct Case {
    std::string name;
    bool loads;
  };
  // The first three load from the Ogg but leave no copy: "ab" is too short and the next two are
  // absolute. "Z:zap" matches no file here and fails.
  const Case cases[] = {{"ab", true}, {scratch_ / "zap", true}, {backslashed + "\\zap", true}, {"Z:zap", false}};
  for (const Case& c : cases) {
    TestManager& m = Loader();
    EXPECT_EQ(m.LoadSound(0, c.name), c.loads) << c.name;
    EXPECT_EQ(CachedFiles(), 0) << c.name;
  }
  // Nor one that climbs with "..": its copy would land outside the cache folder.
  const std::string base = std::filesystem::path(scratch_.path()).filename().string();
  // The name climbs out of the scratch folder and back in, so the sound itself is found. Joined to
  // the cache folder, it would give a path in a new folder beside "cached", which the check below
  // shows was not made.
  ASSERT_TRUE(Loader().LoadSound(0, "../" + base + "/zap"));
  EXPECT_EQ(CachedFiles(), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch_ / base));
  // A name of three characters is.
  ASSERT_TRUE(Loader().LoadSound(0, "zap"));
  EXPECT_EQ(CachedFiles(), 1);
  EXPECT_FALSE(test_support::ReadWholeFile(CachePath("zap")).empty());
}

TEST_F(SoundLoading, ACacheThatCannotBeWrittenIsSkipped) {
  WriteFile("snd/hum.ogg", ToneOgg());
  WriteFile("blocked", "a file where the cache folder should be");
  TestManager& m = Make(Window(), false);
  // A regular file stands at this path, so no folder can be made there. The load must succeed all
  // the same and leave the file's contents alone.
  m.SetCacheFolder(scratch_ / "blocked");
  ASSERT_TRUE(m.LoadSound(0, "snd/hum"));
  EXPECT_TRUE(m.Bytes(0) == DecodeOgg("snd/hum.ogg"));
  EXPECT_EQ(test_support::ReadWholeFile("blocked"), "a file where the cache folder should be");
}

// The G.711 decoder outputs of each mu-law segment, on the 13-bit scale: the first value and
// the step between codes.
struct MuLawSegment {
  int first;
  int step;
};
// Indexed by the upper three bits of the inverted code; the lower four bits count the steps within
// the segment.
constexpr MuLawSegment kG711Segments[8] = {{0, 2},    {33, 4},    {99, 8},     {231, 16},
                                           {495, 32}, {1023, 64}, {2079, 128}, {4191, 256}};

std::string Au(uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels,
               const std::string& data) {
  std::string head = ".snd" + Be32(offset) + Be32(size) + Be32(encoding) + Be32(rate) + Be32(channels);
  // Six fields make a head of 24 bytes. A larger offset is filled up with zeros; a smaller one
  // leaves the head whole.
  head.resize(offset < head.size() ? head.size() : offset, '\0');
  return head + data;
}

TEST_F(SoundLoading, MuLawBytesDecodeInsideTheirStandardIntervals) {
  std::string codes;
  // Each byte value occurs once and in order, so the sample index below is also the code.
  for (int b = 0; b < 256; ++b) codes.push_back(static_cast<char>(b));
  WriteFile("all.au", Au(32, 256, 1, 8000, 1, codes));
  TestManager& m = Loader();
  ASSERT_TRUE(m.LoadAuSound(0, "all.au"));
  const std::string pcm = m.Bytes(0);
  ASSERT_EQ(pcm.size(), 512u);  // twice the data
  EXPECT_EQ(m.Format(0).wBitsPerSample, 16);
  for (int b = 0; b < 256; ++b) {
    const int sample = SampleAt(pcm, static_cast<size_t>(b));
    // Mu-law bytes are stored inverted and the top bit is the sign. For 0xF0 the code is 0x0F:
    // segment 0, step 15, so 0 + 2 * 15 = 30, and times 4 this is the 120 expected below.
    const int code = ~b & 0x7F;
    const MuLawSegment& segment = kG711Segments[code >> 4];
    const int standard = (segment.first + segment.step * (code & 0x0F)) * 4;  // on the 16-bit scale
    // Bytes under 128 are negative, except 0x7F, whose value is zero.
    EXPECT_EQ(sample < 0, b < 128 && standard != 0) << b;
    // A step is four times as large on the 16-bit scale, so half of one is step * 2. For 0x81 the
    // table gives 31100 and the decoder 30592: 508 apart, under the limit of 512.
    EXPECT_LT(std::abs(std::abs(sample) - standard), segment.step * 2) << b;  // within half a step
  }
  EXPECT_EQ(SampleAt(pcm, 0xFF), 0);
  EXPECT_EQ(SampleAt(pcm, 0xF0), 120);
  EXPECT_EQ(SampleAt(pcm, 0x70), -120);
  EXPECT_EQ(SampleAt(pcm, 0x81), 30592);
  // The loudest codes are the loudest samples.
  EXPECT_EQ(SampleAt(pcm, 0x80), 31616);
  EXPECT_EQ(SampleAt(pcm, 0x00), -31616);
}

TEST_F(SoundLoading, SunAudioHeadersAndSizes) {
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    WORD bits;
    std::string data;
  };
  const std::string mu = "\xFF\xF0\x70";  // 0, 120, -120
  const std::string muPcm = Le16(0) + Le16(120) + Le16(static_cast<uint16_t>(-120));
  // Signed 8-bit input becomes the unsigned form of WAVE by flipping the top bit: 00 7F 80 FF turn
  // into 80 FF 00 7F. In the offset row the size of 3 also keeps the extra last byte out.
  const Case cases[] = {
      {"8-bit linear is signed", Au(24, 4, 2, 8000, 1, std::string("\x00\x7F\x80\xFF", 4)), true, 8,
       std::string("\x80\xFF\x00\x7F", 4)},
      {"unknown size reads to the end", Au(24, 0xFFFFFFFF, 1, 8000, 1, mu), true, 16, muPcm},
      {"a size past the end is cut", Au(28, 1000, 1, 8000, 1, mu), true, 16, muPcm},
      {"the offset is honoured", Au(40, 3, 1, 8000, 1, mu + "\x01"), true, 16, muPcm},
      {"other encodings are refused", Au(24, 4, 3, 8000, 1, "abcd"), false, 0, ""},
      {"an offset past the end", Au(24, 4, 1, 8000, 1, ""), false, 0, ""},
      {"wrong magic", ".SND" + Au(24, 4, 2, 8000, 1, "abcd").substr(4), false, 0, ""},
      {"short header", Au(24, 4, 2, 8000, 1, "").substr(0, 18), false, 0, ""},
  };
  TestManager& m = Loader();
  for (const Case& c : cases) {
    WriteFile("case.au", c.bytes);
    m.ReleaseSound(0);
    EXPECT_EQ(m.LoadAuSound(0, "case.au"), c.loads) << c.what;
    if (!c.loads) continue;
    EXPECT_EQ(m.Format(0).wBitsPerSample, c.bits) << c.what;
    EXPECT_EQ(m.Bytes(0), c.data) << c.what;
  }

  // Through the load order, Sun audio is decoded and cached; channels and rate come from its
  // header.
  WriteFile("snd/blip.au", Au(24, 4, 1, 11025, 2, "\xFF\xF0\x70\xFF"));
  ASSERT_TRUE(m.LoadSound(6, "snd/blip"));
  EXPECT_EQ(m.Format(6).nChannels, 2);
  EXPECT_EQ(m.Format(6).nSamplesPerSec, 11025u);
  // Four mu-law bytes become four 16-bit samples, which are two stereo frames of 4 bytes.
  EXPECT_EQ(m.GetSoundLengthBytes(6), 8);
  EXPECT_EQ(test_support::ReadWholeFile(CachePath("snd/blip")),
            HandMadeCache(2, 11025, "snd/blip.au", FileTimeOf("snd/blip.au"), muPcm + Le16(0)));
}

TEST_F(SoundLoading, Mp3DecodesThroughFModOnlyWithItsFlag) {
  const std::vector<int16_t> tone = audio_fixtures::sine(4410, 1, 44100, 330, 0.5);
  WriteFile("snd/horn.mp3", audio_fixtures::mp3(tone, 1, 44100));
  // Without the flag the file is not even handed to FMOD, as the call count shows.
  EXPECT_FALSE(Loader(false).LoadSound(0, "snd/horn"));
  EXPECT_EQ(calls("_FSOUND_Sample_Load@16"), 0u);

  Restart();
  TestManager& m = Loader(true);
  ASSERT_TRUE(m.LoadSound(0, "snd/horn"));
  EXPECT_EQ(calls("_FSOUND_Sample_Load@16"), 1u);
  // The sample is released again after its data has been copied into the sound buffer.
  EXPECT_EQ(calls("_FSOUND_Sample_Free@4"), 1u);
  // What FMOD decoded, as FMOD itself hands it out.
  Loom::FMOD_INSTANCE* fmod = Loom::gFModInstance;
  FSOUND_SAMPLE* sample = fmod->FSOUND_Sample_Load(-1, "snd/horn.mp3", 0, 0);
  ASSERT_NE(sample, nullptr);
  // FMOD gives the length in samples, and this sound is mono with 16 bits, so each takes two
  // bytes.
  const int bytes = static_cast<int>(fmod->FSOUND_Sample_GetLength(sample)) * 2;
  void* data = nullptr;
  void* second = nullptr;
  unsigned int length = 0, secondLength = 0;
  ASSERT_TRUE(fmod->FSOUND_Sample_Lock(sample, 0, bytes, &data, &second, &length, &secondLength));
  // Copied before the unlock, after which the pointer is no longer valid.
  const std::string decoded(static_cast<const char*>(data), length);
  fmod->FSOUND_Sample_Unlock(sample, data, second, length, secondLength);
  fmod->FSOUND_Sample_Free(sample);
  EXPECT_EQ(m.Format(0).nChannels, 1);
  EXPECT_EQ(m.Format(0).wBitsPerSample, 16);
  EXPECT_TRUE(m.Bytes(0) == decoded);
  // Byte 44 holds the two-byte path length, followed by the source path with its extension.
  EXPECT_EQ(test_support::ReadWholeFile(CachePath("snd/horn")).substr(44, 14), Le16(12) + "snd/horn.mp3");

  // The next start finds it in the cache.
  Restart();
  TestManager& next = Loader(true);
  ASSERT_TRUE(next.LoadSound(0, "snd/horn"));
  // Restart also set the call counts back, so zero means that this load did without the decoder.
  EXPECT_EQ(calls("_FSOUND_Sample_Load@16"), 0u);
  EXPECT_TRUE(next.Bytes(0) == decoded);
}

TEST_F(SoundLoading, NamesShareIdsAndNewOnesCountDownFrom511) {
  WriteFile("snd/one.wav", audio_fixtures::wav16(Tone(), 2, 44100));
  WriteFile("snd/two.wav", audio_fixtures::wav16(Tone(), 2, 44100));
  TestManager& m = Loader();
  EXPECT_EQ(m.LoadSoundByName("snd/one"), 511);
  EXPECT_EQ(m.LoadSoundByName("snd/one"), 511);
  EXPECT_EQ(m.LoadSoundByName("snd/two"), 510);
  // A missing sound gets no id; once its file exists, the same name loads for real.
  EXPECT_EQ(m.LoadSoundByName("snd/three"), -1);
  // The name stays with the id after the failure, which is why the later load gets 509 again and
  // not 508.
  EXPECT_EQ(m.GetSoundName(509), "snd/three");
  WriteFile("snd/three.wav", audio_fixtures::wav16(Tone(), 2, 44100));
  EXPECT_EQ(m.LoadSoundByName("snd/three"), 509);
  EXPECT_EQ(m.CountLoadedSounds(), 3);

  // Loading by name re-enters the sound lock twice over (the load's release) while the caller
  // already holds it; a watchdog ends the run instead of hanging on a deadlock.
  WriteFile("snd/four.wav", audio_fixtures::wav16(Tone(), 2, 44100));
  // Runs on a thread of its own, so this one can time the wait. The lock is taken there too, since
  // only its owner can enter it again.
  auto nested = std::async(std::launch::async, [&m] {
    quern::ScopedLock held(Loom::gSoundLock);
    return m.LoadSoundByName("snd/four");
  });
  if (nested.wait_for(test_support::kWaitGuard) != std::future_status::ready) {
    ADD_FAILURE() << "LoadSoundByName deadlocked on the sound lock";
    // The future of std::async waits for its thread when destroyed, so returning from a deadlock
    // would hang as well. _Exit leaves without running destructors.
    std::_Exit(1);
  }
  EXPECT_EQ(nested.get(), 508);
}

// An Ogg stream with one page of sound taken out of its middle: it opens and tells its full
// length, but decoding stops at the hole.
std::string WithAHole(const std::string& ogg) {
  std::vector<size_t> pages;
  // An Ogg page has a head of 27 bytes whose last byte counts the segments. That many size bytes
  // follow, and their sum is the length of the body, so the next page starts 27 + segments + body
  // further on.
  for (size_t at = 0; at + 27 <= ogg.size();) {
    pages.push_back(at);
    const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(ogg[at + 27 + i]);
    at += 27 + segments + body;
  }
  // With too few pages the stream is returned unchanged, and the size check in the test then fails
  // instead of testing an undamaged file.
  if (pages.size() < 5) return ogg;
  // Drops the third page from the end: of ten pages, the eighth. The last page stays, and its
  // position is what tells the full length.
  const size_t cut = pages[pages.size() - 3];
  return ogg.substr(0, cut) + ogg.substr(pages[pages.size() - 2]);
}

TEST_F(SoundLoading, AReaderThatFailsHalfWayLeavesNoSound) {
  const std::string whole = audio_fixtures::ogg(audio_fixtures::sine(176400, 2, 44100, 440, 0.5), 2, 44100);
  const std::string holed = WithAHole(whole);
  ASSERT_LT(holed.size(), whole.size());
  WriteFile("snd/short.ogg", holed);
  {
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen("snd/short.ogg", &vf), 0);
    // Confirms that the hole is not visible on opening: all 176400 frames, four seconds, are still
    // announced, so the loader can notice it only while decoding.
    EXPECT_EQ(ov_pcm_total(&vf, -1), 176400);
    ov_clear(&vf);
  }
  TestManager& m = Loader();
  EXPECT_FALSE(m.LoadOggSound(1, "snd/short.ogg"));
  EXPECT_FALSE(m.LoadSound(1, "snd/short"));
  EXPECT_EQ(m.CountLoadedSounds(), 0);
  EXPECT_EQ(m.GetSoundName(1), "snd/short");
  EXPECT_EQ(m.LoadSoundByName("snd/short"), -1);
  // The part decoded before the hole must not be written to the cache, or the next load would
  // accept it as the whole sound.
  EXPECT_EQ(CachedFiles(), 0);
}

TEST_F(SoundLoading, ALoadedOggPlaysItsDecodedSamplesThroughTheNullSink) {
  WriteFile("snd/tune.ogg", ToneOgg());
  const std::string pcm = DecodeOgg("snd/tune.ogg");
  TestManager& m = Loader();
  const int id = m.LoadSoundByName("snd/tune");
  ASSERT_EQ(id, 511);
  // 8820 bytes at 176400 bytes a second are 0.05 s.
  EXPECT_NEAR(m.GetSoundLength(id), 0.05f, 1e-6);
  Loom::SoundInstance* instance = m.CreateInstance(static_cast<unsigned>(id));
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(instance->Play(false, true));
  // The count is in frames and the result holds both channels, so half of the 4410 samples are
  // asked for and all of them come back.
  const std::vector<int16_t> mixed = platform::testing::audio::render(Tone().size() / 2);
  ASSERT_EQ(mixed.size(), pcm.size() / 2);
  for (size_t i = 0; i < mixed.size(); ++i) ASSERT_NEAR(mixed[i], SampleAt(pcm, i), 1) << i;
  // The first render used up the whole sound and it was not started as a loop, so silence must
  // follow.
  const std::vector<int16_t> after = platform::testing::audio::render(64);
  for (int16_t sample : after) EXPECT_EQ(sample, 0);
}

}  // namespace
}  // namespace sound_test
