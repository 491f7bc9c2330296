/*
 * Passes skin paths and root controls to the toolkit's screen and drops Direct3D resources on
 * activation.
 */
#include "game/screens/fh_basic_screen.h"

#include "framework/d3d/d3d_interface.h"
#include "framework/shell/loom_app_base.h"
#include "game/screens/fh_screen_control.h"

namespace quern::fern_hollow {

FHBasicScreen::FHBasicScreen(const std::string& skin_path)
    : quern::loom::BasicScreen(skin_path, new FHScreenControl(skin_path, this)) {}

FHBasicScreen::FHBasicScreen(const std::string& skin_path, quern::loom::ScreenControl* control)
    : quern::loom::BasicScreen(skin_path, control) {}

FHBasicScreen::~FHBasicScreen() = default;

void FHBasicScreen::on_activated() {
  quern::loom::BasicScreen::on_activated();
  // Without an application, or when its device interface is not a D3DInterface, nothing is dropped
  // and the activation still counts as done.
  if (!Loom::CurrentApp) return;
  if (auto* d3d = dynamic_cast<Loom::D3DInterface*>(Loom::CurrentApp->GetD3DInterface())) d3d->DropDeviceResources();
}

}  // namespace quern::fern_hollow
