#pragma once
// What a product with bonus keys does at once when it is gathered, in place of being stored.
#include <memory>
#include <string>

namespace quern::fern_hollow {

class Game;

class Bonus {
 public:
  virtual ~Bonus();
  virtual void apply(Game& game) = 0;
  virtual std::shared_ptr<Bonus> clone() const = 0;
  // The key the factory knows the kind by.
  virtual std::string key() const = 0;
};

// One more water unit, when the water storage has room for it.
class AddWaterBonus : public Bonus {
 public:
  void apply(Game& game) override;
  std::shared_ptr<Bonus> clone() const override { return std::make_shared<AddWaterBonus>(); }
  std::string key() const override { return "add_water"; }
};

// Every plant of the current farm grows a product now.
class NewProductAllBonus : public Bonus {
 public:
  void apply(Game& game) override;
  std::shared_ptr<Bonus> clone() const override { return std::make_shared<NewProductAllBonus>(); }
  std::string key() const override { return "new_product_all"; }
};

// Every plant of the current farm is watered as by the player, without using water.
class PourAllBonus : public Bonus {
 public:
  void apply(Game& game) override;
  std::shared_ptr<Bonus> clone() const override { return std::make_shared<PourAllBonus>(); }
  std::string key() const override { return "pour_all"; }
};

}  // namespace quern::fern_hollow
