#pragma once
// The base of a purchase dialog a shop item brings instead of the generic one. The shop gives it
// the action that closes it; the dialog calls close when the player is done.
#include <boost/function.hpp>

#include "src/quern/loom/gui/control.h"

namespace quern::fern_hollow {

class ShopItemOnClickControl : public quern::loom::Control {
 public:
  ShopItemOnClickControl();
  ~ShopItemOnClickControl() override;

  void set_on_close(const boost::function<void()>& on_close) { on_close_ = on_close; }
  // Nothing while no action was given.
  void close();

 private:
  boost::function<void()> on_close_;
};

}  // namespace quern::fern_hollow
