/*
 * Supplies what shop items share: skill-adjusted prices, buy and sell boxes, and the purchase
 * dialog that grows out of a press. attach_shop_items makes the items and hands each its host;
 * make_purchase_dialog turns an item into a dialog, which PurchasePopup puts on a backdrop in that
 * host. Opening and closing animate a snapshot while the real control is hidden or already gone.
 * The animations and the press shield live in the caller's ControllerList, so that list must keep
 * running for the dialog to appear and for presses to return after a close.
 */
#include "game/screens/shop_item.h"

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/farm/come_up_control_from_point_controller.h"
#include "game/farm/controller_list.h"
#include "game/progress/game.h"
#include "game/progress/shop_item_set.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/controls_holder.h"
#include "game/screens/format_number.h"
#include "game/screens/resource_manager.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace shop_item_detail {

const char kDelimiterPath[] = "root/delimiter/@text";
const char kBoxPricePath[] = "root/shop_screen_farm/price/@text";
const char kDialogPricePath[] = "root/shop_screen_farm/buy_item_price/@text";
const char kBackdropPath[] = "root/buy_shop_item_screen/rubber_back";
const char kButtonStyle[] = "root/button_styles/shop";

// The system's double-click time: a press within it of the one that closed a dialog is the
// second half of a double click.
constexpr float kDoubleClickSeconds = 0.5f;

// Takes every press and double click on its host while it is a child, before the host's other
// children see them.
class ClickShield : public quern::loom::Control {
 public:
  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override {
    // Cursor moves and other events are left alone, so just the presses and double clicks are held
    // back.
    return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::SelectPressEvent*>(&event) ||
                                          dynamic_cast<const quern::loom::OpenEventA*>(&event));
  }
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event&) override {
    return quern::loom::EventHandleResult(true);
  }
};

// Keeps the shield in front of whatever the host gains meanwhile, and takes it away in time.
class ShieldTimer : public Controller {
 public:
  ShieldTimer(boost::shared_ptr<quern::loom::Control> shield, quern::loom::Control* host)
      : shield_(std::move(shield)), host_(host) {}
  void update(float seconds) override {
    left_ -= seconds;
    // Adding the shield again on each step is what keeps it in front. With steps of 0.2 the time
    // left goes 0.3, 0.1, -0.1: two re-adds, then removal. A shield someone else has already taken
    // off the host ends the timer early instead of being put back.
    if (left_ > 0.0f && shield_->parent() == host_) {
      host_->add_child(shield_.get());
      return;
    }
    shield_->remove_from_parent();
    finish();
  }

 private:
  // Shared with the popup, so the shield stays valid here after the popup has replaced it or is
  // gone.
  boost::shared_ptr<quern::loom::Control> shield_;
  quern::loom::Control* host_;
  float left_ = kDoubleClickSeconds;
};

int price_after(int base_price, float factor) {
  // The product in float, as the factor is, then rounded half up.
  return static_cast<int>(base_price * factor + 0.5);
}

}  // namespace shop_item_detail

std::shared_ptr<Loom::MemoryImage> control_snapshot(quern::loom::Control& control) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->Create(control.dimensions().width, control.dimensions().height);
  image->Clear();
  {
    // The inner block ends the drawing before the image is told that its bits changed. Drawing at
    // 0, 0 keeps the control's place in its parent out of the picture.
    Loom::Graphics g(image.get());
    control.draw_at(&g, 0, 0);
  }
  image->MarkBitsChanged();
  return image;
}

ShopItem::~ShopItem() = default;

void ShopItem::begin_hover() {
  // The flag changes before the hook runs, so is_hovered() already gives the new state inside
  // on_hover_start, and likewise in on_hover_end.
  hovered_ = true;
  on_hover_start();
}

void ShopItem::end_hover() {
  hovered_ = false;
  on_hover_end();
}

int buy_price(int base_price, Game& game) {
  return shop_item_detail::price_after(base_price, game.skills().factor("buy_goods"));
}

int sell_price(int base_price, Game& game) {
  return shop_item_detail::price_after(base_price, game.skills().factor("sell_goods"));
}

std::wstring price_text(const std::string& text_path, int price) {
  PlaceholderMap values;
  values.set(L"%price%", format_number(price, shop_item_detail::kDelimiterPath));
  return quern::loom::skin().text_with_placeholders(text_path, values);
}

// Starts from the present money, so the first changed() is false until the money moves; the first
// picture has to be chosen separately.
SeenMoney::SeenMoney(Game& game) : game_(game), money_(game.money()) {}

bool SeenMoney::changed() {
  // Compares with the amount at the last call, so money that goes from 100 to 80 and back between
  // two calls counts as unchanged.
  if (game_.money() == money_) return false;
  money_ = game_.money();
  return true;
}

ShopButtonSet::ShopButtonSet(Look look, boost::shared_ptr<ControlsHolder> holder)
    : look_(std::move(look)), holder_(holder ? std::move(holder) : boost::shared_ptr<ControlsHolder>(new ControlsHolder)) {}

ShopButtonSet::~ShopButtonSet() {
  // The children go before their box.
  price_label_.reset();
  button_.reset();
  if (holder_) holder_->remove_from_parent();
}

void ShopButtonSet::build(quern::loom::Control* host, boost::function<void()> on_click, int price) {
  namespace ql = quern::loom;
  // The controls are made once, but the click action and the price below are set on each call, so
  // building again after a price change adds no second box.
  if (!built()) {
    host->add_child(holder_.get());
    pictures_ = std::make_unique<ql::LoomPropertyHolder>(look_.images_path, ql::kLangPropertyManagerId);
    button_.reset(new ql::StringButton(holder_.get(), look_.button_path, shop_item_detail::kButtonStyle, nullptr));
    button_->set_text(ql::skin().text("root/button/" + look_.label + "/@label"));
    holder_->add_button(button_);
    if (!look_.price_path.empty()) {
      price_label_.reset(
          new ql::TextSpotProp(holder_.get(), look_.price_path, "", ql::kLangPropertyManagerId, ql::kLangPropertyManagerId));
      price_label_->text_spot()->set_rect_alignment_hor(1);
      holder_->add_text(price_label_);
    }
  }
  button_->set_on_click(std::move(on_click));
  if (price_label_) price_label_->text_spot()->set_text(price_text(shop_item_detail::kBoxPricePath, price));
}

// Money equal to the price is enough: 50 against 50 gives the buying picture.
void ShopButtonSet::choose_picture(int money, int price) { choose_picture(money >= price ? "buy_img" : "cant_buy_img"); }

void ShopButtonSet::choose_picture(const std::string& key) {
  // The property holder exists from the first build on; before that the call does nothing.
  if (!pictures_) return;
  holder_->set_image(ResourceManager::instance()->get_image("shop", pictures_->property_text(key, "", nullptr)));
  holder_->fit_to_image();
}

void ShopButtonSet::place(const math::Point2<int>& position) { holder_->set_position(position); }

math::Point2<int> ShopButtonSet::button_centre() const {
  const math::Point2<int>& box = holder_->position();
  const math::Point2<int>& at = button_->position();
  // The button's position is relative to the box, so both are added. A box at (100, 50) with a 41
  // by 20 button at (10, 20) gives (130, 80), the odd half pixel dropped. Needs a built box.
  return math::Point2<int>(box.x + at.x + button_->dimensions().width / 2, box.y + at.y + button_->dimensions().height / 2);
}

void ShopButtonSet::set_visible(bool visible) { holder_->set_visible(visible); }

PurchasePopup::PurchasePopup() = default;

PurchasePopup::~PurchasePopup() {
  // The growth callback and the shield timer may still share these controls, so they are taken off
  // the host here instead of waiting for the last owner to let go.
  if (backdrop_) backdrop_->remove_from_parent();
  if (shield_) shield_->remove_from_parent();
}

void PurchasePopup::open(quern::loom::Control* host, const boost::shared_ptr<quern::loom::Control>& content,
                         const math::Point2<int>& from, ControllerList& controllers) {
  namespace ql = quern::loom;
  // Leaves before touching the current backdrop, so an empty dialog from make_purchase_dialog does
  // not disturb one already open.
  if (!content) return;
  if (backdrop_) backdrop_->remove_from_parent();
  backdrop_.reset(new ql::Tooltip(shop_item_detail::kBackdropPath, ql::kCommonPropertyManagerId));
  backdrop_->set_content(content);
  const math::Dimensions2<int> host_size = host->dimensions();
  const math::Dimensions2<int> size = backdrop_->dimensions();
  // Uses the size read after the content went in. A 300 by 200 backdrop in an 800 by 600 host
  // lands at (250, 200).
  backdrop_->set_position(math::Point2<int>((host_size.width - size.width) / 2, (host_size.height - size.height) / 2));
  host->add_child(backdrop_.get());
  host_ = host;
  press_point_ = from;
  const std::shared_ptr<Loom::Image> snapshot = control_snapshot(*backdrop_);
  backdrop_->hide();
  // The real dialog shows once the snapshot has grown into its place.
  boost::shared_ptr<ql::Tooltip> shown = backdrop_;
  // The callback owns its own reference to the backdrop, so showing it stays valid even if the
  // popup was closed or opened anew before the growth ended.
  controllers.add(boost::shared_ptr<Controller>(new ComeUpControlFromPointController(
      snapshot, from, backdrop_->position(), size, kSeconds, [shown] { shown->set_visible(true); }, host, false)));
}

void PurchasePopup::close(ControllerList& controllers) { close_to(press_point_, controllers); }

void PurchasePopup::close_to(const math::Point2<int>& to, ControllerList& controllers) {
  // A second close finds the backdrop without a parent and does nothing, so it starts no second
  // animation or shield.
  if (!is_open()) return;
  // A shield left from an earlier close is removed first; its timer notices the missing parent and
  // ends, and the new shield gets the full time.
  if (shield_) shield_->remove_from_parent();
  shield_.reset(new shop_item_detail::ClickShield());
  host_->add_child(shield_.get());
  controllers.add(boost::shared_ptr<Controller>(new shop_item_detail::ShieldTimer(shield_, host_)));
  // Size, position and looks are taken while the backdrop is still on the host; from the removal
  // below, the animated picture alone stands for the dialog.
  const std::shared_ptr<Loom::Image> snapshot = control_snapshot(*backdrop_);
  controllers.add(boost::shared_ptr<Controller>(new ComeUpControlFromPointController(
      snapshot, to, backdrop_->position(), backdrop_->dimensions(), kSeconds, {}, host_, true)));
  backdrop_->remove_from_parent();
}

// The backdrop pointer is kept after a close, so it is the parent that tells whether the dialog is
// up.
bool PurchasePopup::is_open() const { return backdrop_ && backdrop_->parent(); }

bool PurchasePopup::shielding() const { return shield_ && shield_->parent(); }

boost::shared_ptr<quern::loom::Control> make_purchase_dialog(ShopItem& item, Game& game, boost::function<void()> on_buy,
                                                             boost::function<void()> on_cancel) {
  const std::shared_ptr<Loom::Image> picture = item.picture();
  if (!picture) return {};
  const int price = item.price();
  boost::shared_ptr<BuyShopItemControl> dialog(new BuyShopItemControl(
      picture, item.title(), price_text(shop_item_detail::kDialogPricePath, price), item.description()));
  // Decided once, when the dialog is made: money that changes while it is open neither adds nor
  // removes the buy action.
  if (price <= game.money()) dialog->set_on_buy(std::move(on_buy));
  dialog->set_on_cancel(std::move(on_cancel));
  return dialog;
}

std::vector<boost::shared_ptr<ShopItem>> attach_shop_items(const ShopItemSet& set, Game& game,
                                                           const std::vector<std::string>& names,
                                                           quern::loom::Control* host) {
  std::vector<boost::shared_ptr<ShopItem>> items;
  for (const std::string& name : names) {
    boost::shared_ptr<ShopItem> item = set.create(name);
    // Unlisted items are dropped before attach, so they never build boxes on the host.
    if (!item || !item->is_available(game)) continue;
    items.push_back(item);
    item->attach(host);
  }
  return items;
}

std::map<std::string, ShopItemKindMaker>& shop_item_kinds() {
  // Created on the first call, so a kind can register from a static initialiser in another source
  // file, whatever order those run in.
  static std::map<std::string, ShopItemKindMaker> kinds;
  return kinds;
}

void install_shop_item_set_maker() {
  // The maker captures nothing and builds a separate set for each game it is called with.
  shop_item_set_maker().install([](Game& game) { return std::make_unique<ShopItemSet>(game); });
}

void remove_shop_item_set_maker() { shop_item_set_maker().remove(); }

}  // namespace quern::fern_hollow
