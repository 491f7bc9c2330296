#pragma once
// The things the farm shop offers on its picture of the farm (the well, the water storage, the
// product storage, the ridges): the contract between the shop panel and each kind, and what
// every kind does alike: its price after the player's buying skill, its buy and sell boxes next
// to its objects, the money it saw last, and the purchase dialog rising from the pressed point.
// A purchase pays with Game::add_money of minus the price.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "q/math/point2.h"

namespace Loom {
class Graphics;
class Image;
class MemoryImage;
}  // namespace Loom
namespace quern::loom {
class Control;
class LoomPropertyHolder;
class StringButton;
class TextSpotProp;
class Tooltip;
}  // namespace quern::loom

namespace quern::fern_hollow {

class ControllerList;
class ControlsHolder;
class Game;
class ShopControl;
class ShopItemSet;

class ShopItem {
 public:
  ShopItem() = default;
  ShopItem(const ShopItem&) = delete;
  ShopItem& operator=(const ShopItem&) = delete;
  virtual ~ShopItem();

  // The frame step; true when the item's look changed and the shop must redraw.
  virtual bool update(float seconds) { return false; }
  // Onto the shop picture, in the host's coordinates.
  virtual void draw(Loom::Graphics* g) {}
  // The cursor moved while this item is the hovered one.
  virtual void on_cursor_move(const math::Point2<int>& cursor) {}
  // True when the item dealt with the press itself; false lets the shop open its purchase dialog.
  virtual bool on_click(ShopControl* host) { return false; }
  // The player confirmed the purchase: charge, apply to the farm, play the purchase sound.
  virtual void on_buy() {}
  // Reads title, description, price and pictures from the game as it is now.
  virtual void refresh() {}
  // The host shows the item: it keeps the host and builds its boxes as the host's children.
  virtual void attach(quern::loom::Control* host) {}
  // Whether the shop lists the item at all.
  virtual bool is_available(Game& game) { return true; }
  virtual const std::wstring& title() const = 0;
  // In money units, after the buying skill.
  virtual int price() const = 0;
  // Shown by the generic purchase dialog; empty: nothing to buy, no dialog.
  virtual std::shared_ptr<Loom::Image> picture() const = 0;
  virtual const std::wstring& description() const = 0;
  // Pressing the item must do nothing.
  virtual bool is_unavailable() const = 0;
  // A purchase dialog of the kind's own, newly made; empty for the generic one.
  virtual boost::shared_ptr<quern::loom::Control> create_buy_control() { return {}; }
  // The point in host coordinates lies on the item.
  virtual bool hit_test(const math::Point2<int>& point) const { return false; }
  // A new item of the same kind for the same game, not yet refreshed.
  virtual boost::shared_ptr<ShopItem> clone() const = 0;
  // The cursor manager's kind while the cursor is over the item (1 normal, 7 buy, 8 sell).
  virtual int cursor_kind() const = 0;
  virtual void on_hover_start() {}
  virtual void on_hover_end() {}

  void begin_hover();
  void end_hover();
  bool is_hovered() const { return hovered_; }

 private:
  bool hovered_ = false;
};

// The price of a thing whose data price is `base_price`, after the "buy_goods" skill: rounded
// half up. The product is taken in the factor's own float precision, so a factor of 0.9 makes
// 15 cost 13.5, rounded to 14, not 13.4999996 rounded to 13.
int buy_price(int base_price, Game& game);
// The same after the "sell_goods" skill.
int sell_price(int base_price, Game& game);
// The skin text at the path with "%price%" as the price in digit groups ("root/delimiter/@text").
std::wstring price_text(const std::string& text_path, int price);

// The control with its children as it looks now, whether shown or not, in a picture of its size.
std::shared_ptr<Loom::MemoryImage> control_snapshot(quern::loom::Control& control);

// The money a kind saw last, so that its frame step re-chooses its box pictures only when the
// money changed.
class SeenMoney {
 public:
  explicit SeenMoney(Game& game);
  // True once for each change of the game's money.
  bool changed();

 private:
  Game& game_;
  int money_;
};

// One buy or sell box of a kind next to its objects: a holder whose picture is named by a
// property holder ("buy_img" while the player can pay, else "cant_buy_img"; a picture of the
// shop group), a button labelled "root/button/<label>/@label" in the style
// "root/button_styles/shop", and optionally a price label centred in the box. The controls are
// made on the first build; later builds only re-bind the click and re-price.
class ShopButtonSet {
 public:
  struct Look {
    // The property holder naming the pictures, in the language property manager.
    std::string images_path;
    std::string button_path;
    std::string label;
    // Empty for a box without a price.
    std::string price_path;
  };

  // The holder may be a subclass of the plain one.
  explicit ShopButtonSet(Look look, boost::shared_ptr<ControlsHolder> holder = {});
  ~ShopButtonSet();
  ShopButtonSet(const ShopButtonSet&) = delete;
  ShopButtonSet& operator=(const ShopButtonSet&) = delete;

  // The first build adds the holder to the host. The price is shown as "root/shop_screen_farm/
  // price/@text" when the box has a price label.
  void build(quern::loom::Control* host, boost::function<void()> on_click, int price);
  bool built() const { return button_ != nullptr; }
  // "buy_img" when the money reaches the price, else "cant_buy_img".
  void choose_picture(int money, int price);
  // The picture named by that property of the holder; the box takes its size.
  void choose_picture(const std::string& key);
  void place(const math::Point2<int>& position);
  // The button's centre in the host's coordinates: a press on the button acts as a press there.
  math::Point2<int> button_centre() const;
  void set_visible(bool visible);

  const boost::shared_ptr<ControlsHolder>& holder() const { return holder_; }
  const boost::shared_ptr<quern::loom::StringButton>& button() const { return button_; }
  const boost::shared_ptr<quern::loom::TextSpotProp>& price_label() const { return price_label_; }
  // Made by the first build.
  quern::loom::LoomPropertyHolder& pictures() { return *pictures_; }

 private:
  Look look_;
  boost::shared_ptr<ControlsHolder> holder_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> pictures_;
  boost::shared_ptr<quern::loom::StringButton> button_;
  boost::shared_ptr<quern::loom::TextSpotProp> price_label_;
};

// A purchase dialog on its backdrop ("root/buy_shop_item_screen/rubber_back"), centred in the
// host, growing out of the pressed point and shrinking back into it. While it grows, a control
// of the animation takes the host's input.
class PurchasePopup {
 public:
  static constexpr float kSeconds = 0.15f;

  PurchasePopup();
  ~PurchasePopup();
  PurchasePopup(const PurchasePopup&) = delete;
  PurchasePopup& operator=(const PurchasePopup&) = delete;

  // A new backdrop around the content replaces the previous one; the animation joins the list.
  // Without content nothing opens.
  void open(quern::loom::Control* host, const boost::shared_ptr<quern::loom::Control>& content,
            const math::Point2<int>& from, ControllerList& controllers);
  // Back into the pressed point; the backdrop leaves the host at once. For the double-click time
  // after, presses on the host reach nothing: the second press of a double click on the dialog's
  // button must not act on what lay beneath the dialog.
  void close(ControllerList& controllers);
  void close_to(const math::Point2<int>& to, ControllerList& controllers);
  bool is_open() const;
  // Whether presses on the host are still held back after the last close.
  bool shielding() const;

  const boost::shared_ptr<quern::loom::Tooltip>& backdrop() const { return backdrop_; }
  const math::Point2<int>& press_point() const { return press_point_; }

 private:
  boost::shared_ptr<quern::loom::Tooltip> backdrop_;
  boost::shared_ptr<quern::loom::Control> shield_;
  quern::loom::Control* host_ = nullptr;
  math::Point2<int> press_point_;
};

// The generic purchase dialog of an item (price text "root/shop_screen_farm/buy_item_price/@text"),
// with the buy action only while the game's money reaches the price. Empty for an item without
// a picture.
boost::shared_ptr<quern::loom::Control> make_purchase_dialog(ShopItem& item, Game& game, boost::function<void()> on_buy,
                                                             boost::function<void()> on_cancel);

// The items of one visit to the shop: a fresh item of each name in order, kept only when the
// game lists it, each attached to the host. A name the set lacks is skipped.
std::vector<boost::shared_ptr<ShopItem>> attach_shop_items(const ShopItemSet& set, Game& game,
                                                           const std::vector<std::string>& names,
                                                           quern::loom::Control* host);

// The kinds the game's shop-item set is made of, by name; a kind registers its maker here.
using ShopItemKindMaker = std::function<boost::shared_ptr<ShopItem>(Game&)>;
std::map<std::string, ShopItemKindMaker>& shop_item_kinds();

// The game application gives every game its shop-item set for its lifetime.
void install_shop_item_set_maker();
void remove_shop_item_set_maker();

}  // namespace quern::fern_hollow
