/*
 * Drives a whole run: checks that may end the process, log folder, replay copies, application and
 * window, skins and options, session, first screen, loop, then teardown. The application is made
 * first and deleted last, because the session and the screens work through pointers to it. Each
 * step reports its name to an optional observer as it begins. A function-local clock, started
 * early in game_main, is stopped either by the main menu reaching the top or by the end of the
 * run.
 */
#include "game/screens/game_main.h"

#include <exception>
#include <string>
#include <vector>

#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/app_data_folder.h"
#include "framework/shell/command_line_switches.h"
#include "framework/shell/common_data_folder.h"
#include "framework/shell/display_needed.h"
#include "framework/shell/pak_loose_index.h"
#include "framework/shell/single_instance.h"
#include "game/progress/config_values.h"
#include "game/progress/registrations.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/background_patches_downloader.h"
#include "game/screens/bugs_loading_screen.h"
#include "game/screens/credits_screen.h"
#include "game/screens/loading_screen.h"
#include "game/screens/logo_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/options.h"
#include "game/screens/paths.h"
#include "game/screens/replayed_player_files.h"
#include "game/screens/resource_manager.h"
#include "online/delayed_patch_actions.h"
#include "online/patch_mounting.h"
#include "platform/folder_copies.h"
#include "platform/text.h"
#include "q/log.h"
#include "q/report_error.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/resource_manager.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "win32/command_line.h"
#include "win32/msgbox.h"
#include "win32/time.h"
#include "win32/window.h"

namespace quern::fern_hollow {

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr const char* kMenuPlayList = "data/music/menu_list.txt";

// The running flag, not the tick value, says whether a measurement is open, because zero is a
// possible tick count.
struct StartUpClock {
  DWORD began = 0;
  bool running = false;
};

StartUpClock& start_up_clock() {
  static StartUpClock clock;
  return clock;
}

void note(const StepObserver& observe, const char* step) {
  if (observe) observe(step);
}

// The icons are set on the window's class, not on the window alone. A missing resource is only
// logged, and the start goes on with the icons left as they were.
void set_window_icons(HINSTANCE instance, HWND window) {
  HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(kAppIconResource));
  if (!icon) {
    main_log().record() << "no icon resource " << kAppIconResource << std::endl;
    return;
  }
  SetClassLongA(window, GCL_HICON, reinterpret_cast<LONG_PTR>(icon));
  SetClassLongA(window, GCL_HICONSM, reinterpret_cast<LONG_PTR>(icon));
}

// Gives the game's three property files names under which they can be selected. The extra property
// view holders are made only when cheats are enabled.
void register_game_property_managers() {
  quern::loom::PropertyManagerSelecter* selecter = quern::loom::property_manager_selecter();
  if (!selecter) return;
  selecter->register_property_manager("vegetation", std::string(xml_folder()) + "/vegetation.xml");
  selecter->register_property_manager("bugs", std::string(xml_folder()) + "/bugs.xml");
  selecter->register_property_manager("product", std::string(xml_folder()) + "/product.xml");
  // Without an editor on the screen nothing writes the files back, so they stay unlocked.
  if (!quern::loom::visual_holders_manager()) selecter->set_read_only();
  if (cheats_enabled()) {
    quern::properties::create_property_view_holder();
    quern::properties::create_property_wnd_style_holder();
    quern::loom::create_value_selecter_registry();
    quern::properties::create_property_wnd_info_holder();
  }
}

// A replay plays on copies of the player's files in the run files' folder, so that the saves,
// the list of players, the configuration and the settings stay byte for byte as they were. False
// when the copies cannot be made: the player is told, and nothing is played.
bool play_on_copies_if_replaying(const StepObserver& observe) {
  // The raw command line is split here because this runs before the application object exists. An
  // ordinary start returns true at once and touches no folders.
  const std::vector<Loom::CommandLineSwitch> switches =
      Loom::SplitCommandLine(Loom::CommandLineArguments(GetCommandLineA()));
  if (!Loom::AsksToPlayADemo(switches)) return true;
  // A screen saver writes none of the player's files, and makes no folder for copies either.
  for (const Loom::CommandLineSwitch& s : switches)
    if (s.name == "-screensaver") return true;
  note(observe, "replay folders");
  std::string error;
  const std::string product = std::string(kCompanyName) + "/" + kProductName;
  std::vector<std::string> left_out;
  if (platform::use_copies_of_player_folders(Loom::RunFilePath("replay"), product, replayed_player_files(), &error,
                                             &left_out)) {
    // Entries left out do not stop the replay; they are joined with "; " into one log record.
    if (!left_out.empty()) {
      std::u16string names;
      for (const std::string& entry : left_out) names += (names.empty() ? u"" : u"; ") + platform::utf8_to_utf16(entry);
      main_log().record() << "replay: left out of the copies, not the game's own files: "
                          << platform::escaped_cp1251(names) << std::endl;
    }
    return true;
  }
  const std::u16string text = u"The recording was not played: no copy of the player's files could be made for it (" +
                              platform::utf8_to_utf16(error) + u").";
  main_log().record() << "replay: " << platform::escaped_cp1251(text) << std::endl;
  // No window has been made yet, so the box has no owner. The text is escaped to a narrow string
  // for the ANSI call.
  MessageBoxA(nullptr, platform::escaped_cp1251(text).c_str(), "Fern Hollow", MB_OK | MB_ICONERROR);
  return false;
}

// Steps 1 to 22; false when the window or its device could not be made (the framework has told
// the player and shut down).
bool start_up(HINSTANCE instance, App& app, const StepObserver& observe) {
  note(observe, "patches: delayed actions");
  quern::loom::patches::apply_delayed_actions();

  note(observe, "configuration");
  // Loaded before the full-screen option and the configuration values are consulted further down.
  app.load_configuration();

  app.mWidth = kWindowWidth;
  app.mHeight = kWindowHeight;
  // Size and mode have to be set before SetUpApp, which leaves the window made.
  app.mWindowed = !full_screen_option();

  note(observe, "set-up");
  app.SetUpApp();
  // Both signs of failure are checked, since everything below needs a live window handle.
  // Returning here also means that no skin exists yet, so the caller skips shut_down.
  if (app.IsShutDown() || !app.GetMainWindow()) {
    main_log().record() << "the window could not be made" << std::endl;
    return false;
  }

  // Mounting comes before the language, skin and property files are set up below, so those steps
  // run with the patches already in place.
  if (game_config_values().use_patches.value()) {
    note(observe, "patches: mount");
    quern::loom::patches::mount_patches(configured_language());
  }

  note(observe, "icons");
  set_window_icons(instance, app.GetMainWindow());

  Loom::SetAppDataSubFolder("\\Stonebrook\\FernHollow\\");
  set_publisher_folder(publisher_folder());
  quern::loom::set_path_postfix(app.mCompanyName + "/" + app.mProductName + "/" + publisher_folder() + "/");

  note(observe, "property files");
  load_language_properties(app);

  // The language names both the folder and the files: for "en" the skin is en/skin_en.xml and the
  // texts are en/en.xml, under the XML folder. These paths have to be set before create_skin.
  const std::string language = configured_language();
  const std::string folder = std::string(xml_folder()) + "/" + language + "/";
  quern::loom::set_skin_file((folder + "skin_" + language + ".xml").c_str());
  quern::loom::set_language_id(language.c_str());
  quern::loom::set_language_file((folder + language + ".xml").c_str());
  quern::loom::set_resources_file(std::string(xml_folder()) + "/resource.xml");
  quern::loom::set_screen_size(kWindowWidth, kWindowHeight);

  // The same setting later picks the first screen in game_main: with it the logo is shown first,
  // without it the main menu, and then the skin is created with "Common" named at once.
  if (game_config_values().show_load_progress.value()) {
    note(observe, "skin");
    quern::loom::create_skin(app.loom_resource_manager());
  } else {
    note(observe, "skin with Common");
    quern::loom::create_skin(app.loom_resource_manager(), "Common");
  }
  note(observe, "common skin");
  quern::loom::set_common_skin_file((std::string(xml_folder()) + "/common_skin.xml").c_str());
  quern::loom::create_common_skin(app.loom_resource_manager());

  note(observe, "options");
  apply_options(app);

  note(observe, "title");
  // The title is a skin text, so this cannot move above the creation of the skin. The window
  // already exists and has to be given the new title explicitly.
  app.mTitle = quern::loom::skin().text("root/app/@title");
  SetWindowTextW(app.GetMainWindow(), app.mTitle.c_str());

  TriangleRasterizer::InitDrawTable();
  ScanLooseFiles();

  note(observe, "game property files");
  register_game_property_managers();
  return true;
}

// Takes the run down from the users to what they use: screens, background worker, session, caches,
// static screens, skins, resources. The application itself must still be alive throughout, and the
// caller deletes it afterwards. It also runs after an exception in the loop, so the screen system
// may be in any state the loop left it in.
void shut_down(App& app, std::unique_ptr<GameSession>& session, const StepObserver& observe) {
  note(observe, "screens cleared");
  if (quern::loom::ScreenSystem* screens = app.screen_system()) screens->clear();
  // Its worker reads the session.
  note(observe, "background patches stopped");
  stop_background_patches();
  // The player's choices are on the disk before the session's last notices are told: a box can
  // wait long, and a run killed under it keeps them.
  note(observe, "full screen stored");
  // Stores the mode the window is in now, which may differ from the one it started in; start_up
  // reads the option back, inverted, into mWindowed.
  set_full_screen_option(!app.IsWindowed());
  note(observe, "user configuration saved");
  app.save_user_config();
  note(observe, "session deleted");
  session.reset();

  note(observe, "skin caches cleared");
  quern::loom::Skin& skin = quern::loom::skin();
  quern::loom::Skin& common = quern::loom::common_skin();
  // Both skins must still exist here, as the references taken above end with delete_skin and
  // delete_common_skin.
  skin.clear_image_cache();
  common.clear_image_cache();
  skin.clear_font_cache();
  common.clear_font_cache();
  skin.clear_a3d_cache();
  common.clear_a3d_cache();

  note(observe, "static screens released");
  // These screens are held outside the screen system, so clearing it did not let go of them. They
  // go before the skins their controls were built from.
  release_logo_screen();
  release_loading_screen();
  release_bugs_loading_screen();
  release_main_menu();
  release_credits();

  note(observe, "skins deleted");
  quern::loom::delete_skin();
  quern::loom::delete_common_skin();

  note(observe, "resources cleared");
  ResourceManager::instance()->clear();
}

}  // namespace

int game_main(HINSTANCE instance) {
  return game_main(instance, [] { return std::make_unique<App>(); }, StepObserver());
}

int game_main(HINSTANCE instance, const AppMaker& make_app, const StepObserver& observe) {
  // Without a display the start ends first: a run nobody sees would hold the instance.
  Loom::EndUnlessDisplayReached(kDisplayName);
  // A second start ends here, before its first record could rotate the running game's logs.
  Loom::EndIfAlreadyRunning(kProductName, kDisplayName);
  start_up_clock() = StartUpClock{GetTickCount(), true};
  note(observe, "log limits");
  quern::set_log_limits(7, static_cast<int>(0x80000001u));
  // The run's logs, dumps and reports go to the player's folder from the first record on: the
  // application object's construction already logs.
  Loom::SendRunFilesTo(Loom::WritableRunFilesFolder(Loom::FindCommonDataFolder(kCompanyName, kProductName),
                                                    std::string(kCompanyName) + "-" + kProductName));
  quern::loom::set_static_text_property_mode(true);
  // Asked before the application is made, so the player's files have not been opened by it yet and
  // a refusal leaves nothing to take down.
  if (!play_on_copies_if_replaying(observe)) {
    start_up_clock().running = false;
    return kGameMainFailed;
  }

  note(observe, "application");
  std::unique_ptr<App> app = make_app();
  if (!start_up(instance, *app, observe)) {
    start_up_clock().running = false;
    return kGameMainFailed;
  }

  note(observe, "session");
  // The session keeps working through this plain pointer, so it must be gone before the
  // application is; shut_down resets it and app.reset() follows.
  std::unique_ptr<GameSession> session = std::make_unique<GameSession>(app.get());

  int status = 0;
  // Covers the first screen, the music and the loop. A standard exception is reported and turns
  // the status into 1, but control still reaches shut_down, so the options are stored and the
  // session is deleted. Exceptions from the start-up above are not caught here.
  try {
    if (game_config_values().show_load_progress.value()) {
      note(observe, "first screen: logo");
      show_logo_screen(*session);
    } else {
      note(observe, "first screen: main menu");
      show_main_menu(*session);
    }
    note(observe, "menu music");
    app->music_player().load_play_list(kMenuPlayList);
    app->music_player().play();
    note(observe, "loop");
    app->RunApp();
  } catch (const std::exception& e) {
    quern::report_error(e);
    status = kGameMainFailed;
  }
  // Closes the measurement if the menu never came to the top, for example when the loop ended
  // during the logo.
  start_up_clock().running = false;

  shut_down(*app, session, observe);
  note(observe, "application deleted");
  app.reset();
  return status;
}

// Cheap to call each frame: once the time is logged, the first test returns. Until then every
// condition must hold, and the clock keeps running while the logo or another screen is on top, so
// the time logged includes them.
void note_start_up_progress() {
  StartUpClock& clock = start_up_clock();
  if (!clock.running) return;
  const boost::shared_ptr<MainMenuScreen> menu = main_menu();
  quern::loom::ScreenSystem* screens = app_instance ? app_instance->screen_system() : nullptr;
  if (!menu || !screens || screens->is_empty() || screens->top() != menu) return;
  clock.running = false;
  // Unsigned subtraction stays right when the tick counter wraps: a start at 0xFFFFFF00 and an end
  // at 0x00000100 give 512 ms.
  main_log().record() << "start-up: " << (GetTickCount() - clock.began) << " ms" << std::endl;
}

}  // namespace quern::fern_hollow
