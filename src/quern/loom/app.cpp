// Construction, set-up, the per-update step and the ordered shut-down of the application.
#include "src/quern/loom/app.h"
#include "src/quern/loom/named_sounds.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "animation/pixel_target.h"
#include "animation/texture_cache.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/resource_types.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/widget.h"
#include "framework/shell/widget_manager.h"
#include "q/exception.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "q/resources/group_resource_manager.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/app_impl.h"
#include "src/quern/loom/app_resources.h"
#include "src/quern/loom/config_files.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/drop_target.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/sys_font_cache.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/property_wnd.h"
#include "src/quern/loom/resource_a3d.h"
#include "src/quern/loom/resource_manager.h"
#include "src/quern/loom/resource_sound.h"
#include "src/quern/loom/window_position.h"
#include "win32/files.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/threads.h"
#include "win32/time.h"

namespace quern::loom {

namespace {

// Never drawn: through it the framework's widget manager drives the application layer.
class DummyWidget : public Loom::Widget {
 public:
  explicit DummyWidget(App_Impl_* impl) : impl_(impl) {}
  void Update() override { impl_->update(); }

 private:
  App_Impl_* impl_;
};

// UpdateApp adds its own short sleeps once the application has been inactive for longer than this.
constexpr uint64_t kInactiveBeforeSleepMs = 5000;
constexpr int kResourceLoaderThreads = 4;

// Milliseconds per update from seconds, rounded. A step shorter than 1 ms, or a value that is
// not a number, gives 1 ms; the framework keeps its frame time in 32 bits.
int64_t frame_time_from_dt(float dt) {
  // The half turns the later truncation into rounding: 0.032 s gives 32.5 and then 32 ms.
  const double ms = dt * 1000 + 0.5;
  // Written as a negation because a comparison with NaN is false; a plain "ms < 1" would let NaN
  // through to the cast.
  if (!(ms >= 1)) return 1;
  // The limit comes before the cast, since converting a double too large for the integer type is
  // undefined.
  if (ms >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int64_t>(ms);
}

}  // namespace

App_Impl_::App_Impl_(App* owner) : app(owner) {
  // The main thread stays on the first processor.
  SetThreadAffinityMask(GetCurrentThread(), 1);
  set_property_manager_selecter(&property_manager_selecter);
}

// The global pointers set during the run lead to members of this object, so they are withdrawn
// before those members are destroyed.
App_Impl_::~App_Impl_() {
  property_manager_selecter.unregister_property_manager(kCommonPropertyManagerId);
  property_manager_selecter.unregister_property_manager(kLangPropertyManagerId);
  set_property_manager_selecter(nullptr);
  set_visual_holders_manager(nullptr);
  dummy_widget.reset();
  // When ~App has run, it has already deleted the screen system and cleared the pointer, and this
  // delete does nothing.
  delete screen_system;
}

// The step's duration is copied first, so that screens asking for frame_time_ms during calculate
// get the current one. should_quit is asked last and sees the result of the calculation; it is
// asked even when there is no screen system.
void App_Impl_::update() {
  frame_time_ms = app->mUpdateFrameTime;
  if (screen_system) screen_system->calculate();
  if (app->should_quit()) app->Shutdown();
}

App::App() : m(std::make_unique<App_Impl_>(this)) {
  const std::string folder = process_folder();
  // Relative paths such as "data/" and "xml/properties.xml" are resolved from the program's
  // folder, wherever the program was started from.
  if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
  mCompanyName = "Stonebrook";
  auto manager = std::make_unique<ResourceManager>(this);
  // The plain pointer is taken before the move empties the local one; ownership goes to
  // mResourceManager.
  m->resource_manager = manager.get();
  mResourceManager = std::move(manager);
  m->dummy_widget = std::make_unique<DummyWidget>(m.get());
  // The widget manager gets a plain pointer while m keeps ownership, so the destructor has to take
  // the widget out before freeing it.
  widget_manager_().AddWidget(m->dummy_widget.get());
}

App::~App() {
  log_info.record() << "loom::~App()" << std::endl;
  ScopeProfiler scope("loom::~App");
  // The screens go first, while the resources, sounds and textures released further down still
  // exist.
  if (m->screen_system) {
    m->screen_system->clear();
    delete m->screen_system;
    m->screen_system = nullptr;
  }
  if (m->dummy_widget) {
    widget_manager_().RemoveWidget(m->dummy_widget.get());
    m->dummy_widget.reset();
  }
  // This has to come before PropertyWnd::destroy_instance, because keeps_window_position_ asks
  // that window whether it is shown.
  if (keeps_window_position_() && mWindowed) save_window_position(mHWnd);
  // Its image belongs with this application's images.
  properties::delete_property_wnd_info_holder();
  release_file_drop();
  if (ValueSelecterRegistry* registry = value_selecter_registry()) registry->clear();
  SysFontCache::instance().clear();
  // The widget manager would delete the overlay the editor still owns; leaving also tells the
  // listeners while the property window's bridge is still there.
  m->visual_holders_manager.leave();
  PropertyWnd::destroy_instance();
  // Messages can still arrive after this destructor, and window_procedure reads m, which is about
  // to be freed. From here on the window calls the framework's procedure directly.
  if (mHWnd && m->previous_window_procedure)
    SetWindowLongW(mHWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m->previous_window_procedure));
  widget_manager_().RemoveAllWidgets(true, true);
  save_user_config();
  a3d::release_pixel_render_target();
  a3d::clear_texture_cache();
  release_sound_handles();
  if (resources::GroupResourceManager* resources = resource_manager()) {
    // The groups are listed and their state is saved before shutdown ends the manager's work. A
    // guest run leaves the state file as it is.
    resources->dump_groups();
    if (!guest_run()) resources->save_state();
    resources->shutdown();
  }
  {
    ScopeProfiler reset("m.reset");
    // Resetting m here, and not leaving it to the destruction of the members, puts the time it
    // takes into the "m.reset" scope.
    m.reset();
  }
}

Loom::WidgetManager& App::widget_manager_() const {
  auto* manager = dynamic_cast<Loom::WidgetManager*>(GetWidgetManager());
  if (!manager) throw_runtime_error(QUERN_THROW_SITE, "The application needs the framework's widget manager");
  return *manager;
}

void App::save_user_config() {
  // A guest run would write back what it read at its start over the player's run's files.
  if (!guest_run()) user_config().save(user_config_path(m->config_name));
}

void App::SetUpApp() {
  // The configuration comes first, because the timing fields, the sleep switch and the property
  // editor below all take their values from it.
  load_configuration();
  m->frame_time_ms = frame_time_from_dt(config_dt.value());
  // The cast loses nothing: frame_time_from_dt returns at least 1 and at most the largest 32-bit
  // int.
  mFrameTime = static_cast<int>(m->frame_time_ms);
  mAllowSleep = config_allow_sleep.value();
  mVariableStep = !config_dt_fixed.value();
  mRegKey = mCompanyName + "\\" + mProductName;

  Loom::LoomAppBase::SetUpApp();

  ScreenSystem* made = create_screen_system();
  // create_screen_system may hand back the object already held; without the comparison that object
  // would be deleted while still in use.
  if (made != m->screen_system) {
    delete m->screen_system;
    m->screen_system = made;
  }

  // Publishing null is what turns the on-screen editor off: the Ctrl+H key tests the published
  // pointer and then does nothing.
  set_visual_holders_manager(config_use_visual_property_holders.value() ? &m->visual_holders_manager : nullptr);

  m->property_manager_selecter.register_property_manager(kCommonPropertyManagerId, m->common_property_file);
  m->property_manager_selecter.register_property_manager(kLangPropertyManagerId, m->language_property_file);

  // The decoded-sound cache stays where the sound manager puts it, in the folder of what a run
  // writes for itself: it is no player's data and is made again when missing.

  // Memory images draw their triangle lists and matrix blits through the software rasterizer.
  TriangleRasterizer::InitDrawTable();
}

bool App::UpdateApp() {
  ScopeProfiler scope("App::UpdateApp()");
  {
    ScopeProfiler base("Base::UpdateApp()");
    Loom::LoomAppBase::UpdateApp();
  }
  Stopwatch& inactive = m->inactivity_clock;
  if (!mActive) {
    // A paused clock marks the first update after a deactivation. Restarting it from zero drops
    // the time of earlier inactive spells, and later updates find it running and leave it alone.
    if (inactive.paused()) {
      inactive.restart(0);
      inactive.resume();
    }
    // After more than 5000 ms of inactivity each update gives up at least about 10 ms of processor
    // time; a short switch to another window does not slow the updates.
    if (inactive.elapsed_ms() > kInactiveBeforeSleepMs) {
      ScopeProfiler sleep("sleep");
      Sleep(10);
    }
  } else {
    // The count starts from zero at the next deactivation.
    inactive.pause();
  }
  return true;
}

void App::CreateAppWindow() {
  Loom::LoomAppBase::CreateAppWindow();
  // The framework may have begun shutting down while making the window, so nothing below is done
  // to it then.
  if (mShutdown) return;
  if (m->screen_system) m->screen_system->place_screens();
  // SetWindowLongW returns the procedure it replaces. If that is already window_procedure, storing
  // it would make window_procedure call itself without end.
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongW(mHWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&App::window_procedure)));
  // A window made again keeps the chain of the first one.
  if (previous != &App::window_procedure) m->previous_window_procedure = previous;
  // Windows sends WM_MOUSEHOVER and WM_MOUSELEAVE only on request, and a request ends once its
  // message has been sent.
  TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, mHWnd, HOVER_DEFAULT};
  TrackMouseEvent(&track);
  if (mWindowed) {
    if (keeps_window_position_()) {
      restore_window_position(mHWnd);
    } else {
      fit_and_center_window();
    }
  }
}

void App::SwitchScreenMode(bool windowed, bool is3d, bool force) {
  // The position is read before the switch, while the window still has its windowed place.
  if (keeps_window_position_() && mWindowed) save_window_position(mHWnd);
  Loom::LoomAppBase::SwitchScreenMode(windowed, is3d, force);
}

bool App::keeps_window_position_() const {
  // The setting is tested first, so the property window's instance is not asked for at all while
  // the setting is off.
  return config_save_window_pos.value() && PropertyWnd::instance().is_shown();
}

LRESULT CALLBACK App::window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The window's user data is taken as a LoomAppBase pointer. While it is still null, or the
  // object is no App, the cast gives null and the message gets the system's default handling.
  auto* base = reinterpret_cast<Loom::LoomAppBase*>(GetWindowLongA(hwnd, GWL_USERDATA));
  auto* app = dynamic_cast<App*>(base);
  if (!app || !app->m->previous_window_procedure) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Only a WM_CLOSE with a wparam of 0 asks can_close; another value closes without asking.
  // Returning 0 here keeps the message from the framework and the system, so the window stays
  // open.
  if (message == WM_CLOSE && wparam == 0 && !app->can_close()) return 0;
  // The framework's result is what Windows receives; neither the developer keys nor the screen
  // system can change it.
  const LRESULT result = CallWindowProcW(app->m->previous_window_procedure, hwnd, message, wparam, lparam);
  if (message == WM_KEYDOWN) app->developer_key_(wparam);
  if (ScreenSystem* screens = app->m->screen_system)
    screens->process_window_message(static_cast<int>(message), static_cast<int>(wparam), static_cast<int>(lparam));
  return result;
}

void App::developer_key_(WPARAM key) {
  if (key == VK_F9) {
    toggle_property_window_();
    return;
  }
  // GetKeyState reports a held key in the high bit and the toggle state in the lowest one. The
  // mask drops the low byte, so a Ctrl key that is merely toggled does not count as held.
  if ((static_cast<unsigned short>(GetKeyState(VK_CONTROL)) & 0xFF00u) == 0) return;
  resources::GroupResourceManager* resources = resource_manager();
  switch (key) {
    case 'P':
      // The report is written before the counters are reset, so each one covers the time since the
      // reset before it.
      ScopeProfiler::write_report(1.0f);
      ScopeProfiler::reset_all();
      log_info.record() << "profile.log updated" << std::endl;
      break;
    case 'H':
      if (visual_holders_manager()) {
        LoomVisualHoldersManager& editor = m->visual_holders_manager;
        if (editor.is_active()) {
          editor.leave();
        } else {
          editor.enter();
        }
      }
      break;
    case 'R':
      if (resources) resources->check_and_reload();
      break;
    // These are the keys of the numeric keypad, and presses add up: from 1, two presses of plus
    // give 4, and one of minus then gives 2.
    case VK_ADD: mUpdateMultiplier *= 2; break;
    case VK_SUBTRACT: mUpdateMultiplier /= 2; break;
    case 'M':
      if (resources) {
        const auto [total, used] = resources->memory_usage();
        log_info.record() << "Total resources memory: " << total << std::endl;
        log_info.record() << "Using resources memory: " << used << std::endl;
      }
      break;
    case 'G':
      if (resources) resources->dump_groups();
      break;
    default: break;
  }
}

void App::toggle_property_window_() {
  PropertyWnd& window = PropertyWnd::instance();
  if (window.is_shown()) {
    window.hide();
    // The setting is tested directly, because keeps_window_position_ already answers false once
    // the property window is hidden. The position is saved before centering moves the window.
    if (config_save_window_pos.value() && mWindowed) {
      save_window_position(mHWnd);
      fit_and_center_window();
    }
    // Edits reach the property files when the window is hidden. Either manager may be null, and is
    // then skipped.
    if (properties::PropertyManager* common = common_property_manager()) common->save();
    if (properties::PropertyManager* lang = lang_property_manager()) lang->save();
  } else {
    // The property window is not shown yet, so a main window made by this switch is centered by
    // CreateAppWindow; the remembered position is restored just below.
    if (!mWindowed) SwitchScreenMode(true, true, false);
    if (config_save_window_pos.value()) restore_window_position(mHWnd);
    window.show();
  }
}

void App::CreateResourceManager() {
  // The previous manager stops its threads before the new one starts its own.
  mMakersResourceManager.reset();
  auto made = std::make_unique<resources::GroupResourceManager>();
  // The reference stays good after the move, which passes on ownership but leaves the object where
  // it is. The manager starts only once mMakersResourceManager holds it, so resource_manager() can
  // already find it by then.
  resources::GroupResourceManager& resources = *made;
  mMakersResourceManager = std::make_unique<Loom::MakersResourceManager>(std::move(made));
  resources.set_loader_count(kResourceLoaderThreads);
  // With "app/@grm_create" the shipped copy itself is read and rewritten.
  if (config_grm_create.value()) {
    resources.start(std::string("data/") + kResourceStateFile, "", m->grm_state_version);
  } else {
    resources.start(user_path(kResourceStateFile), std::string("data/") + kResourceStateFile, m->grm_state_version);
  }
}

void App::RegisterResourceLoaders() {
  if (resources::GroupResourceManager* resources = resource_manager()) {
    resources->register_loader("a3d::animation", std::make_shared<ResourceA3dLoader>());
    resources->register_loader("quern::loom::sound", std::make_shared<ResourceSoundLoader>());
    if (!language_id().empty()) resources->set_path_localizer(new PathLocalizer(language_id()));
  }
  Loom::LoomAppBase::RegisterResourceLoaders();
}

resources::GroupResourceManager* resource_manager() {
  // Each dynamic cast turns a missing object, or one of another kind, into null, which the callers
  // in the application check before use.
  auto* app = dynamic_cast<App*>(Loom::CurrentApp);
  if (!app) return nullptr;
  auto* makers = dynamic_cast<Loom::MakersResourceManager*>(app->mMakersResourceManager.get());
  return makers ? dynamic_cast<resources::GroupResourceManager*>(&makers->GetResources()) : nullptr;
}

ScreenSystem* App::screen_system() const { return m->screen_system; }

ResourceManager* App::loom_resource_manager() const { return m->resource_manager; }

int64_t App::frame_time_ms() const { return m->frame_time_ms; }

void App::set_common_property_file(const std::string& path) { m->common_property_file = path; }

void App::set_language_property_file(const std::string& path) { m->language_property_file = path; }

}  // namespace quern::loom
