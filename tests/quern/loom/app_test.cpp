// The application object over the framework's: construction, set-up, the update step, the
// inactivity pause, shut-down in order, and the version block.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <boost/make_shared.hpp>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_load.h"
#include "animation/pixel_target.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/image.h"
#include "tests/animation/a3d_files.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/app_fixture.h"
#include "quern/loom/loom_app_fixture.h"
#include "framework/shell/widget.h"
#include "framework/shell/widget_manager.h"
#include "quern/loom/gui/recording_screen.h"
#include "quern/loom/recording_screen_system.h"
#include "q/scope_profiler.h"
#include "quern/profile_tree.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/app_resources.h"
#include "q/resources/group_resource_manager.h"
#include "src/quern/loom/config_files.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/position_on_window_selecter.h"
#include "framework/media/dsound_manager.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"
#include "src/quern/loom/loom_property_manager.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/rectangle_property_holder.h"
#include "src/quern/loom/resource_a3d.h"
#include "src/quern/loom/resource_sound.h"
#include "src/quern/loom/resource_manager.h"
#include "src/quern/loom/version_block.h"
#include "src/quern/loom/visual_holders_manager.h"
#include "src/quern/loom/visual_holders_overlay.h"
#include "win32/input.h"
#include "win32/sync.h"

namespace app_test {
namespace {

// Reports its own deletion and, at that moment, whether the watched user configuration is already
// on disk. The expected shut-down trace has no such second entry, so a configuration saved before
// the widgets go makes the comparison fail.
class LoggedWidget : public Loom::Widget {
 public:
  ~LoggedWidget() override {
    calls().push_back("widget deleted");
    if (!watched_user_config().empty() && std::filesystem::exists(watched_user_config()))
      calls().push_back("app user configuration already saved");
  }
};

// The framework's resource manager as a factory makes it.
class FactoryResourceManager : public Loom::AppResourceManager {
 public:
  ~FactoryResourceManager() override { calls().push_back("app factory resource manager deleted"); }
};

TEST_F(LoomAppTest, ConstructionSetsTheDefaultsAndHangsTheHiddenWidgetInTheManager) {
  // The factory must be in place before the app is built, because the framework's manager is both
  // made and replaced during construction.
  Loom::GetAppServiceFactories().resourceManager = [](Loom::LoomAppBase&) {
    return std::make_unique<FactoryResourceManager>();
  };
  OrderApp app;
  // The framework's manager gave way to the application's own, which the framework holds.
  EXPECT_EQ(order_log(), std::vector<std::string>{"app factory resource manager deleted"});
  ASSERT_NE(app.loom_resource_manager(), nullptr);
  // Both accessors must give the same object; otherwise the framework and the application would
  // load resources through different managers.
  EXPECT_EQ(app.framework_resource_manager(), app.loom_resource_manager());
  EXPECT_EQ(Loom::CurrentApp, &app);
  EXPECT_EQ(app.mCompanyName, "Stonebrook");
  EXPECT_EQ(app.frame_time_ms(), 10);
  EXPECT_EQ(app.mFrameTime, 10);
  EXPECT_EQ(app.screen_system(), nullptr);
  ASSERT_NE(quern::loom::property_manager_selecter(), nullptr);
  EXPECT_TRUE(quern::loom::property_manager_selecter()->entries().empty());
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(cwd_.folder().path()));
  ASSERT_EQ(app.manager().GetChildren().size(), 1u);
  const Loom::Widget* hidden = app.manager().GetChildren().front();
  // A product of 0 means at least one side is zero, so the widget covers no area.
  EXPECT_EQ(hidden->mWidth * hidden->mHeight, 0);
}

// The configured seconds become whole milliseconds, rounded to the nearest and never below 1:
// 0.0166 gives 16.6 and so 17, 0.0015 gives 2, 0.0004 rounds to 0 and is raised to 1, and -0.5 is
// raised to 1 as well.
TEST_F(LoomAppTest, SetUpTakesTheFrameTimeAndLoopFlagsFromTheConfiguration) {
  struct Case {
    float dt;
    int64_t ms;
  } cases[] = {{0.032f, 32}, {0.0f, 1}, {0.0004f, 1}, {0.0166f, 17}, {0.0015f, 2}, {-0.5f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    set_dt(c.dt);
    // Each case sets its value first and then uses a new app, so no frame time carries over from
    // the case before.
    OrderApp app;
    app.SetUpApp();
    EXPECT_EQ(app.frame_time_ms(), c.ms);
    EXPECT_EQ(app.mFrameTime, c.ms);
    EXPECT_TRUE(app.mAllowSleep);
    EXPECT_TRUE(app.mVariableStep);
    EXPECT_EQ(app.mRegKey, "Stonebrook\\LoomTest");
  }
  // The two settings map in opposite senses: allow_sleep is taken as it is, while dt_fixed set to
  // true must turn mVariableStep off.
  config().set_bool("app/@allow_sleep", false);
  config().set_bool("app/@dt_fixed", true);
  config().apply_defaults();
  write_config_file();
  OrderApp app;
  app.SetUpApp();
  EXPECT_FALSE(app.mAllowSleep);
  EXPECT_FALSE(app.mVariableStep);
}

// Later steps of set-up and shut-down join these traces where they run.
TEST_F(LoomAppTest, SetUpAndShutDownRunInOrder) {
  // Held by pointer so that the test can destroy the app at a chosen point and look at the globals
  // afterwards.
  auto app = std::make_unique<OrderApp>();
  app->next_screens = "A";
  app->set_language_property_file("xml/lang.xml");
  // The span table is static and may have been filled earlier in the process. Clearing it lets the
  // trace show when set-up fills it.
  std::fill(TriangleRasterizer::SpanFillTable, TriangleRasterizer::SpanFillTable + TriangleRasterizer::kSpanFillEntries,
            nullptr);
  // Entries logged during construction are dropped, so the trace below begins with SetUpApp.
  calls().clear();
  app->SetUpApp();
  // On the first run create_screen_system is called before the common property manager is
  // registered and before the span table is filled. Both are there once SetUpApp returns, so an
  // override of that hook can't count on either during a first set-up.
  EXPECT_EQ(order_log(), (std::vector<std::string>{
                             "app on_config_loaded",
                             "app CreateResourceManager, frame time 32, key Stonebrook\\LoomTest",
                             "app CreateAppWindow",
                             "app AfterSetUpHook",
                             "app create_screen_system",
                             "app common manager absent",
                             "app span table empty",
                             "screens A made",
                         }));
  EXPECT_EQ(app->screen_system(), app->held_screens);
  // Off by configuration: no editor, so no holder registers and edit mode never starts.
  EXPECT_EQ(quern::loom::visual_holders_manager(), nullptr);
  EXPECT_FALSE(quern::loom::is_visual_edit_mode());
  // The decoded-sound cache is the run's own: in the state folder, not among the player's data.
  if (Loom::DSoundManager* sound = app->GetSoundManager()) {
    EXPECT_EQ(sound->GetCacheFolder(), cwd_.folder().path() + "/state/Stonebrook/LoomTest/cached");
  }
  ASSERT_NE(quern::loom::common_property_manager(), nullptr);
  ASSERT_NE(quern::loom::lang_property_manager(), nullptr);
  EXPECT_EQ(quern::loom::common_property_manager()->path(), "xml/properties.xml");
  EXPECT_EQ(quern::loom::lang_property_manager()->path(), "xml/lang.xml");
  EXPECT_NE(TriangleRasterizer::SpanFillTable[TriangleRasterizer::kSwitchTextured], nullptr);
  EXPECT_NE(TriangleRasterizer::SpanFillTable[TriangleRasterizer::kGroup555], nullptr);

  // The same object again stays; another one replaces it, and the old one goes.
  calls().clear();
  // next_screens is still "A" here, so this run keeps the object: the trace has no "made" and no
  // "deleted" entry for it.
  app->set_up_again();
  app->next_screens = "B";
  app->set_up_again();
  // In the second run A still places its screens, because it is the current system until
  // create_screen_system hands over B. B is made before A is deleted, so there is no moment
  // without a screen system. The common manager and the span table are left from the first set-up,
  // hence "registered" and "filled".
  EXPECT_EQ(order_log(), (std::vector<std::string>{
                             "app CreateResourceManager, frame time 32, key Stonebrook\\LoomTest",
                             "app CreateAppWindow",
                             "screens A place_screens",
                             "app AfterSetUpHook",
                             "app create_screen_system",
                             "app common manager registered",
                             "app span table filled",
                             "app CreateResourceManager, frame time 32, key Stonebrook\\LoomTest",
                             "app CreateAppWindow",
                             "screens A place_screens",
                             "app AfterSetUpHook",
                             "app create_screen_system",
                             "app common manager registered",
                             "app span table filled",
                             "screens B made",
                             "screens A deleted",
                         }));
  EXPECT_EQ(app->screen_system(), app->held_screens);

  // Every update step calculates the screens once; the stack is the pushed screen's only owner.
  app->held_screens->push(boost::make_shared<screens_test::RecordingScreen>("screen S", &calls()));
  calls().clear();
  app->UpdateFrames();
  app->UpdateFrames();
  // The first update takes the pushed screen through load, start, show and activated before its
  // first calculate; the second only calculates. In both steps the pushed screen comes before the
  // system that holds it.
  EXPECT_EQ(order_log(), (std::vector<std::string>{"screen S load", "screen S start", "screen S show",
                                                   "screen S activated", "screen S calculate", "screens B calculate",
                                                   "screen S calculate", "screens B calculate"}));

  // The widget is handed over with a plain new and never deleted by the test; the shut-down trace
  // shows that it goes with the app.
  app->manager().AddWidget(new LoggedWidget);
  static int marker = 0;
  // The address of marker serves only as a non-null pointer and must not be used as an image. The
  // deleter just logs, so the release can be placed in the shut-down order without freeing
  // anything.
  quern::loom::a3d::pixel_render_target().reset(reinterpret_cast<Loom::RTImage*>(&marker),
                                                [](Loom::RTImage*) { calls().push_back("scratch released"); });
  // This holder and the selecter entry below it give shut-down something to remove. The checks
  // after the reset would prove nothing if both had been empty from the start.
  ASSERT_NE(quern::properties::create_property_wnd_info_holder(), nullptr);
  (*quern::loom::create_value_selecter_registry())["root/farm"]["pos_1"] =
      quern::loom::make_position_on_window_selecter({0, 0}, "", true);
  // The user configuration is written again after the widgets go.
  watched_user_config() = quern::loom::user_config_path("config");
  // Set-up has already written this file. Removing it means that its presence after the reset can
  // only come from shut-down, and it lets LoggedWidget notice a save that comes too early.
  ASSERT_TRUE(std::filesystem::remove(watched_user_config()));
  calls().clear();
  // The app is destroyed inside the capture, so the text holds the main log of shut-down alone.
  const std::string log_text = quern_test::main_log_text_of([&] { app.reset(); });
  EXPECT_TRUE(std::filesystem::exists(watched_user_config()));
  EXPECT_EQ(quern::properties::property_wnd_info_holder(), nullptr);
  // The two are treated differently: the window info holder is gone after shut-down, while the
  // selecter registry stays and is only emptied.
  ASSERT_NE(quern::loom::value_selecter_registry(), nullptr);
  EXPECT_TRUE(quern::loom::value_selecter_registry()->empty());
  EXPECT_EQ(quern::loom::property_manager_selecter(), nullptr);
  EXPECT_TRUE(quern_test::profiled_under("m.reset", "PropertyManagerSelecter::unregister_property_manager"));
  // Screens go first, from the pushed one to the system itself, then the widgets, and last the
  // shared render target. Screens can therefore still reach widgets and the target while they are
  // being torn down.
  EXPECT_EQ(order_log(), (std::vector<std::string>{
                             "screen S deleted",  // cleared without a screen hook
                             "screens B clear",
                             "screens B deleted",
                             "widget deleted",
                             "scratch released",
                         }));
  EXPECT_NE(log_text.find("loom::~App()"), std::string::npos) << log_text;
  EXPECT_EQ(quern::loom::a3d::pixel_render_target(), nullptr);
  // Together with the check above, this places the unregistering of the property managers inside
  // "m.reset", and that inside the destructor. The managers thus unregister while their selecter
  // still exists.
  EXPECT_TRUE(quern_test::profiled_under("loom::~App", "m.reset"));
}

TEST_F(LoomAppTest, TheConfiguredVisualHoldersEditorIsPublishedWithTheAppAndLeftBeforeItsWidgetsGo) {
  config().set_bool("app/@use_visual_property_holders", true);
  config().apply_defaults();
  write_config_file();
  auto app = std::make_unique<OrderApp>();
  EXPECT_EQ(quern::loom::visual_holders_manager(), nullptr);
  calls().clear();
  app->SetUpApp();
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "app editor published"), 0);
  quern::loom::LoomVisualHoldersManager* editor = quern::loom::visual_holders_manager();
  ASSERT_NE(editor, nullptr);
  {
    // The holder adds itself to the editor when built and leaves it when destroyed, with no call
    // from the test. The point (20, 20) lies inside its rectangle, so holder_at finds it within
    // this block and returns null after it.
    quern::loom::RectanglePropertyHolder holder("root/button", {10, 10}, {50, 50}, true);
    EXPECT_EQ(editor->holder_at(20, 20), &holder);
  }
  EXPECT_EQ(editor->holder_at(20, 20), nullptr);

  // Still in edit mode at shut-down: the widget manager must not take the overlay with it.
  app->SetCursorKind(1);
  editor->enter();
  EXPECT_TRUE(quern::loom::is_visual_edit_mode());
  // While editing, the overlay hangs in the widget manager like any other widget, so shut-down has
  // to leave edit mode before the manager deletes its children.
  EXPECT_TRUE(app->manager().HasWidget(editor->overlay()));
  // Nobody calls for edit mode to end here; destroying the app must do that and also withdraw the
  // global editor pointer.
  app.reset();
  EXPECT_EQ(quern::loom::visual_holders_manager(), nullptr);
  EXPECT_FALSE(quern::loom::is_visual_edit_mode());
}

TEST_F(LoomAppTest, EachUpdateKeepsItsDurationAndAQuitAnswerShutsDownOnce) {
  OrderApp app;
  app.SetUpApp();
  app.UpdateApp();
  EXPECT_GT(app.mUpdateFrameTime, 0);
  // After an update the frame time is the measured duration of that update, no longer the
  // configured 32 ms or whatever was set.
  EXPECT_EQ(app.frame_time_ms(), app.mUpdateFrameTime);

  app.quit = true;
  calls().clear();
  app.UpdateFrames();
  app.UpdateFrames();
  // The quit answer is given in both updates, so the app's Shutdown runs twice. The framework's
  // part runs only in the first, which is why an override of Shutdown must stand being called
  // again.
  EXPECT_EQ(order_log(), (std::vector<std::string>{"app Shutdown", "framework shuts down", "app Shutdown"}));
  EXPECT_TRUE(app.IsShutDown());
}

TEST_F(LoomAppTest, AnInactiveApplicationSleepsAfterFiveSeconds) {
  OrderApp app;
  app.SetUpApp();
  // Milliseconds the application slept after the framework's own step.
  auto slept = [&app] {
    // The clock is moved by hand in this test, and last_step_end is its value when the framework's
    // step ended. The difference is the time the application itself added.
    app.UpdateApp();
    return platform::clock::now_ms() - app.last_step_end;
  };

  // Never active yet: the count runs from construction, so the first update already sleeps.
  app.mActive = false;
  // One millisecond past the limit of 5000.
  platform::clock::advance_ms(5001);
  EXPECT_EQ(slept(), 10u);
  EXPECT_EQ(slept(), 10u);

  // Reactivation stops the sleeping at once.
  app.mActive = true;
  EXPECT_EQ(slept(), 0u);
  platform::clock::advance_ms(6000);
  // Time spent active doesn't count towards the limit, even though 6000 ms is more than it.
  EXPECT_EQ(slept(), 0u);

  // A new deactivation counts from zero.
  app.mActive = false;
  // Counting from the new deactivation: 0 ms gives no sleep, 4900 gives none, and 4900 + 200 =
  // 5100 passes the limit and gives 10. Had the 6000 active milliseconds counted, this first
  // update would already sleep.
  EXPECT_EQ(slept(), 0u);
  platform::clock::advance_ms(4900);
  EXPECT_EQ(slept(), 0u);
  platform::clock::advance_ms(200);
  EXPECT_EQ(slept(), 10u);
  app.mActive = true;
  EXPECT_EQ(slept(), 0u);
  EXPECT_TRUE(quern_test::profiled_under("App::UpdateApp()", "Base::UpdateApp()"));
  EXPECT_TRUE(quern_test::profiled_under("App::UpdateApp()", "sleep"));
}

TEST_F(LoomAppTest, TheNewWindowAsksToHearOfTheMouseLeavingIt) {
  OrderApp app;
  app.SetUpApp();
  // The cursor is not over the new window, so the leave is posted at once.
  MSG msg;
  // Both filter bounds are WM_MOUSELEAVE, so other window messages waiting in the queue are passed
  // over, and the one found is removed.
  EXPECT_TRUE(PeekMessageW(&msg, app.GetMainWindow(), WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));
}

// Empty for every path inside the language's folder.
class PathLoader : public quern::resources::ResourceLoader {
 public:
  class Loaded : public quern::resources::Resource {
   public:
    using Resource::Resource;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix. Reporting such a resource as empty makes the manager go on to the path outside the
    // language's folder.
    bool is_empty() override { return name.rfind("data/en/", 0) == 0; }
  };
  std::shared_ptr<quern::resources::Resource> load(const std::string& name, const std::string& options) override {
    calls.push_back(name);
    return std::make_shared<Loaded>(name, options);
  }
  std::vector<std::string> calls;
};

TEST_F(LoomAppTest, TheGroupedResourceManagerKeepsItsStateFileInTheUsersFolder) {
  // A shipped state file with one group; the language has a data folder of its own.
  std::filesystem::create_directories(cwd_.folder() / "data/en");
  {
    // This manager lives only in its block and leaves data/grm.dat behind with the group "menu"
    // and one resource in it, ready for the app to find.
    quern::resources::GroupResourceManager shipped;
    shipped.group("menu")->add_resource("t", "data/a.png", "");
    shipped.state_path = cwd_.folder() / "data/grm.dat";
    shipped.save_state();
  }
  auto app = std::make_unique<OrderApp>();
  EXPECT_EQ(quern::loom::resource_manager(), nullptr);
  app->SetUpApp();
  quern::resources::GroupResourceManager* resources = quern::loom::resource_manager();
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->loader_count, 4);
  // The path is already the user's, although the content came from the shipped file. Later saves
  // therefore go to the user's folder and leave the shipped copy as it was.
  EXPECT_EQ(resources->state_path, quern::loom::user_path("grm.dat"));
  EXPECT_EQ(resources->groups.count("menu"), 1u);  // from the fallback
  EXPECT_EQ(resources->current_group, resources->groups.at(""));

  // Requests go through the language's folder first; the framework's loaders are there.
  auto loader = std::make_shared<PathLoader>();
  // Replaces real loading for the type "t", so the test can see which paths are asked for and in
  // what order.
  resources->register_loader("t", loader);
  resources->push_group("menu");
  resources->do_load("t", "data/b.png", "");
  // data/b.png is turned into data/en/b.png for the first attempt. That one reports itself empty,
  // so the original path is tried next.
  EXPECT_EQ(loader->calls, (std::vector<std::string>{"data/en/b.png", "data/b.png"}));
  // The file doesn't exist, but the request must still end without an exception, and it is
  // remembered in the current group.
  EXPECT_NO_THROW(resources->do_load("loom::font", "no/such.font", ""));

  // Shut-down dumps the groups and saves the state file, with what this run learned.
  const std::string logged = quern_test::main_log_text_of([&] { app.reset(); });
  EXPECT_NE(logged.find("  t: data/b.png, delay:"), std::string::npos) << logged;
  EXPECT_EQ(quern::loom::resource_manager(), nullptr);
  quern::resources::GroupResourceManager reread;
  reread.load_state(quern::loom::user_path("grm.dat"));
  ASSERT_EQ(reread.groups.count("menu"), 1u);
  // data/a.png from the shipped state, data/b.png, and the font that could not be found.
  EXPECT_EQ(reread.groups.at("menu")->resources.size(), 3u);  // the font too
  // The key carries the type and data/b.png, which the shipped state did not name, so this load
  // time was learned in this run.
  EXPECT_EQ(reread.previous_load_times.count("t_f?_data/b.png_o?_"), 1u);
}

TEST_F(LoomAppTest, AnimationsAndSoundsLoadThroughTheGroupedManagersCache) {
  std::filesystem::create_directories(cwd_.folder() / "data/anims");
  // The two quads name the textures bark and leaves, but only bark.png is written below. That is
  // how the list of two objects ends up with one texture.
  anim_test::write_animation("object trunk\nquad 0 0 4 4 bark\nobject crown\nquad 0 0 4 4 leaves\n",
                             cwd_.folder() / "data/anims/tree");
  ImageCodecs::Image bark;
  bark.Allocate(2, 2);
  ASSERT_TRUE(ImageCodecs::WritePNG(cwd_.folder() / "data/anims/bark.png", bark));
  AppInItsFolder app;
  // Before set-up there is no resource manager, and the request returns null instead of failing
  // harder.
  EXPECT_EQ(quern::loom::load_a3d_animation("data/anims/tree.a3d"), nullptr);  // no manager yet
  app.SetUpApp();
  quern::loom::write_silent_wav("data/sounds/bell");

  const std::shared_ptr<quern::loom::a3d::Animation> tree = quern::loom::load_a3d_animation("data/anims/tree.a3d");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->objects.size(), 2u);
  // The texture beside the animation came through the application's images; the missing one
  // is left out of the list.
  const std::vector<std::shared_ptr<Loom::Image>> textures = quern::loom::a3d::textures(*tree);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0], tree->objects[0]->material().diffuse_map().texture());
  EXPECT_EQ(textures[0]->mWidth, 2);
  // The second request returns the same object, which shows that it came from the cache and was
  // not read again.
  EXPECT_EQ(quern::loom::load_a3d_animation("data/anims/tree.a3d"), tree);
  EXPECT_EQ(quern::loom::load_a3d_animation("data/anims/none.a3d"), nullptr);

  const std::shared_ptr<quern::loom::Sound> bell = quern::loom::load_sound_resource("data/sounds/bell", false);
  ASSERT_NE(bell, nullptr);
  EXPECT_GE(bell->id, 0);
  // Asking with the other flag still finds the cached sound, so the flag is not part of what
  // identifies it.
  EXPECT_EQ(quern::loom::load_sound_resource("data/sounds/bell", true), bell);

  // A forced request for a missing sound leaves the placeholder for the next run; this run
  // keeps the empty resource.
  const std::string placeholder = cwd_.folder() / "data/sounds/gone.wav";
  const std::shared_ptr<quern::loom::Sound> gone = quern::loom::load_sound_resource("data/sounds/gone", true);
  ASSERT_NE(gone, nullptr);
  // Unlike an animation, a missing sound gives an object, not null; callers have to look at the
  // id, where -1 means there is nothing to play.
  EXPECT_EQ(gone->id, -1);
  EXPECT_EQ(quern_test::read_bytes(placeholder).size(), 50u);
  // The placeholder is on disk by now, yet the id is still -1: the cached empty resource answers
  // and the file isn't looked at again.
  EXPECT_EQ(quern::loom::load_sound_resource("data/sounds/gone", true)->id, -1);

  quern::resources::GroupResourceManager* resources = quern::loom::resource_manager();
  ASSERT_NE(resources, nullptr);
  // The sound is listed once in the current group, though it was requested twice.
  EXPECT_EQ(resources->current_group->resources.count(
                quern::resources::GroupResourceDesc("quern::loom::sound", "data/sounds/bell", "")),
            1u);
}

TEST_F(LoomAppTest, CreatingTheStateFileReadsAndWritesTheShippedCopy) {
  config().set_bool("app/@grm_create", true);
  config().apply_defaults();
  write_config_file();
  {
    AppInItsFolder app;
    app.SetUpApp();
    ASSERT_NE(quern::loom::resource_manager(), nullptr);
    // With grm_create on, the state path is the shipped file in the working folder, where the
    // user's grm.dat would be used otherwise.
    EXPECT_EQ(quern::loom::resource_manager()->state_path, "data/grm.dat");
  }
  // Looked at after the block because the state is saved when the app is destroyed.
  EXPECT_TRUE(std::filesystem::exists(cwd_.folder() / "data/grm.dat"));
}

TEST(VersionBlockTest, FiveZeroPaddedFieldsOf32Bytes) {
  const char* expected[] = {"stonebrook_version_marker_begin", "1.029", "1110", "stonebrook_revision____________",
                            "stonebrook_version_marker_end__"};
  // Reading the block as raw bytes checks its layout in memory, which the accessors below can't
  // show.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&quern::loom::version_block);
  for (int field = 0; field < 5; ++field) {
    const size_t length = std::strlen(expected[field]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + field * 32), length), expected[field]);
    // Field 1 starts at byte 32 and "1.029" takes 5 bytes, so 27 zeros must follow. The first
    // marker has 31 characters and leaves a single zero, enough to end it as a C string.
    for (size_t i = length; i < 32; ++i) EXPECT_EQ(bytes[field * 32 + i], 0) << field << " " << i;
  }
  EXPECT_STREQ(quern::loom::game_version(), "1.029");
  EXPECT_STREQ(quern::loom::build_number(), "1110");
  EXPECT_STREQ(quern::loom::revision(), "stonebrook_revision____________");
}

}  // namespace
}  // namespace app_test

namespace app_test {
namespace {

using quern::loom::ConfigRegistry;

// A file that can't be loaded and an attribute that isn't there both give "(none)". Each wide
// character is cut to one byte, so this suits plain ASCII values only.
std::string attribute_of(const std::string& file, const std::string& name) {
  quern::loom::xml::XmlNodeReader document;
  std::wstring value;
  if (!document.load(file) || !quern::loom::xml::read_attribute(document, "app", name, value)) return "(none)";
  return std::string(value.begin(), value.end());
}

class ConfigFilesTest : public LoomAppTest {
 protected:
  void TearDown() override {
    quern::loom::user_config().load("");
    LoomAppTest::TearDown();
  }
  // The closing slash lets callers append a relative path directly. The last folder carries the
  // publisher's name, so these paths hold only while the publisher is "stonebrook".
  std::string product() const { return cwd_.folder() / "appdata/Stonebrook/LoomTest/stonebrook/"; }
};

TEST_F(ConfigFilesTest, FirstRunWritesThePublisherFileAndBothConfigurations) {
  OrderApp app;
  app.load_configuration();
  EXPECT_EQ(attribute_of("./publisher/app.xml", "language"), "en");
  EXPECT_EQ(attribute_of("./publisher/app.xml", "publisher"), "stonebrook");
  EXPECT_EQ(quern::loom::language_id(), "en");
  EXPECT_EQ(app.publisher(), "stonebrook");

  const std::string app_path = cwd_.folder() / "config/config.cfg.xml";
  EXPECT_EQ(quern::loom::app_config_path("config"), app_path);
  ConfigRegistry written;
  // Loaded into a registry of its own, so the keys are checked in the file and not in the values
  // the app holds in memory.
  ASSERT_TRUE(written.load(app_path));
  for (const std::string& key : {quern::loom::config_dt.key(), quern::loom::config_dt_fixed.key(),
                                 quern::loom::config_allow_sleep.key(), quern::loom::config_use_visual_property_holders.key(),
                                 quern::loom::config_mouse_hover_time.key(), quern::loom::config_save_window_pos.key(),
                                 quern::loom::config_grm_create.key()})
    EXPECT_TRUE(written.has_value(key)) << key;
  EXPECT_TRUE(std::filesystem::exists(product() + "config/config_user.cfg.xml"));
  EXPECT_EQ(quern::loom::user_config_path("config"), product() + "config/config_user.cfg.xml");
}

TEST_F(ConfigFilesTest, TheDefaultUserConfigurationIsCopiedIntoTheDataFolder) {
  ConfigRegistry defaults;
  // 0.25 is exact as a float, so it can be compared for equality after being written as text and
  // read back.
  defaults.add("sound/@volume", quern::loom::ConfigAttribute("0.25"));
  std::filesystem::create_directories(cwd_.folder() / "config");
  ASSERT_TRUE(defaults.save(cwd_.folder() / "config/config_user.cfg.xml"));
  OrderApp app;
  app.load_configuration();
  ConfigRegistry copied;
  ASSERT_TRUE(copied.load(product() + "config/config_user.cfg.xml"));
  // Returned if the key is absent, so a file that was created but not copied would show -1 and not
  // 0.25.
  const float none = -1;
  EXPECT_EQ(copied.get_float("sound/@volume", &none), 0.25f);
}

TEST_F(ConfigFilesTest, ACompleteApplicationConfigurationIsReadOnceAndNeverRewritten) {
  write_config_file();
  const std::string app_path = quern::loom::app_config_path("config");
  // The time is set back an hour because a rewrite with the same bytes would otherwise be hard to
  // tell from no write at all.
  const auto written_at = std::filesystem::last_write_time(app_path) - std::chrono::hours(1);
  std::filesystem::last_write_time(app_path, written_at);
  const std::string bytes = test_support::ReadWholeFile(app_path);
  {
    OrderApp app;
    app.load_configuration();
    EXPECT_EQ(test_support::ReadWholeFile(app_path), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(app_path), written_at);
    // A second call reads no file again.
    config().set_float("app/@dt", 0.5f);
    // The value was changed in memory only; reading the file again would overwrite the 0.5.
    app.load_configuration();
    EXPECT_EQ(config().get_float("app/@dt"), 0.5f);
  }
}

// The file the game ships is laid out as the settings are written back, so the rewrite at every
// start leaves it byte for byte as it was: one element "app" with both attributes.
TEST_F(ConfigFilesTest, TheShippedPublisherFileIsRewrittenByteForByte) {
  // The test needs this variable to point at the source tree, since the shipped file is read from
  // there.
  const char* source = std::getenv("FH_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string shipped = test_support::ReadWholeFile(std::string(source) + "/data/loose/publisher/app.xml");
  ASSERT_FALSE(shipped.empty());
  std::filesystem::create_directories(cwd_.folder() / "publisher");
  // Binary mode keeps the line ends as they are, and the temporary stream closes at the end of the
  // statement, before the app opens the file.
  std::ofstream(cwd_.folder() / "publisher/app.xml", std::ios::binary) << shipped;
  // The second start reads what the first one wrote, so a change that appears only on rewriting
  // its own output is found too.
  for (int start = 0; start < 2; ++start) {
    OrderApp app;
    app.load_publisher_settings();
    EXPECT_EQ(app.publisher(), "stonebrook");
    EXPECT_EQ(quern::loom::language_id(), "en");
    EXPECT_EQ(test_support::ReadWholeFile(cwd_.folder() / "publisher/app.xml"), shipped) << "start " << start;
    // The language is kept outside the app object. Resetting it makes the next start take it from
    // the file.
    quern::loom::set_language_id("");
  }
  quern::loom::xml::XmlNodeReader document;
  ASSERT_TRUE(document.load("./publisher/app.xml"));
  ASSERT_EQ(document.roots().size(), 1u);
  EXPECT_EQ(document.roots().front()->name, "app");
  EXPECT_TRUE(document.roots().front()->children.empty());
}

TEST_F(ConfigFilesTest, APublisherFileWithTheLanguageOnlyGainsThePublisher) {
  std::filesystem::create_directories(cwd_.folder() / "publisher");
  std::ofstream(cwd_.folder() / "publisher/app.xml") << "<?xml version=\"1.0\"?>\n<app language=\"ru\"/>\n";
  OrderApp app;
  app.load_publisher_settings();
  // Only the absent attribute is filled in: "ru" must not be replaced by the "en" that a first run
  // writes.
  EXPECT_EQ(quern::loom::language_id(), "ru");
  EXPECT_EQ(app.publisher(), "stonebrook");
  EXPECT_EQ(attribute_of("./publisher/app.xml", "language"), "ru");
  EXPECT_EQ(attribute_of("./publisher/app.xml", "publisher"), "stonebrook");
}

}  // namespace
}  // namespace app_test
