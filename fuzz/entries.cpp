#include "fuzz/entries.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <webp/decode.h>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/font_data.h"
#include "framework/media/image.h"
#include "framework/media/resource_manager.h"
#include "framework/media/vp8_video_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_format.h"
#include "framework/shell/pak_store.h"
#include "tools/pak/pak_writer.h"
#include "framework/shell/xml_parser.h"
#include "fuzz/anim_savable.h"
#include "fuzz/farm_entries.h"
#include "fuzz/game_entries.h"
#include "fuzz/new_game_entries.h"
#include "fuzz/progress_entries.h"
#include "fuzz/savable.h"
#include "fuzz/seeds.h"
#include "platform/fs.h"
#include "q/io/failure.h"
#include "q/io/io_block.h"
#include "q/resources/group_resource_manager.h"
#include "q/io/istream.h"
#include "q/io/ptr_io.h"
#include "q/io/stream_magic.h"
#include "q/log_ini.h"
#include "core/registry_hive.h"
#include "src/quern/loom/animation_data.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/config_value.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/particle_settings.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/music_player.h"
#include "src/quern/loom/positions_path.h"
#include "src/quern/loom/pugi_xml_node_reader.h"
#include "src/quern/loom/xml_node_reader.h"
#include "win32/drop.h"

namespace fuzz {

namespace {

// A folder made on first use and removed with everything in it when the process ends.
struct Scratch {
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-XXXXXX";
    if (!::mkdtemp(&path[0])) std::abort();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& scratch_folder() {
  static const Scratch scratch;
  return scratch.path;
}

Loom::DSoundManager& sound_manager() {
  // The manager finds DirectSound through the application object: another entry's, or one of
  // its own. Neither is ever deleted.
  static Loom::DSoundManager* const manager = [] {
    if (!Loom::CurrentApp) new Loom::LoomAppBase;
    auto* m = new Loom::DSoundManager(reinterpret_cast<HWND>(0x100), false);
    m->SetCacheFolder(scratch_folder() + "/cached");
    return m;
  }();
  return *manager;
}

namespace {

std::string put_file(const char* name, const uint8_t* data, size_t size) {
  const std::string path = scratch_folder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  return path;
}

// The game's own way: an object stream read under its exception mask; then once more without
// a mask, where failures only mark the stream. `Root` is read after the header and `after`
// runs on it whatever happened; true when both readings were clean.
template <class Root, class After>
bool read_both_ways(const uint8_t* data, size_t size, After after) {
  using quern::io::Stream;
  bool clean = true;
  for (int mask : {Stream::bad | Stream::fail | Stream::skipped, 0}) {
    std::stringbuf source(std::string(reinterpret_cast<const char*>(data), size), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    Root root;
    bool root_read = false;
    try {
      in.set_exceptions(mask);
      in.read_header();
      root.read(in);
      root_read = in.good();
      // Whatever follows, as one more record (past the end, a failure).
      std::unique_ptr<quern::io::Object> extra(quern::io::read_owned_object_as<quern::io::Object>(in));
    } catch (const quern::Exception&) {
      // Failures, newer io-blocks and missing factories all end here.
    }
    after(root);
    clean = clean && root_read;
  }
  return clean;
}

bool read_farm(const uint8_t* data, size_t size) {
  return read_both_ways<fuzz_savable::Farm>(data, size, [](fuzz_savable::Farm&) {});
}

bool object_stream(const uint8_t* data, size_t size) { return read_farm(data, size); }

// Streams without the header only.
bool legacy_object_stream(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, quern::io::kStreamMagic, 4) == 0) return false;
  return read_farm(data, size);
}

// A scene node's controllers and key tracks, then played at a few times.
bool animation_records(const uint8_t* data, size_t size) {
  return read_both_ways<fuzz_anim::Node>(data, size, [](fuzz_anim::Node& node) { node.exercise(); });
}

// Scene object records of an animation file, then played and posed.
bool a3d_objects(const uint8_t* data, size_t size) {
  return read_both_ways<fuzz_anim::Scene>(data, size, [](fuzz_anim::Scene& scene) { scene.exercise(); });
}

// Whole animation files, then the same bytes as a sound list.
bool a3d_files(const uint8_t* data, size_t size) {
  const bool animation = read_both_ways<fuzz_anim::AnimationFile>(
      data, size, [](fuzz_anim::AnimationFile& file) { file.exercise(); });
  const bool sounds = read_both_ways<fuzz_anim::SoundListFile>(data, size, [](fuzz_anim::SoundListFile&) {});
  return animation || sounds;
}

void read_whole(PakStore& store, const std::string& name, const char* mode) {
  PFILE* f = store.FOpen(name.c_str(), mode);
  if (!f) return;
  char buffer[512];
  while (store.FRead(buffer, 1, sizeof buffer, f) > 0) {
  }
  store.FSeek(f, 0, SEEK_SET);
  store.FGetC(f);
  store.FGetWC(f);
  store.FSeek(f, -3, SEEK_END);
  store.FTell(f);
  store.FRead(buffer, 2, 4, f);
  store.FEof(f);
  store.FClose(f);
}

bool pak_archive(const uint8_t* data, size_t size) {
  const std::string path = put_file("fuzz.pak", data, size);
  const PakTable table = ParsePakTable(data, size);
  PakStore store;
  if (!store.RegisterPakFile(path)) return false;
  size_t opened = 0;
  for (const PakTableEntry& entry : table.entries) {
    if (++opened > 64) break;
    read_whole(store, entry.name, "rb");
    read_whole(store, entry.name, "r");
  }
  WIN32_FIND_DATAA found;
  HANDLE search = store.FindFirstFile("*", &found);
  if (search != INVALID_HANDLE_VALUE) {
    for (int i = 0; i < 64 && store.FindNextFile(search, &found); ++i) {
    }
    store.FindClose(search);
  }
  return true;
}

bool xml_parser(const uint8_t* data, size_t size) {
  const std::string path = put_file("fuzz.xml", data, size);
  Loom::XMLParser parser;
  if (!parser.Open(path)) return false;
  Loom::XMLElement element;
  for (int i = 0; i < 100000 && parser.ReadElement(element); ++i) Loom::DecodeXmlEntities(element.value);
  parser.ErrorText();
  return !parser.Failed();
}

// The application layer's two document readers over one file: the framework parser's node
// trees and the pugixml document.
bool node_document(const uint8_t* data, size_t size) {
  namespace xml = quern::loom::xml;
  const std::string path = put_file("fuzz_nodes.xml", data, size);
  xml::XmlNodeReader nodes;
  bool clean = nodes.load(path);
  std::wstring value;
  xml::read_attribute(nodes, "crops/crop", "name", value);
  try {
    xml::PugiXmlNodeReader document(path);
    xml::read_attribute(document, "crops/crop", "name", value);
  } catch (const std::exception&) {
    // A file pugixml cannot parse is refused with its offset.
    clean = false;
  }
  return clean;
}

bool flat_xml(const uint8_t* data, size_t size) {
  const std::string path = put_file("fuzz_flat.xml", data, size);
  quern::loom::xml::FlatXml flat;
  const bool loaded = flat.load(path);
  flat.get("crop/@name");
  return loaded;
}

// The same bytes as a skin file and as its language file, then read by every kind and written.
bool skin_files(const uint8_t* data, size_t size) {
  const std::string path = put_file("fuzz_skin.xml", data, size);
  try {
    quern::loom::Skin skin(nullptr, path, "ru", path);
    skin.position("root/menu/play");
    skin.color("root/menu/play");
    skin.bool_value("root/menu/play", "visible", false);
    skin.float_value("root/menu/play", "speed", 1.0f);
    skin.value_exist("root/menu/play/@path");
    skin.text("root/menu/play");
    skin.text("root/app/@title");
    skin.set_value("root/app/@title", L"x");
    skin.set_value("root/menu/quit", L"y");
    skin.remove_value("root/menu/play");
  } catch (const std::exception&) {
    // A language file pugixml cannot parse is refused with its offset.
    return false;
  }
  return true;
}

// A configuration file: loaded, its values applied and read by every kind, and saved again.
bool config_file(const uint8_t* data, size_t size) {
  using namespace quern::loom;
  const std::string path = put_file("fuzz.cfg.xml", data, size);
  ConfigRegistry registry;
  ConfigValueReadOnly<bool> flag("debug/@cheats_enabled", false, registry);
  DemoConfigValueReadOnly<float> dt("app/@dt", 0.032f, registry);
  UserConfigValue<int> volume("options/@music_volume", 50, registry);
  if (!registry.load(path)) return false;
  bool clean = true;
  try {
    registry.apply_defaults();
    dt.value();
  } catch (const quern::Exception&) {
    // A registered value whose text does not convert is refused by name.
    clean = false;
  }
  // Every entry read by every kind; most texts fit only one of them.
  for (const auto& [section, entries] : registry.sections()) {
    for (const auto& entry : entries) {
      const std::string key = section + "/@" + entry.first;
      registry.get_bool(key);
      try {
        registry.get_int(key);
      } catch (const quern::Exception&) {
      }
      try {
        registry.get_float(key);
      } catch (const quern::Exception&) {
      }
      try {
        (void)static_cast<unsigned>(entry.second);
      } catch (const quern::Exception&) {
      }
    }
  }
  registry.save(scratch_folder() + "/fuzz_saved.cfg.xml");
  return clean;
}

bool log_rules(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    quern::apply_log_rules(in);
  } catch (const quern::Exception&) {
    // A sign followed by "=" is reserved and refused.
    return false;
  }
  return true;
}

bool registry_store(const uint8_t* data, size_t size) {
  int bad = 0;
  const platform::registry::Hive hive =
      platform::registry::Hive::from_text(std::string(reinterpret_cast<const char*>(data), size), &bad);
  const std::string text = hive.to_text();
  const bool clean = bad == 0;
  platform::registry::Hive::from_text(text, &bad);
  hive.find(platform::registry::fold_path({u"Software"}));
  return clean;
}

// A dragged file list (CF_HDROP) as another program hands it over: every name in both
// character sets, and the drop point.
bool drop_file_list(const uint8_t* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return false;
  if (size) std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  auto drop = reinterpret_cast<HDROP>(block);
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::string narrow(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
    DragQueryFileA(drop, i, narrow.data(), static_cast<UINT>(narrow.size()));
    std::u16string wide(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
    DragQueryFileW(drop, i, wide.data(), static_cast<UINT>(wide.size()));
  }
  POINT at;
  DragQueryPoint(drop, &at);
  DragFinish(drop);
  return count > 0;
}

// The grouped resource manager's state file: read, written back and read again.
bool group_resource_state(const uint8_t* data, size_t size) {
  const std::string path = put_file("grm.dat", data, size);
  quern::resources::GroupResourceManager manager;
  try {
    manager.load_state(path);
  } catch (const quern::io::IOVersionException&) {
    return false;
  }
  manager.state_path = fuzz::scratch_folder() + "/grm_saved.dat";
  manager.save_state();
  quern::resources::GroupResourceManager again;
  again.load_state(manager.state_path);
  return again.groups.size() == manager.groups.size();
}

bool text_file(const uint8_t* data, size_t size) {
  const std::string path = put_file("fuzz.txt", data, size);
  for (const char* mode : {"r", "rt"}) {
    FILE* f = platform::fs::fopen(path.c_str(), mode);
    if (!f) return false;
    char line[64];
    while (std::fgets(line, sizeof line, f)) {
    }
    std::fseek(f, 3, SEEK_SET);
    std::ftell(f);
    std::fgetc(f);
    char block[100];
    std::fread(block, 1, sizeof block, f);
    std::fseek(f, 0, SEEK_END);
    std::ftell(f);
    std::fclose(f);
  }
  return true;
}

// A play list read from disk in text mode, then as an archive entry through the pak reader.
bool play_list(const uint8_t* data, size_t size) {
  quern::loom::MusicPlayer player;
  if (!player.load_play_list(put_file("fuzz_list.txt", data, size))) return false;
  const std::vector<uint8_t> image =
      BuildPakImage({{"fuzz_list_packed.txt", {0, 0}, std::string(reinterpret_cast<const char*>(data), size)}});
  // The player reads through the published store: ours, unless another entry's is still out.
  PakStore own;
  if (!GetPakStore()->RegisterPakFile(put_file("fuzz_list.pak", image.data(), image.size()))) return false;
  return player.load_play_list("fuzz_list_packed.txt");
}

// A particle definition read from disk, then as an archive entry through the pak reader.
bool particle_definition(const uint8_t* data, size_t size) {
  quern::loom::ParticleSettings settings;
  const bool read = quern::loom::read_particle_settings(put_file("fuzz_fx.psi", data, size), settings);
  const std::vector<uint8_t> image =
      BuildPakImage({{"fuzz_fx_packed.psi", {0, 0}, std::string(reinterpret_cast<const char*>(data), size)}});
  PakStore own;
  if (!GetPakStore()->RegisterPakFile(put_file("fuzz_fx.pak", image.data(), image.size()))) return false;
  return quern::loom::read_particle_settings("fuzz_fx_packed.psi", settings) && read;
}

// A positions path in its stored form, then a motion run along it.
bool positions_path(const uint8_t* data, size_t size) {
  return read_both_ways<quern::loom::PositionsPath>(data, size, [](quern::loom::PositionsPath& path) {
    path.inside(quern::math::Point2<int>(0, 0), quern::math::Dimensions2<int>(800, 600));
    quern::loom::PositionsPathMotion motion(&path);
    motion.set_speed(500);
    motion.set_loop(path.count() % 2 == 0);
    motion.start(false);
    for (int i = 0; i < 4; ++i) motion.update(0.1f);
    motion.progress();
  });
}

// Every image name gives a 64 by 64 image; the boxes are only counted.
class FontImages : public Loom::AppMakersResourceManager {
public:
  void RegisterFrameworkLoader(const std::string&) override {}
  std::shared_ptr<Loom::Image> LoadImageResource(const std::string& name) override {
    if (name.find("missing") != std::string::npos) return nullptr;
    return std::make_shared<SizedImage>();
  }

private:
  struct SizedImage : Loom::Image {
    SizedImage() {
      mWidth = 64;
      mHeight = 64;
    }
  };
};

class FontApp : public Loom::LoomAppBase {
public:
  FontApp() {
    Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<FontImages>(); };
    CreateResourceManager();
  }
  void ShowFatalError(const std::string& text) override { ++boxes; }
  int boxes = 0;
};

// A sprite frame table: read, written back and read again; the second reading must give the
// same table.
bool sprite_frames(const uint8_t* data, size_t size) {
  quern::loom::AnimationOptimizedData table;
  if (!table.load(put_file("fuzz_anim.dat", data, size))) return false;
  const std::string saved = scratch_folder() + "/fuzz_saved_anim.dat";
  if (!table.save(saved)) return false;
  quern::loom::AnimationOptimizedData again;
  if (!again.load(saved) || again.frames != table.frames || again.frame_size != table.frame_size) std::abort();
  return true;
}

bool font_descriptor(const uint8_t* data, size_t size) {
  static FontApp app;
  const std::string path = put_file("fuzz_font.txt", data, size);
  Loom::FontData font;
  app.boxes = 0;
  font.ReadDescriptor(&app, path);
  // What an image font reads of the data afterwards.
  for (const Loom::FontLayer& layer : font.mFontLayerList)
    for (wchar_t ch : {L'A', L'\u0416', L'\uFFFF'})
      if (const Loom::CharData* c = layer.FindChar(ch)) (void)c->mKerning.size();
  return font.mInitialized && app.boxes == 0;
}

// An IVF video played by time: once and looping, forward, back and past the end; then again
// with the same bytes as its "_" alpha video.
// A manifest parsed, then every group it declared loaded and released; the images and fonts it
// names never exist, so loads fail with an error.
bool resource_manifest(const uint8_t* data, size_t size) {
  static FontApp app;
  const std::string path = put_file("fuzz_resources.xml", data, size);
  Loom::ResourceManager manager(&app);
  const bool parsed = manager.ParseManifestFile(path);
  std::vector<std::string> groups;
  for (const auto* map : {&manager.GetImages(), &manager.GetSounds(), &manager.GetFonts()})
    for (const auto& entry : *map) groups.push_back(entry.second->mGroup);
  for (const std::string& group : groups) {
    manager.LoadGroup(group);
    manager.FetchImage(group);
    manager.FetchFont(group);
    manager.ReleaseGroup(group);
  }
  return parsed;
}

bool ivf_video(const uint8_t* data, size_t size) {
  // Pictures past a million pixels only measure the allocator.
  if (size >= 16 && size_t(data[12] | data[13] << 8) * size_t(data[14] | data[15] << 8) > (1u << 20)) return false;
  const std::string path = put_file("fuzz.ivf", data, size);
  const std::string alpha = scratch_folder() + "/_fuzz.ivf";
  std::remove(alpha.c_str());
  bool clean = true;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) put_file("_fuzz.ivf", data, size);
    for (int state : {1, 3}) {
      Loom::VP8VideoImage image;
      image.SetState(state);
      try {
        image.Open(path);
      } catch (const quern::Exception&) {
        clean = false;
        continue;
      }
      for (float t : {0.05f, 0.3f, 0.1f, -1.0f, 2.0f, 1000.0f}) image.SetTime(t);
      image.AdvanceFrames();
    }
  }
  std::remove(alpha.c_str());
  return clean;
}

uint32_t image_header_be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
uint32_t image_header_be32(const uint8_t* p) { return (image_header_be16(p) << 16) | image_header_be16(p + 2); }

}  // namespace

// A few bytes can ask the JPEG, WebP and JPEG 2000 decoders to fill a picture of a billion
// pixels, which is slow, not wrong: such inputs skip those readers. Any frame header, size
// marker or image header anywhere in the bytes counts.
bool claims_large_picture(const uint8_t* data, size_t size) {
  constexpr uint64_t kMostPixels = 1u << 22;
  auto large = [](uint64_t w, uint64_t h) { return w * h > kMostPixels; };
  for (size_t i = 0; i + 14 <= size; ++i) {
    const uint8_t* p = data + i;
    if (p[0] == 0xFF && p[1] >= 0xC0 && p[1] <= 0xCF && p[1] != 0xC4 && p[1] != 0xC8 && p[1] != 0xCC &&
        large(image_header_be16(p + 7), image_header_be16(p + 5)))
      return true;
    if (p[0] == 0xFF && p[1] == 0x51 && large(image_header_be32(p + 6), image_header_be32(p + 10))) return true;
    if (std::memcmp(p, "ihdr", 4) == 0 && large(image_header_be32(p + 8), image_header_be32(p + 4))) return true;
  }
  int width = 0, height = 0;
  return WebPGetInfo(data, size, &width, &height) && large(width, height);
}

namespace {

// Every reader on the same bytes, the JPEG 2000 one through the codec module; clean when one of
// them decodes them. Sizes past 32 bits end in std::bad_alloc, as the readers promise.
bool image_file(const uint8_t* data, size_t size) {
  static const bool codec = [] {
    ImageCodecs::LoadJ2KCodec();
    return true;
  }();
  (void)codec;
  const std::string path = put_file("fuzz.image", data, size);
  using Reader = ImageCodecs::Image* (*)(const std::string&);
  std::vector<Reader> readers = {ImageCodecs::ReadTGA, ImageCodecs::ReadGIF, ImageCodecs::ReadPNG};
  if (!claims_large_picture(data, size))
    readers.insert(readers.end(), {ImageCodecs::ReadJPEG, ImageCodecs::ReadWebP, ImageCodecs::ReadJ2K});
  bool decoded = false;
  for (Reader read : readers) {
    try {
      std::unique_ptr<ImageCodecs::Image> image(read(path));
      if (image) {
        const uint32_t* bits = image->GetBits();
        const size_t count = static_cast<size_t>(image->GetWidth()) * image->GetHeight();
        // Every pixel is readable.
        uint32_t sum = 0;
        for (size_t i = 0; i < count; i += 97) sum += bits[i];
        if (count) sum += bits[count - 1];
        (void)sum;
        decoded = true;
      }
    } catch (const std::bad_alloc&) {
    }
  }
  return decoded;
}

// The bytes as every kind of sound file the loader reads: WAVE (and the decoded-sound cache,
// which is one), Ogg Vorbis and Sun audio.
bool sound_file(const uint8_t* data, size_t size) {
  Loom::DSoundManager& manager = sound_manager();
  bool loaded = false;
  const std::string wav = put_file("fuzz_sound.wav", data, size);
  loaded = manager.LoadWavSound(0, wav) || loaded;
  manager.ReleaseSound(0);
  const std::string ogg = put_file("fuzz_sound.ogg", data, size);
  loaded = manager.LoadOggSound(0, ogg) || loaded;
  manager.ReleaseSound(0);
  const std::string au = put_file("fuzz_sound.au", data, size);
  loaded = manager.LoadAuSound(0, au) || loaded;
  manager.ReleaseSound(0);
  return loaded;
}

}  // namespace

const std::vector<Target>& targets() {
  static const std::vector<Target> all = {
      {"object_stream", object_stream, object_stream_seeds},
      {"legacy_object_stream", legacy_object_stream, legacy_object_stream_seeds},
      {"pak_archive", pak_archive, pak_archive_seeds},
      {"xml_parser", xml_parser, xml_parser_seeds},
      {"node_document", node_document, node_document_seeds},
      {"flat_xml", flat_xml, flat_xml_seeds},
      {"skin_files", skin_files, skin_files_seeds},
      {"config_file", config_file, config_file_seeds},
      {"log_rules", log_rules, log_rules_seeds},
      {"registry_store", registry_store, registry_store_seeds},
      {"drop_file_list", drop_file_list, drop_file_list_seeds},
      {"group_resource_state", group_resource_state, group_resource_state_seeds},
      {"text_file", text_file, text_file_seeds},
      {"font_descriptor", font_descriptor, font_descriptor_seeds},
      {"animation_records", animation_records, animation_records_seeds},
      {"a3d_objects", a3d_objects, a3d_objects_seeds},
      {"a3d_files", a3d_files, a3d_files_seeds},
      {"ivf_video", ivf_video, ivf_video_seeds},
      {"image_file", image_file, image_file_seeds},
      {"sound_file", sound_file, sound_file_seeds},
      {"play_list", play_list, play_list_seeds},
      {"particle_definition", particle_definition, particle_definition_seeds},
      {"resource_manifest", resource_manifest, resource_manifest_seeds},
      {"sprite_frames", sprite_frames, sprite_frames_seeds},
      {"positions_path", positions_path, positions_path_seeds},
      {"image_pak", image_pak, image_pak_seeds},
      {"music_backends", music_backends, music_backends_seeds},
      {"theora_video", theora_video, theora_video_seeds},
      {"demo_file", demo_file, demo_file_seeds},
      {"a3d_folder", a3d_folder, a3d_folder_seeds},
      {"http_response", http_response, http_response_seeds},
      {"saved_game", saved_game, saved_game_seeds},
      {"user_record", user_record, user_record_seeds},
      {"delayed_actions", delayed_actions, delayed_actions_seeds},
      {"quest_file", quest_file, quest_file_seeds},
      {"high_score_table", high_score_table, high_score_table_seeds},
      {"statistics_state", statistics_state, statistics_state_seeds},
      {"saved_game_played", saved_game_played, saved_game_played_seeds},
      {"profile_folder", profile_folder, profile_folder_seeds},
      {"farm_record", farm_record, farm_record_seeds},
      {"bug_record", bug_record, bug_record_seeds},
      {"bug_arriver_record", bug_arriver_record, bug_arriver_record_seeds},
      {"well_control_record", well_control_record, well_control_record_seeds},
      // Last: its world takes over the skin and the property managers of the process.
      {"new_game_data", new_game_data, new_game_data_seeds},
  };
  return all;
}

const Target* find_target(const std::string& name) {
  for (const Target& t : targets())
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace fuzz
