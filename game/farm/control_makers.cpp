/*
 * Each accessor keeps its maker in a function-local static, built on the first call, so a maker
 * installed through the returned reference is the same object attach_controls later asks for a
 * control.
 */
#include "game/farm/control_makers.h"

namespace quern::fern_hollow {

FieldControlMaker& field_control_maker() {
  static FieldControlMaker maker;
  return maker;
}

ItemStatControlMaker& item_stat_control_maker() {
  static ItemStatControlMaker maker;
  return maker;
}

WhetherTimeControlMaker& whether_time_control_maker() {
  static WhetherTimeControlMaker maker;
  return maker;
}

WellControlReaderMaker& well_control_reader_maker() {
  static WellControlReaderMaker maker;
  return maker;
}

WellControlMaker& well_control_maker() {
  static WellControlMaker maker;
  return maker;
}

}  // namespace quern::fern_hollow
