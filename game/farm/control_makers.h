#pragma once
// The in-game controls the farm makes while a game screen shows it, as far as the farm uses them,
// and the makers the controls' library installs. The farm owns what it makes.
#include <memory>
#include <string>

#include "game/screens/maker.h"
#include "src/quern/loom/gui/control.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class Farm;
class Game;
class Vegetation;

// The field of the game screen: draws the farm and hands it the player's clicks.
class FieldControl : public quern::loom::Control {
 public:
  using quern::loom::Control::Control;
  // The hint layer shows the hunger mark of a hungry plant.
  virtual void show_hunger_bar(Vegetation* vegetation) = 0;
};

// The panel with money, level and experience, and the button that asks for the game menu.
class ItemStatControl : public quern::loom::Control {
 public:
  ItemStatControl() = default;
  // The panel is a named control: its rectangle is kept under its name.
  ItemStatControl(quern::loom::Control* parent, const std::string& name, const std::string& group)
      : quern::loom::Control(parent, name, group) {}

  // The per-frame hook.
  virtual void advance_time(float seconds) = 0;
  virtual bool menu_requested() const = 0;
  virtual void clear_menu_request() = 0;
};

// The day's time and weather indicator.
class WhetherTimeControl : public quern::loom::Control {
 public:
  using quern::loom::Control::Control;
  virtual void set_day_length(float seconds) = 0;
  virtual void set_time_left(float seconds) = 0;
  virtual void set_weather(int weather_kind) = 0;
};

// The installed well.
class WellControl : public quern::loom::Control {
 public:
  using quern::loom::Control::Control;
  // The per-frame step of the pail's refill.
  virtual void update(float seconds) = 0;
  // A new day begins with a full pail.
  virtual void refill() = 0;
  // Its record inside the farm's record.
  virtual void write(quern::io::OStream& out) const = 0;
  virtual void read(quern::io::IStream& in) = 0;
  // The control's y + 50.
  virtual int draw_order() const = 0;
  // The pail among the field's objects; as a control it draws nothing of its own.
  virtual void draw_on_field(Loom::Graphics* g) { draw_at(g, position().x, position().y); }
  // The name of the skin group "root/game_screen/well_ctrl/" + name.
  virtual const std::string& pail_name() const = 0;
};

// The parameters of a newly installed well, as the well item passes them.
struct WellParameters {
  std::string pail_name;
  int delay = 0;
  int fill_time = 0;
  int water_capacity = 0;
  int pail_height = 0;
};

using FieldControlMaker = Maker<std::unique_ptr<FieldControl>(quern::loom::Control* parent, Farm& farm)>;
using ItemStatControlMaker = Maker<std::unique_ptr<ItemStatControl>(quern::loom::Control* parent, Game& game)>;
using WhetherTimeControlMaker =
    Maker<std::unique_ptr<WhetherTimeControl>(quern::loom::Control* parent, const std::string& skin_path)>;
// For the farm's loader: the record is read next.
using WellControlReaderMaker = Maker<std::unique_ptr<WellControl>(Farm& farm)>;
using WellControlMaker = Maker<std::unique_ptr<WellControl>(Farm& farm, const WellParameters& parameters)>;

FieldControlMaker& field_control_maker();
ItemStatControlMaker& item_stat_control_maker();
WhetherTimeControlMaker& whether_time_control_maker();
WellControlReaderMaker& well_control_reader_maker();
WellControlMaker& well_control_maker();

}  // namespace quern::fern_hollow
