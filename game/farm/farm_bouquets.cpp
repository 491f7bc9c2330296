// The farm's bouquet orders: the location's definitions bound from the game data, the slots
// filled from them in turn, and selling a completed bouquet.
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "q/split_list.h"
#include "game/progress/game.h"
#include "game/progress/product_bouquet_item.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace {
// At most this many orders are on offer at once.
constexpr size_t kMostBouquets = 4;
// refill_bouquet skips a definition whose list has any other number of names and leaves the slot
// as it was.
constexpr size_t kFlowersPerBouquet = 3;

[[noreturn]] void throw_bad_bouquet_subscript() { throw std::out_of_range("invalid vector<T> subscript"); }
}  // namespace

Bouquet& Farm::bouquet(int index) {
  if (index < 0 || static_cast<size_t>(index) >= bouquets_.size()) throw_bad_bouquet_subscript();
  return bouquets_[static_cast<size_t>(index)];
}

const Bouquet& Farm::bouquet(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= bouquets_.size()) throw_bad_bouquet_subscript();
  return bouquets_[static_cast<size_t>(index)];
}

// Registers for the location's bouquet_count. The holder is kept in a member, since the updater
// given to it captures this farm and serves beyond the call.
void Farm::bind_bouquet_set_() {
  namespace qp = quern::properties;
  const std::string group = "root/locations/" + name_ + "/bouquet_set";
  bouquet_set_holder_ = std::make_shared<quern::loom::LoomPropertyHolder>(group, quern::loom::kCommonPropertyManagerId);
  const int count = bouquet_set_holder_->property(
      "bouquet_count", 0, qp::make_property_value_updater<int>([this](int n) { set_bouquet_count_(n); }));
  // With no properties behind the holder, the returned count is applied by hand; otherwise that is
  // left to the updater above.
  if (!bouquet_set_holder_->properties()) set_bouquet_count_(count);
}

// Rebuilds the definitions from nothing, while slots already in bouquets_ stay. The groups are
// numbered from 1, so a count of 3 reads bouquet.1 to bouquet.3, and a count of 0 or less leaves
// no definitions.
void Farm::set_bouquet_count_(int count) {
  namespace qp = quern::properties;
  bouquet_set_.clear();
  const std::string group = "root/locations/" + name_ + "/bouquet_set";
  for (int n = 1; n <= count; ++n) {
    auto definition = std::make_shared<BouquetData>();
    BouquetData* raw = definition.get();
    definition->holder = std::make_shared<quern::loom::LoomPropertyHolder>(group + "/bouquet." + std::to_string(n),
                                                                          quern::loom::kCommonPropertyManagerId);
    // The definition joins the set before its names arrive, because set_bouquet_names_ counts the
    // set and may at once fill a slot from it.
    bouquet_set_.push_back(definition);
    // The raw pointer avoids a cycle: the definition owns the holder that is given this callback.
    const auto take = [this, raw](const std::string& text) { set_bouquet_names_(*raw, text); };
    const std::string text =
        definition->holder->property_text("bouquet", "", qp::make_property_value_updater<const std::string&>(take));
    if (!definition->holder->properties()) take(text);
  }
}

// Stores the names and may open one more slot. On a new farm with six named definitions the first
// four open slots 0 to 3, and the last two just wait for their turn.
void Farm::set_bouquet_names_(BouquetData& definition, const std::string& text) {
  split_list(definition.names, text);
  if (text.empty() || bouquets_.size() >= kMostBouquets) return;
  // A read farm keeps its slots: one is added only for a definition they do not yet cover.
  if (rebinding_bouquets_) {
    size_t defined = 0;
    // This definition is already counted. With three slots read back, definitions 1 to 3 add
    // nothing (3 >= 1, 2, 3), and a fourth makes 3 < 4 and opens a slot.
    for (const auto& entry : bouquet_set_) defined += entry->names.empty() ? 0 : 1;
    if (bouquets_.size() >= defined) return;
  }
  bouquets_.emplace_back();
  refill_bouquet(static_cast<int>(bouquets_.size()) - 1);
}

void Farm::refill_bouquet(int slot) {
  if (bouquet_set_.empty()) return;
  // Past the end the turn goes back to the middle, not to the start. Six definitions run 0 to 5,
  // then 3, 4, 5, 3 and so on; a single one gives 1 / 2 = 0 and repeats.
  if (static_cast<size_t>(next_bouquet_) >= bouquet_set_.size()) next_bouquet_ = static_cast<int32_t>(bouquet_set_.size() / 2);
  const BouquetData& definition = *bouquet_set_[static_cast<size_t>(next_bouquet_)];
  // The turn moves on before the names are checked, so the next call does not meet an unusable
  // definition again.
  ++next_bouquet_;
  if (definition.names.size() != kFlowersPerBouquet) return;
  Bouquet fresh;
  for (const std::string& name : definition.names) {
    auto product = boost::make_shared<Product>();
    product->set_type(name);
    fresh.add_slot(BouquetItemPtr(new ProductBouquetItem(product)));
  }
  Bouquet& old = bouquet(slot);
  fresh.set_position(old.position());
  fresh.layout();
  old = fresh;
}

// The slot is found by address, so the pointer must be to an element of bouquets_; a copy of a
// bouquet earns nothing.
void Farm::submit_bouquet(Bouquet* submitted) {
  for (size_t slot = 0; slot < bouquets_.size(); ++slot) {
    if (&bouquets_[slot] != submitted) continue;
    quern::loom::play_sound("data/sounds/bouquet_submited", false, true);
    const float paid = static_cast<float>(submitted->price()) * game_->skills().factor("sell_goods");
    // Adding 0.5 before the cut rounds to the nearest coin: a price of 50 at factor 1.25 is 62.5
    // and pays 63. Payment comes before the refill, which overwrites the bouquet that submitted
    // points to.
    game_->add_money(static_cast<int32_t>(paid + 0.5f));
    refill_bouquet(static_cast<int>(slot));
    return;
  }
}

// Starts the turns again: four slots take definitions 0 to 3 and the next turn is 4. Emptying
// first means that a slot whose definition is unusable ends up without its old flowers.
void Farm::reset_bouquets() {
  next_bouquet_ = 0;
  for (size_t slot = 0; slot < bouquets_.size(); ++slot) {
    // The flowers go; the slot keeps its place.
    Bouquet emptied;
    emptied.set_position(bouquets_[slot].position());
    bouquets_[slot] = emptied;
    refill_bouquet(static_cast<int>(slot));
  }
}

}  // namespace quern::fern_hollow
