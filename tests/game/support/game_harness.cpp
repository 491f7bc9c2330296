/*
 * Builds a complete environment for game code inside the test process, gathers what that code did,
 * and takes the environment down again. The constructor's order matters: the scratch folder
 * becomes current first, then come the clock, generator and observers, then the services and
 * application, and last the property managers, skin and screen system, which read relative paths
 * or hold earlier objects. Sounds enter the log as they are played, while message boxes, debug
 * text, cursors and pushes are only copied in when the log is asked for. The destructor clears the
 * global screen system and selecter pointers before freeing what they point at.
 */
#include "game/support/game_harness.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "framework/d3d/d3d_interface.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/resource_manager.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/app_data_folder.h"
#include "framework/shell/recording_services.h"
#include "game/farm/helper_tasks.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/xml_data.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/message_box.h"
#include "platform/window/headless.h"
#include "q/g/d3d/device.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "game/support/data_home.h"
#include "game/support/file_pictures.h"
#include "support/scratch_folder.h"
#include "tests/quern/loom/gui/language_skin_scope.h"
#include "win32/debug.h"
#include "win32/window.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace ql = quern::loom;


// The game layer's process-wide caches, which would otherwise keep what another root held.
void forget_game_caches() {
  fh::reset_game_paths();
  fh::reset_xml_data();
  fh::ResourceManager::set_instance({});
  fh::HelperTargetGatherProductOnVegetation::reset_plain_product();
}

// The sound observer captures nothing, so it finds the living harness's log through this pointer.
// It is null while no harness lives, and a sound reported then is dropped.
HarnessLog* current_log = nullptr;

}  // namespace

// The number is the screen's index in `requested` plus one, found by comparing pointers, so two
// separate screens of the same type get different numbers. Requests for A, B and A again give 1,
// 2, 1.
void RecordingScreenSystem::note_(const char* kind, const boost::shared_ptr<quern::screens::Screen>& screen) {
  size_t number = 0;
  while (number < requested.size() && requested[number] != screen) ++number;
  // Keeping the shared pointer also keeps the screen alive, so a later screen cannot reuse its
  // address and be taken for it.
  if (number == requested.size()) requested.push_back(screen);
  pushes.push_back(kind + std::to_string(number + 1));
}

std::string GameHarness::fixture_root() { return FH_GAME_FIXTURE_ROOT; }

GameHarness::GameHarness(unsigned seed, Renderer renderer) : root_(std::make_unique<test_support::ScratchFolder>("fh-game-root")) {
  fs::copy(fixture_root(), root_->path(), fs::copy_options::recursive);
  // From here on relative paths such as "xml/skin.xml" resolve inside the copy, so this has to
  // come before the managers and the skin are made.
  current_ = std::make_unique<test_support::CurrentFolder>(root_->path());
  setenv("XDG_DATA_HOME", program_data_home().path().c_str(), 1);
  forget_game_caches();

  platform::clock::set_virtual(0);
  platform::crt::srand(seed);
  // The game's start-up fills the rasterizer's table before anything is drawn; without it every
  // turned, scaled or sub-pixel sprite drawn into the frame would be left out.
  TriangleRasterizer::InitDrawTable();
  platform::clear_message_box_log();
  platform::debug::capture_output(true);
  // Throws away text left from before this harness, so that its own debug log starts empty.
  platform::debug::take_output();
  current_log = &log_;
  ql::set_sound_play_observer([](const std::string& name, bool looping, int) {
    if (current_log) current_log->sounds.push_back(looping ? name + " looping" : name);
  });

  app_test::InstallRecordingServices();
  if (renderer == Renderer::direct3d) app_test::UseRealDirect3D();
  // Replaced before the application is made, so that a manager it creates through this factory
  // decodes pictures from the scratch folder.
  Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<FilePictures>(); };
  app_ = std::make_unique<HarnessApp>();
  app_->CreateResourceManager();
  Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");

  selecter_ = std::make_unique<ql::PropertyManagerSelecter>();
  selecter_->set_read_only();
  // The global pointer only borrows the selecter; `selecter_` owns it and must outlive every use
  // through that pointer.
  ql::set_property_manager_selecter(selecter_.get());
  selecter_->register_property_manager("vegetation", "xml/vegetation.xml");
  selecter_->register_property_manager("bugs", "xml/bugs.xml");
  selecter_->register_property_manager("product", "xml/product.xml");
  selecter_->register_property_manager(ql::kCommonPropertyManagerId, "xml/properties.xml");
  selecter_->register_property_manager(ql::kLangPropertyManagerId, "xml/lang_properties.xml");

  resources_ = std::make_unique<Loom::ResourceManager>(app_.get());
  // The skin works on a raw pointer to `resources_`, which in turn was given one to `app_`. The
  // destructor therefore resets them in the opposite order.
  skin_ = std::make_unique<test_support::LanguageSkinScope>("xml/skin.xml", resources_.get());

  screens_ = std::make_unique<RecordingScreenSystem>();
  fh::set_screen_system(screens_.get());

  frame_ = std::make_unique<Loom::MemoryImage>();
  frame_->Create(800, 600);
  frame_->Clear();
}

GameHarness::~GameHarness() {
  fh::set_screen_system(nullptr);
  screens_.reset();
  skin_.reset();
  resources_.reset();
  for (const char* id : {"vegetation", "bugs", "product", ql::kCommonPropertyManagerId, ql::kLangPropertyManagerId})
    selecter_->unregister_property_manager(id);
  ql::set_property_manager_selecter(nullptr);
  quern::properties::delete_property_view_holder();
  selecter_.reset();
  frame_.reset();
  // Comes before `app_` is reset, because the game's picture cache can hold images that belong to
  // this application.
  forget_game_caches();
  app_.reset();
  if (window_) DestroyWindow(window_);
  app_test::RemoveServices();

  ql::set_sound_play_observer(nullptr);
  current_log = nullptr;
  platform::debug::capture_output(false);
  platform::clear_message_box_log();
  platform::clock::set_real();
  // The current folder is released while `root_` still exists; `root_` itself goes with the
  // members after this body.
  current_.reset();
}

const std::string& GameHarness::root() const { return root_->path(); }

// Returns null when the application's interface is not Direct3D, or when the window or the device
// cannot be made.
Loom::D3dScreenImage* GameHarness::open_screen() {
  auto* d3d = dynamic_cast<Loom::D3DInterface*>(app_->GetD3DInterface());
  if (!d3d) return nullptr;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"GameHarnessScreen";
  RegisterClassW(&wc);
  // Stored in the member before the device is tried, so the destructor destroys the window even
  // when OpenDevice fails.
  window_ = CreateWindowExW(0, u"GameHarnessScreen", u"game", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                            nullptr, nullptr, nullptr);
  if (!window_ || !d3d->OpenDevice(window_, true)) return nullptr;
  return d3d->GetScreen();
}

platform::testing::d3d::Pixels GameHarness::screen_pixels() {
  platform::testing::d3d::Pixels pixels;
  auto* d3d = dynamic_cast<Loom::D3DInterface*>(app_->GetD3DInterface());
  if (!d3d || !d3d->GetDevice() || !platform::testing::d3d::back_buffer(d3d->GetDevice()->d3d_device(), &pixels))
    return pixels;
  // Forces alpha to 255 and leaves the colour alone: 0x00102030 becomes 0xFF102030.
  for (uint32_t& p : pixels.argb) p |= 0xFF000000u;
  return pixels;
}

void GameHarness::advance_ms(uint64_t ms) { platform::clock::advance_ms(ms); }

// The group, ids and paths are put into the XML unescaped, so they must not contain quotes,
// ampersands or angle brackets.
bool GameHarness::load_images(const std::string& group,
                              const std::vector<std::pair<std::string, std::string>>& images) {
  std::string manifest = "<ResourceManifest>\n<Resources id=\"" + group + "\">\n";
  for (const auto& image : images)
    manifest += "<Image id=\"" + image.first + "\" path=\"" + image.second + "\"/>\n";
  manifest += "</Resources>\n</ResourceManifest>\n";
  const std::string file = root() + "/" + group + "_pictures.xml";
  // The temporary stream closes at the end of this statement, so the whole manifest is on disk
  // before it is parsed.
  std::ofstream(file, std::ios::binary) << manifest;
  resources_->ParseManifestFile(file);
  return resources_->LoadGroup(group);
}

bool GameHarness::load_flower_pictures() {
  std::vector<std::pair<std::string, std::string>> images;
  for (const char* kind : {"daisy", "tulip", "iris"})
    images.emplace_back(std::string("root/products/") + kind, std::string("data/pictures/") + kind + ".png");
  return load_images("flowers", images);
}

const HarnessLog& GameHarness::log() {
  const std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  // `boxes_taken_` persists between calls, so each box is added once: after two boxes were taken,
  // the next call starts at index 2.
  for (; boxes_taken_ < boxes.size(); ++boxes_taken_) {
    const platform::MessageBoxRequest& box = boxes[boxes_taken_].request;
    char type[16];
    std::snprintf(type, sizeof type, "%x", box.type);
    log_.boxes.push_back(box.caption + "|" + box.text + "|" + type);
  }
  // Debug text is appended because taking it empties the source. Cursors and pushes are assigned
  // whole, since their sources keep the full history.
  log_.debug += platform::debug::take_output();
  log_.cursors = app_->cursors;
  log_.pushes = screens_->pushes;
  return log_;
}

}  // namespace game_test
