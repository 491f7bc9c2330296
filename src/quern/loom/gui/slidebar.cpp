/*
 * Builds a slider from skin images or given ones and reports its movement to a callback. The
 * registry supplies the id and the shared listener that the base slider is constructed with; the
 * listener turns the id back into the widget and calls the function kept in its record.
 */
#include "src/quern/loom/gui/slidebar.h"

#include "framework/shell/widget_container.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skinned_widget.h"
#include "src/quern/loom/gui/widget_registry.h"

namespace quern::loom {

namespace {

using SlidebarRegistry = impl::WidgetRegistry<Slidebar, impl::Listener>;

}  // namespace

// The parent is borrowed, may be null, and is kept so that the destructor can leave it.
struct Slidebar::Record {
  std::string skin_path;
  std::function<void(int)> on_value;
  Loom::WidgetContainer* parent;
};

Slidebar::Images Slidebar::skin_images_(const std::string& skin_path) {
  std::shared_ptr<Loom::Image> thumb = skin().image(skin_path + "/thumb");
  return {skin().find_image(skin_path + "/track"), thumb};
}

Slidebar::Slidebar(Loom::WidgetContainer* parent, const std::string& skin_path)
    : Slidebar(parent, skin_path, skin_images_(skin_path)) {}

Slidebar::Slidebar(Loom::WidgetContainer* parent, const std::shared_ptr<Loom::Image>& track,
                   const std::shared_ptr<Loom::Image>& thumb)
    : Slidebar(parent, std::string(), Images(track, thumb)) {}

// The other constructors end here. A throw from this body does not run the destructor, hence the
// explicit erase below. Joining the parent comes last, so it never receives a widget whose placing
// failed.
Slidebar::Slidebar(Loom::WidgetContainer* parent, const std::string& skin_path, const Images& images)
    : Loom::Slider(images.first, images.second, SlidebarRegistry::instance().add(this), SlidebarRegistry::instance().listener()),
      record_(new Record{skin_path, nullptr, parent}) {
  if (!skin_path.empty()) {
    try {
      place_from_skin(*this, skin_path);
    } catch (...) {
      // The half-made widget gives its id up, so the listener never finds it.
      SlidebarRegistry::instance().erase(mId);
      throw;
    }
  }
  if (parent) parent->AddWidget(this);
}

// The id goes first, so the listener can no longer reach the widget; the record goes last because
// leaving the parent reads it.
Slidebar::~Slidebar() {
  SlidebarRegistry::instance().erase(mId);
  leave_parent(record_->parent, *this);
  record_.reset();
}

void Slidebar::Draw(Loom::Graphics* g) { Loom::Slider::Draw(g); }

void Slidebar::set_on_value(std::function<void(int)> on_value) { record_->on_value = std::move(on_value); }

namespace impl {

// The callback gets whole hundredths, cut rather than rounded: 0.756 gives 75. An id no longer
// registered or an unset callback is ignored.
void Listener::OnSliderValue(int id, double value) {
  Slidebar* bar = SlidebarRegistry::instance().find(id);
  if (bar && bar->record_->on_value) bar->record_->on_value(static_cast<int>(value * 100));
}

}  // namespace impl

}  // namespace quern::loom
