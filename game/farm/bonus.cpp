/*
 * Carries out bonuses on the running game. Each acts on the current farm and skips that step when
 * there is none; the water bonus also adds an item to the game.
 */
#include "game/farm/bonus.h"

#include "game/farm/farm.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/progress/game.h"

namespace quern::fern_hollow {

Bonus::~Bonus() = default;

// The unit is made before the check because the limit is asked of a Water object; at the limit it
// is dropped unused.
void AddWaterBonus::apply(Game& game) {
  boost::shared_ptr<Water> water(new Water());
  if (water->limit_reached(game)) return;
  game.add_item(water);
  if (boost::shared_ptr<Farm> farm = game.current_farm()) farm->water_storage().refresh_fill();
}

void NewProductAllBonus::apply(Game& game) {
  if (boost::shared_ptr<Farm> farm = game.current_farm()) farm->new_product_all();
}

void PourAllBonus::apply(Game& game) {
  if (boost::shared_ptr<Farm> farm = game.current_farm()) farm->pour_all();
}

}  // namespace quern::fern_hollow
