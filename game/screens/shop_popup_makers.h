#pragma once
// The screens the farm shop's items open over the shop, made by the code that builds each of
// them. Until a maker is installed the item opens nothing in its place.
#include <boost/shared_ptr.hpp>

#include "game/screens/maker.h"
#include "src/quern/loom/gui/screen.h"

namespace quern::fern_hollow {

class GameSession;

// The bouquets screen of the session's current farm, pushed as a popup by the product storage.
using BouquetsScreenMaker = Maker<boost::shared_ptr<quern::screens::Screen>(GameSession*)>;

BouquetsScreenMaker& bouquets_screen_maker();

}  // namespace quern::fern_hollow
