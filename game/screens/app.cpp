/*
 * Ties the framework's application life cycle to the game. The constructor sets the product's
 * identity and paths and installs the makers of screens, controls and shop items; the destructor
 * takes the makers down again. In between, the frame hooks put the game's own steps around the
 * framework's: music before its step, messages before its update, the cursor before its redraw.
 * Shutdown callbacks and the one after-update hook let other code join in without being known
 * here.
 */
#include "game/screens/app.h"

#include "framework/media/graphics.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/widget_manager.h"
#include "game/farm/game_field_control.h"
#include "game/farm/game_well_control.h"
#include "game/farm/item_stat_panel.h"
#include "game/farm/whether_time_controls.h"
#include "game/progress/config_values.h"
#include "game/progress/registrations.h"
#include "game/screens/background_patches_downloader.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/game_main.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/options.h"
#include "game/screens/paths.h"
#include "game/screens/quest_screen_makers.h"
#include "game/screens/product_storage_shop_item.h"
#include "game/screens/screen_makers.h"
#include "game/screens/ridges_shop_item.h"
#include "game/screens/shop_item.h"
#include "game/screens/shop_popup_makers.h"
#include "game/screens/shop_screen_farm.h"
#include "game/screens/town_popup_makers.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/screens/water_storage_shop_item.h"
#include "game/screens/well_shop_item.h"
#include "q/text.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/sys_font_cache.h"
#include "src/quern/loom/paths.h"

namespace quern::fern_hollow {

App* app_instance = nullptr;

App::App() {
  app_instance = this;
  // Registered before the configuration files are read, so their defaults are added.
  register_game_layer();
  // The data documents are read through the archive, so it must be known before any of them.
  if (PakStore* store = GetPakStore()) store->RegisterPakFile("xml.pak");
  mCompanyName = kCompanyName;
  mProductName = kProductName;
  mProductVersion = "1.028";
  mTitle = quern::to_wstring(mProductName);
  // The escaped backslash is a single one in the key: "Stonebrook\FernHollow". The path postfix
  // below joins the same two names with forward slashes.
  mRegKey = mCompanyName + "\\" + mProductName;
  // The player's volumes are options of the user configuration; values an earlier version left in
  // the registry stay there unread.
  mVolumesInSettings = false;
  set_publisher_folder(publisher_folder());
  quern::loom::set_path_postfix(mCompanyName + "/" + mProductName + "/" + publisher_folder_name());
  install_player_screen_makers();
  install_tutorial_screen_maker();
  install_item_stat_control_maker();
  install_shop_item_set_maker();
  register_ridges_shop_item();
  install_field_control_maker();
  install_whether_time_control_maker();
  register_water_storage_shop_item();
  register_product_storage_shop_item();
  register_well_shop_item();
  install_well_control_makers();
  install_global_map_screen_maker();
  install_town_screen_maker();
  install_quest_screen_makers();
  install_farm_shop_screen_maker();
  install_bouquets_screen_maker();
}

// Makers go in roughly the reverse order of their installation. Shutdown callbacks still
// registered are dropped here without being run; running them is the work of BeforeShutdownHook.
App::~App() {
  bouquets_screen_maker().remove();
  farm_shop_screen_maker().remove();
  remove_quest_screen_makers();
  remove_town_screen_maker();
  remove_global_map_screen_maker();
  well_control_reader_maker().remove();
  well_control_maker().remove();
  whether_time_control_maker().remove();
  field_control_maker().remove();
  remove_shop_item_set_maker();
  item_stat_control_maker().remove();
  tutorial_screen_maker().remove();
  remove_player_screen_makers();
  SysFontCache::instance().clear();
  shutdown_callbacks_.clear();
  // The pointer is cleared only while it still names this object, so an App constructed later
  // stays published.
  if (app_instance == this) app_instance = nullptr;
}

// Ids only grow, so the order is that of registration. Because a copy is walked, a callback added
// during the run is not called in it, and one removed during the run still is.
void App::BeforeShutdownHook() {
  const std::map<int, ShutdownCallback> callbacks = shutdown_callbacks_;
  // An empty callback would throw out of the hook and skip the saving of the ones after it.
  for (const auto& [id, callback] : callbacks)
    if (callback) callback();
}

// The flag stays set until set_focus_lost(false), so a loss between two checks is not missed.
void App::OnAppFocusLost() { focus_lost_ = true; }

// Without a screen image the cursor is skipped, but the framework's redraw still runs.
void App::Redraw(const RECT* rect) {
  if (Loom::Image* screen = GetScreenImage()) {
    Loom::Graphics g(screen);
    cursor_manager_.draw(g);
  }
  quern::loom::App::Redraw(rect);
}

void App::apply_custom_cursor_option() { cursor_manager_.set_enabled(custom_cursor_option()); }

bool App::UpdateApp() {
  music_player_.update();
  return quern::loom::App::UpdateApp();
}

void App::UpdateFrames() {
  deliver_background_patches_message();
  quern::loom::App::UpdateFrames();
  note_start_up_progress();
  if (after_update_) after_update_();
}

// An empty stack alone is not enough: a pending request may still put a screen on it. Before a
// screen system exists the answer is false.
bool App::should_quit() {
  quern::loom::ScreenSystem* screens = screen_system();
  return screens && screens->is_empty() && screens->has_no_pending_requests();
}

quern::loom::ScreenSystem* App::create_screen_system() {
  return new FarmScreenSystem(dynamic_cast<Loom::WidgetManager*>(GetWidgetManager()), loom_resource_manager(),
                              cursor_manager_);
}

// Ids start at 0 and a removed one is not given out again: after 0 and 1, removing 0 makes the
// next id 2. An old id therefore cannot remove a newer callback.
int App::add_shutdown_callback(const ShutdownCallback& callback) {
  const int id = next_callback_id_++;
  shutdown_callbacks_[id] = callback;
  return id;
}

void App::remove_shutdown_callback(int id) { shutdown_callbacks_.erase(id); }

void App::set_after_update(const void* owner, const std::function<void()>& hook) {
  after_update_owner_ = owner;
  after_update_ = hook;
}

// The owner is only compared, never dereferenced. If A sets a hook, B replaces it and A then
// clears, the owners differ and B's hook stays.
void App::clear_after_update(const void* owner) {
  if (owner != after_update_owner_) return;
  after_update_owner_ = nullptr;
  after_update_ = nullptr;
}

}  // namespace quern::fern_hollow
