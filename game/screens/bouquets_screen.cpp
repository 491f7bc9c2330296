/*
 * Runs the popup where the player drags loose flowers into the current farm's bouquet orders and
 * is paid for full ones. The input handler turns cursor events into picks, moves and drops on the
 * shared flower area; a drop that completes an order leads to its sale, at once or, for a player's
 * first, when the screen is next activated. User flags record how far the tutorial has come and
 * limit dragging to one order and slot while it runs. The per-step update decides which balloon
 * may show, and drawing creates the price labels on its first pass.
 */
#include "game/screens/bouquets_screen.h"

#include <cmath>
#include <string>

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/product_bouquet_item.h"
#include "game/progress/user.h"
#include "game/screens/app.h"
#include "game/screens/frame_step.h"
#include "game/screens/place_tooltip.h"
#include "game/screens/shop_popup_makers.h"
#include "game/screens/tutorial_balloon.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace bouquets_screen_detail {

const std::string kPath = "root/bouquets_screen";
const char kTutorialFlower[] = "p_romashka_1";
const char kTutorialLocation[] = "location_1";
const char kTutorialGroup[] = "bouquets";
constexpr int kTutorialFlowers = 4;
constexpr int kBalloonGap = 20;
// The price label stands this far above its bouquet.
constexpr int kPriceLift = 8;
// How long the sum a bouquet paid stays on show.
constexpr float kPaidShowSeconds = 3.0f;

std::unique_ptr<quern::loom::TextSpotProp> make_caption(quern::loom::ScreenControl* root, const char* name) {
  return std::make_unique<quern::loom::TextSpotProp>(root, kPath + "/" + name, "", quern::loom::kLangPropertyManagerId,
                                                     quern::loom::kLangPropertyManagerId);
}

// False for a null item, for one that is not a product flower and for one without a product, so
// callers can pass a slot's item unchecked.
bool is_tutorial_flower(const BouquetItem* flower) {
  const auto* product_flower = dynamic_cast<const ProductBouquetItem*>(flower);
  return product_flower && product_flower->product() && product_flower->product()->name() == kTutorialFlower;
}

// Works in doubles so that the squares cannot overflow an int, then cuts the fraction: offsets 3
// and 4 give 5, offsets 1 and 1 give 1.
int whole_distance(const math::Point2<int>& a, const math::Point2<int>& b) {
  const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y);
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// Adding 0.5 before the cut rounds to the nearest whole price: 10 at a factor of 1.25 is 12.5 and
// sells for 13. Labels and payment balloons both use this result, so they agree.
int sale_price(Game& game, const Bouquet& bouquet) {
  return static_cast<int>(static_cast<float>(bouquet.price()) * game.skills().factor("sell_goods") + 0.5f);
}

}  // namespace bouquets_screen_detail

// ---- input --------------------------------------------------------------------------------------

BouquetsScreen::InputHandler::InputHandler(BouquetsScreen* screen, BouquetItems* area) : screen_(screen), area_(area) {}

quern::loom::EventFilterResult BouquetsScreen::InputHandler::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(dynamic_cast<const quern::loom::SelectPressEvent*>(&event) ||
                                        dynamic_cast<const quern::loom::SelectReleaseEvent*>(&event) ||
                                        dynamic_cast<const quern::loom::PositionEvent*>(&event));
}

// Returns false on each path, even after a pick or a drop, so the handler never claims an event
// for itself. Events already handled elsewhere, or without a position, are passed over.
quern::loom::EventHandleResult BouquetsScreen::InputHandler::handle_event(const quern::loom::events::Event& event) {
  const auto* cursor = dynamic_cast<const quern::loom::CursorEvent*>(&event);
  if (!cursor || event.handled_by() || !cursor->position()) return quern::loom::EventHandleResult(false);
  const math::Point2<int> corner = absolute_position();
  const math::Point2<int> point(cursor->position()->x - corner.x, cursor->position()->y - corner.y);
  // The far edges are outside: a width of 800 accepts x from 0 to 799.
  const bool inside =
      point.x >= 0 && point.y >= 0 && point.x < dimensions().width && point.y < dimensions().height;
  if (dynamic_cast<const quern::loom::SelectPressEvent*>(&event)) {
    on_press_(point, inside);
  } else if (dynamic_cast<const quern::loom::PositionEvent*>(&event)) {
    if (inside) {
      on_move_(point);
    } else {
      // The result of this drop is left unused: a bouquet it completes waits for a later drop.
      area_->drop();
      screen_->show_tutorial_balloon_(false);
    }
  } else if (inside) {
    // A release outside does nothing here, as a position event outside already drops the flower.
    on_release_();
  }
  return quern::loom::EventHandleResult(false);
}

void BouquetsScreen::InputHandler::on_press_(const math::Point2<int>& point, bool inside) {
  // Any press, even one outside the area, restarts the wait for the back hint and closes the
  // balloon with the sum paid.
  screen_->reset_back_hint_();
  if (inside && area_->pick(point)) screen_->show_tutorial_balloon_(true);
}

void BouquetsScreen::InputHandler::on_move_(const math::Point2<int>& point) {
  // The flower moves first and is aimed after. aim_ dereferences the held flower, so it may run
  // only while one is dragged.
  area_->move_to(point);
  if (area_->dragged_flower()) aim_(point);
}

// Searches the farm's orders for the nearest slot that takes the held flower's kind, makes it the
// target and snaps the flower once it is close enough. Of two fitting slots at distances 40 and 25
// the second wins; on a tie the one found first stays.
void BouquetsScreen::InputHandler::aim_(const math::Point2<int>& point) {
  const BouquetItemPtr held = area_->dragged_flower();
  Farm* farm = screen_->session_->game()->current_farm().get();
  if (!farm) return;
  Bouquet* nearest = nullptr;
  int nearest_slot = -1, nearest_distance = 0;
  for (int b = 0; b < farm->bouquet_count(); ++b) {
    // A negative tutorial index means no limit; otherwise just that order, and below just that
    // slot, is considered.
    if (screen_->tutorial_bouquet_ >= 0 && b != screen_->tutorial_bouquet_) continue;
    Bouquet& bouquet = farm->bouquet(b);
    for (int slot = 0; slot < bouquet.size(); ++slot) {
      if (screen_->tutorial_slot_ >= 0 && slot != screen_->tutorial_slot_) continue;
      const BouquetItemPtr placed = bouquet.placed_item(slot);
      // A slot already holding the dragged flower itself stays a candidate, so a snapped flower
      // can keep its own slot as the nearest one.
      if (!bouquet.slot_item(slot)->same_kind(*held) || (placed && placed != held)) continue;
      const int distance = bouquets_screen_detail::whole_distance(point, bouquet.slot_position(slot));
      if (!nearest || distance < nearest_distance) {
        nearest = &bouquet;
        nearest_slot = slot;
        nearest_distance = distance;
      }
    }
  }
  // With no fitting slot, the target set by an earlier move is left as it is.
  if (!nearest) return;
  area_->set_target(nearest->slot_item(nearest_slot).get(), nearest->slot_position(nearest_slot));
  // The target follows each move, but the snap is made once and not repeated while the flower
  // stays snapped.
  if (nearest_distance < kSnapDistance && !area_->is_snapped()) area_->snap(nearest, nearest_slot);
}

void BouquetsScreen::InputHandler::on_release_() {
  // Read before drop(), because the question is about the drag which drop() ends.
  const bool snapped = area_->is_snapped();
  Bouquet* completed = area_->drop();
  // Comes before the tutorial step. While "full_bouquet" is unset, the completed order is only
  // parked, so advance_tutorial_ still finds it in place with its slots filled and can end the
  // guide.
  if (completed) screen_->drop_completed_(completed);
  if (snapped) screen_->advance_tutorial_();
  screen_->show_tutorial_balloon_(false);
}

// ---- construction -------------------------------------------------------------------------------

BouquetsScreen::BouquetsScreen(GameSession* session)
    : FHBasicScreen(bouquets_screen_detail::kPath),
      session_(session),
      step_seconds_(frame_step_seconds(*session)),
      sell_control_(session->game(), [this](const InventoryItemPtr& unit) {
        sell_balloon_.reset();
        // fill_area_ creates the area later, in the constructor's body, hence the check.
        if (area_) area_->remove_product(boost::dynamic_pointer_cast<Product>(unit));
      }) {
  using namespace bouquets_screen_detail;
  quern::loom::ScreenControl* root = control();
  quern::loom::Skin& skin = quern::loom::skin();
  Game& game = *session->game();

  exit_button_ = std::make_unique<quern::loom::StringButton>(root, kPath + "/exit", "root/button_styles/normal", nullptr);
  exit_button_->set_on_click([this] { leave_(); });
  exit_button_->set_text(skin.text("root/button/back/@label"));

  screen_caption_ = make_caption(root, "screen_caption");
  bouquet_shop_caption_ = make_caption(root, "bouquet_shop_caption");
  own_basket_caption_ = make_caption(root, "own_basket_caption");
  bouquet_orders_caption_ = make_caption(root, "bouquet_orders_caption");

  // The farm shop under this popup stays as bright as it was.
  root->set_modal_fade(false);

  // The flag "bouquets" marks the guided part as over, so away from the tutorial location it is
  // set at once. The gift of flowers has to come before fill_area_, which copies what the
  // inventory holds at that moment.
  if (game.location() != kTutorialLocation) set_user_flag_("bouquets");
  if (!user_has_("bouquets")) give_tutorial_flowers_();
  fill_area_();

  // The handler gets a plain pointer to the area, so the area must already exist and must not be
  // replaced while the handler lives.
  input_handler_.reset(new InputHandler(this, area_.get()));
  input_handler_->set_position({0, 0});
  input_handler_->set_dimensions(root->dimensions());
  root->add_child(input_handler_.get());
  root->add_child(&sell_control_);
  // The sum hangs out to the right of the Sell all button, over the orders' shelf.
  sell_control_.set_on_sold_all(
      [this](int paid, const math::Point2<int>& at) { show_sum_balloon_("root/bouquets_screen/@sold_all", paid, at); });
  root->add_child(exit_button_.get());

  screen_caption_->text_spot()->set_text(skin.text(kPath + "/@flower_shop_caption"));
  bouquet_shop_caption_->text_spot()->set_text(skin.text(kPath + "/@bouquet_shop_caption"));
  own_basket_caption_->text_spot()->set_text(skin.text(kPath + "/@own_basket_caption"));
  bouquet_orders_caption_->text_spot()->set_text(skin.text(kPath + "/@bouquet_orders_caption"));

  if (Farm* farm = game.current_farm().get()) {
    // The skin's points count from 1, the orders from 0: order 0 stands at "bp1".
    for (int i = 0; i < farm->bouquet_count(); ++i)
      farm->bouquet(i).set_position(skin.position(kPath + "/bouquet_points/bp" + std::to_string(i + 1)));
  }

  TutorialTrigger& trigger = game.tutorial_trigger();
  // The topics only wait here; on_calculate asks the trigger to show them once this screen is on
  // top.
  for (const char* topic : {"bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4"}) trigger.add_topic(kTutorialGroup, topic);

  advance_tutorial_();

  // The callback captures this screen, so the destructor has to take the listener off again.
  inventory_listener_ = game.inventory_manager(Product()).add_change_listener(
      [this](const InventoryManager&) { sell_control_.update_slots(); });
  // The listener reports later changes only, so the slots get their first contents here.
  sell_control_.update_slots();
}

BouquetsScreen::~BouquetsScreen() {
  // The session may have lost its game by now, in which case there is no manager left to
  // unregister from.
  if (Game* game = session_->game()) game->inventory_manager(Product()).remove_change_listener(inventory_listener_);
  background_.reset();
  // The holder's updater moves the sell balloon.
  sell_balloon_props_.reset();
  tutorial_balloon_.reset();
  sell_balloon_.reset();
  back_balloon_.reset();
  // The root control comes from the base class and outlives this class's members, so each child is
  // unhooked before it is destroyed.
  if (input_handler_) input_handler_->remove_from_parent();
  input_handler_.reset();
  sell_control_.remove_from_parent();
  if (exit_button_) exit_button_->remove_from_parent();
}

// Tops the stock up instead of adding a fixed number: a player holding 1 gets 3 more, one holding
// 4 or more gets none. Reopening the screen therefore does not pile up flowers.
void BouquetsScreen::give_tutorial_flowers_() {
  Game& game = *session_->game();
  Product probe;
  probe.set_type(bouquets_screen_detail::kTutorialFlower);
  InventoryManager& products = game.inventory_manager(probe);
  // The stock is counted once, and the loop then counts its own additions.
  for (int held = products.count(probe); held < bouquets_screen_detail::kTutorialFlowers; ++held) {
    auto flower = boost::make_shared<Product>();
    flower->set_type(bouquets_screen_detail::kTutorialFlower);
    game.add_item(flower);
  }
}

void BouquetsScreen::fill_area_() {
  Game& game = *session_->game();
  // Created before the group is looked up, so an inventory without products still leaves an empty
  // area that the rest of the screen can use without a null check.
  area_ = boost::make_shared<BouquetItems>(&game);
  InventoryManager::ItemGroup* group = game.inventory_manager(Product()).group("product");
  if (!group) return;
  for (const auto& kind : group->items) {
    // Each unit becomes a loose flower of its own, so five of one kind can be dragged separately.
    for (const InventoryItemPtr& unit : kind.second) {
      const auto product = boost::dynamic_pointer_cast<Product>(unit);
      // A unit sold or used up a moment ago is gone already, whatever the list still holds.
      if (!product || product->is_removed()) continue;
      area_->add_flower(BouquetItemPtr(new ProductBouquetItem(product)));
    }
  }
}

// ---- users' flags -------------------------------------------------------------------------------

bool BouquetsScreen::user_has_(const char* flag) const {
  // Without a user every flag reads as unset, and set_user_flag_ does nothing.
  User* user = session_->user();
  return user && user->has_flag(flag);
}

void BouquetsScreen::set_user_flag_(const char* flag) {
  if (User* user = session_->user()) user->set_flag(flag);
}

// ---- steps --------------------------------------------------------------------------------------

void BouquetsScreen::on_calculate() {
  FHBasicScreen::on_calculate();
  // Under another popup the screen stands still: no balloon appears and neither the sum's time nor
  // the back hint's wait runs on.
  if (!is_top()) return;
  // A topic that was shown takes this step for itself; the balloons wait for a later one.
  if (session_->game()->tutorial_trigger().show_pending(*session_, bouquets_screen_detail::kTutorialGroup)) return;
  // Creates the hint when none is up. Once the guide is over, the call returns without making one.
  if (!tutorial_balloon_) show_tutorial_balloon_(false);
  if (paid_balloon_) {
    // Time is added in fixed steps per call, so the balloon goes on the first step at which the
    // total reaches 3 seconds.
    paid_time_ += step_seconds_;
    if (paid_time_ >= bouquets_screen_detail::kPaidShowSeconds) drop_paid_balloon_();
  }
  // One balloon at a time: the sum paid first, the hints after it.
  if (paid_balloon_) return;
  // Shown once per user, after the first full bouquet; the flag is set along with it and also lets
  // the back hint start its wait.
  if (!user_has_("bouquet_sell_showed") && user_has_("full_bouquet")) {
    set_user_flag_("bouquet_sell_showed");
    show_sell_balloon_();
  }
  update_back_hint_();
}

void BouquetsScreen::on_activated() {
  FHBasicScreen::on_activated();
  set_user_flag_("can_buy_water");
  set_user_flag_("sell_prod");
  Bouquet* pending = pending_bouquet_;
  // Cleared before anything else, so a later activation cannot bring the same order up again.
  pending_bouquet_ = nullptr;
  if (!pending) return;
  // Only an order still on offer and still full is paid for.
  Farm* farm = session_->game()->current_farm().get();
  if (!farm) return;
  // The kept pointer is compared by address first, and is_complete() is asked of the farm's own
  // order, so an order that has since gone is not dereferenced here.
  for (Bouquet& bouquet : farm->bouquets())
    if (&bouquet == pending && bouquet.is_complete()) sell_bouquet_(pending);
}

void BouquetsScreen::on_escape() { leave_(); }

// Shared by the exit button and Escape; without a screen system it does nothing.
void BouquetsScreen::leave_() {
  if (quern::screens::ScreenSystem* system = screen_system()) system->pop_top();
}

void BouquetsScreen::hide() {
  FHBasicScreen::hide();
  // Both the root's reference and the screen's own are given up. load_background sees that the
  // root has no image and loads it again when next called.
  control()->set_background_image(nullptr);
  background_.reset();
}

// ---- bouquets -----------------------------------------------------------------------------------

void BouquetsScreen::drop_completed_(Bouquet* completed) {
  // A player who has had the first full bouquet explained is paid at once. Otherwise the topic is
  // queued and the order parked until on_activated, so the explanation comes before the sale.
  if (user_has_("full_bouquet")) {
    sell_bouquet_(completed);
    return;
  }
  session_->game()->tutorial_trigger().add_topic(bouquets_screen_detail::kTutorialGroup, "full_bouquet");
  pending_bouquet_ = completed;
}

void BouquetsScreen::sell_bouquet_(Bouquet* bouquet) {
  Game& game = *session_->game();
  Farm* farm = game.current_farm().get();
  if (!farm || !bouquet) return;
  // The place is looked up before the order is handed in, because afterwards it is the only way to
  // find the order that follows. An order not on this farm is not sold.
  int index = -1;
  for (int i = 0; i < farm->bouquet_count(); ++i)
    if (&farm->bouquet(i) == bouquet) index = i;
  if (index < 0) return;
  game.notify_inventory_changed();
  // Worked out first, since submit_bouquet puts a new order, with a price of its own, in this
  // place.
  const int paid = bouquets_screen_detail::sale_price(game, *bouquet);
  farm->submit_bouquet(bouquet);
  // The new order took the sold one's place: its label moves over to it.
  Bouquet* fresh = &farm->bouquet(index);
  // From here on the old pointer serves only as a map key. If the new order has the same address,
  // the label already sits under the right key and needs only its text and position renewed.
  const auto label = price_spots_.find(bouquet);
  if (label != price_spots_.end() && fresh != bouquet) {
    price_spots_[fresh] = label->second;
    price_spots_.erase(bouquet);
  }
  update_price_label_(fresh);
  sell_control_.update_slots();
  // Comes after the label's update, because the balloon is placed by the label's rectangle.
  show_paid_balloon_(paid, fresh);
}

void BouquetsScreen::show_paid_balloon_(int paid, Bouquet* order) {
  // Pointing up at the order's price label, which the new order now shows.
  math::Point2<int> at(order->position().x, order->position().y - bouquets_screen_detail::kPriceLift);
  // Labels are made at the first draw; before that the balloon points just above the order. With a
  // label from 100 to 140 it points at x 120, on the label's lower edge.
  if (const quern::loom::StringSpot* label = price_spot(order)) {
    const quern::loom::BasicSpot::Rectangle& box = label->rectangle();
    at = math::Point2<int>((box.left + box.right) / 2, box.bottom);
  }
  show_sum_balloon_("root/bouquets_screen/@paid", paid, at);
}

void BouquetsScreen::show_sum_balloon_(const std::string& text_path, int paid, const math::Point2<int>& at) {
  // The hints give way to the sum, which is what the player looks for after a sale: the back
  // hint goes, the sell balloon waits hidden until the sum has gone.
  reset_back_hint_();
  // Has to follow reset_back_hint_, which closes any earlier sum and in doing so makes the sell
  // balloon visible again.
  if (sell_balloon_) sell_balloon_->hide();
  PlaceholderMap values;
  values.set_int(L"%price%", paid);
  paid_balloon_ = make_tutorial_balloon(text_path, values);
  // Hung below its point, the balloon leaves the shop's sign and the captions above the orders
  // in sight. It reaches out to the right, over the orders, unless that runs off the screen.
  paid_balloon_->mirror_vertically();
  // With a gap of 20, a balloon 300 wide and a root 1024 wide, a point at 700 reaches 980 and is
  // mirrored to the right; a point at 800 would reach 1080 and is not.
  if (at.x - bouquets_screen_detail::kBalloonGap + paid_balloon_->dimensions().width <= control()->dimensions().width)
    paid_balloon_->mirror_horizontally();
  place_tooltip(paid_balloon_.get(), at.x, at.y, bouquets_screen_detail::kBalloonGap);
  control()->add_child(paid_balloon_.get());
  paid_time_ = 0.0f;
}

void BouquetsScreen::update_price_label_(Bouquet* bouquet) {
  const auto label = price_spots_.find(bouquet);
  // An order without a label, as before the first draw, is left alone; on_draw calls this again
  // once it has made one.
  if (label == price_spots_.end()) return;
  PlaceholderMap values;
  values.set(L"%price%", std::to_wstring(bouquets_screen_detail::sale_price(*session_->game(), *bouquet)));
  quern::loom::StringSpot& spot = *label->second;
  spot.set_text(quern::loom::skin().text_with_placeholders("root/bouquet/@price", values));
  // Sized from the new text, so this must come after set_text: a price with more digits needs a
  // wider label.
  spot.set_dimensions(spot.text_size());
  spot.set_position({bouquet->position().x, bouquet->position().y - bouquets_screen_detail::kPriceLift});
}

quern::loom::StringSpot* BouquetsScreen::price_spot(const Bouquet* bouquet) const {
  const auto label = price_spots_.find(bouquet);
  return label == price_spots_.end() ? nullptr : label->second.get();
}

// ---- tutorial -----------------------------------------------------------------------------------

void BouquetsScreen::advance_tutorial_() {
  // Called at construction and after each snapped drop; once the guide is over it changes nothing.
  if (user_has_("bouquets")) return;
  Farm* farm = session_->game()->current_farm().get();
  // The guide hands out one kind of flower, so it can run only if every empty slot of the first
  // order takes that kind. Filled slots do not matter.
  bool guidable = farm && farm->bouquet_count() > 0;
  if (guidable) {
    const Bouquet& first = farm->bouquet(0);
    for (int slot = 0; slot < first.size(); ++slot)
      if (!first.placed_item(slot) && !bouquets_screen_detail::is_tutorial_flower(first.slot_item(slot).get()))
        guidable = false;
  }
  if (!guidable) {
    // All three flags are set, so a player who cannot be guided gets no drag hints and no sell
    // hint, and is paid for the first full bouquet at once.
    set_user_flag_("bouquets");
    set_user_flag_("bouquet_sell_showed");
    set_user_flag_("full_bouquet");
    return;
  }
  // Selling stays off while the guide runs, so that the flowers it needs are not sold; it comes
  // back when the last slot is filled.
  sell_control_.disable();
  tutorial_bouquet_ = 0;
  const Bouquet& first = farm->bouquet(0);
  // Moves on at least one slot and then past filled ones: from slot 0, with slot 1 filled and slot
  // 2 empty, it stops at 2.
  do {
    ++tutorial_slot_;
  } while (tutorial_slot_ < first.size() && first.placed_item(tutorial_slot_));
  if (tutorial_slot_ >= first.size()) {
    set_user_flag_("bouquets");
    // Negative indexes lift the limits in aim_, so orders and slots are no longer ruled out by the
    // guide.
    tutorial_bouquet_ = tutorial_slot_ = -1;
    area_->set_only_item(nullptr);
    sell_control_.set_enabled(true);
    tutorial_balloon_.reset();
    return;
  }
  BouquetItem* highlight = nullptr;
  for (const BouquetItemPtr& flower : area_->loose_items()) {
    if (bouquets_screen_detail::is_tutorial_flower(flower.get())) {
      highlight = flower.get();
      break;
    }
  }
  // show_tutorial_balloon_ reads this flower back through only_item() to point at it.
  area_->set_only_item(highlight);
}

// The root is given a plain pointer only. The caller owns the balloon and must keep the result for
// as long as it is to be seen.
std::unique_ptr<quern::loom::Tooltip> BouquetsScreen::make_balloon_(const char* text, const math::Point2<int>& at) {
  std::unique_ptr<quern::loom::Tooltip> balloon = make_tutorial_balloon(text);
  place_tooltip(balloon.get(), at.x, at.y, bouquets_screen_detail::kBalloonGap);
  control()->add_child(balloon.get());
  return balloon;
}

void BouquetsScreen::show_tutorial_balloon_(bool holding) {
  // The old balloon goes in every case, so a call after the guide has ended simply clears it.
  tutorial_balloon_.reset();
  if (user_has_("bouquets")) return;
  math::Point2<int> at(0, 0);
  Farm* farm = session_->game()->current_farm().get();
  if (holding) {
    // While a flower is held the hint points at the slot to fill, otherwise at the flower to take.
    // Both indexes are checked against the current farm, and the point stays at (0, 0) if they do
    // not fit.
    if (farm && tutorial_bouquet_ >= 0 && tutorial_bouquet_ < farm->bouquet_count()) {
      const Bouquet& bouquet = farm->bouquet(tutorial_bouquet_);
      if (tutorial_slot_ >= 0 && tutorial_slot_ < bouquet.size()) at = bouquet.slot_position(tutorial_slot_);
    }
    tutorial_balloon_ = make_balloon_("root/tutorial/@bouquet_drag_to_target", at);
  } else {
    if (const BouquetItem* highlighted = area_->only_item()) at = highlighted->position();
    tutorial_balloon_ = make_balloon_("root/tutorial/@bouquet_take_flower", at);
  }
}

void BouquetsScreen::show_sell_balloon_() {
  sell_balloon_.reset();
  sell_balloon_ = make_tutorial_balloon("root/tutorial/@bouquet_show_sell_button");
  sell_balloon_->mirror_horizontally();
  sell_balloon_->mirror_vertically();
  // The holder is kept as a member so that its updater can move the balloon when the position
  // property changes. The value returned now gives the first place.
  sell_balloon_props_ =
      std::make_unique<quern::loom::LoomPropertyHolder>("root/tutorial/bouquet_screen", quern::loom::kLangPropertyManagerId);
  const math::Point2<int> at = sell_balloon_props_->property(
      "sell_flower_tt_pos", math::Point2<int>(0, 0),
      quern::properties::make_property_value_updater<const math::Point2<int>&>(
          [this](const math::Point2<int>& moved) { place_sell_balloon_(moved); }));
  place_sell_balloon_(at);
  control()->add_child(sell_balloon_.get());
}

void BouquetsScreen::place_sell_balloon_(const math::Point2<int>& at) {
  // Selling a unit removes the balloon but leaves the holder, so the updater can still call this
  // with no balloon there.
  if (sell_balloon_) place_tooltip(sell_balloon_.get(), at.x, at.y, bouquets_screen_detail::kBalloonGap);
}

void BouquetsScreen::update_back_hint_() {
  if (back_balloon_ || !user_has_("bouquet_sell_showed")) return;
  // The wait grows only while no back balloon is up and the sell hint is done with; a press or a
  // new sum starts it from zero.
  back_hint_time_ += step_seconds_;
  if (back_hint_time_ < kBackHintDelay) return;
  back_hint_time_ = 0.0f;
  const math::Point2<int> corner = exit_button_->position();
  // Points at the middle of the button's top edge: a button at x 900 that is 100 wide gives 950.
  back_balloon_ = make_balloon_("root/tutorial/@bouquet_show_back",
                                math::Point2<int>(corner.x + exit_button_->dimensions().width / 2, corner.y));
}

// Ends the sum, whether by time or by a press, and lets the sell balloon hidden behind it return.
void BouquetsScreen::drop_paid_balloon_() {
  paid_balloon_.reset();
  if (sell_balloon_) sell_balloon_->set_visible(true);
}

void BouquetsScreen::reset_back_hint_() {
  back_hint_time_ = 0.0f;
  back_balloon_.reset();
  drop_paid_balloon_();
}

// ---- drawing ------------------------------------------------------------------------------------

void BouquetsScreen::load_background(Loom::Graphics*) {
  quern::loom::ScreenControl* root = control();
  // Keeps the image from being loaded again while the root still has one.
  if (root->background_image()) return;
  background_ = quern::loom::skin().load_image("data/game/bouquets/bouquets_back", false);
  root->set_background_image(background_);
}

void BouquetsScreen::on_draw(Loom::Graphics* g) {
  Farm* farm = session_->game()->current_farm().get();
  if (farm) {
    // Read before the loop, which fills the map itself. Tested inside it, the check would fail
    // from the second order on, and only the first would get a label. Later orders take over a
    // label in sell_bouquet_.
    const bool first_draw = price_spots_.empty();
    for (Bouquet& bouquet : farm->bouquets()) {
      bouquet.draw(g);
      if (!first_draw) continue;
      auto spot = std::make_shared<quern::loom::StringSpot>();
      spot->set_font(quern::loom::skin().find_font("root/bouquets_shop/font"));
      spot->set_color(Loom::Color(0, 0, 0));
      price_spots_[&bouquet] = spot;
      update_price_label_(&bouquet);
    }
  }
  for (const auto& label : price_spots_) label.second->draw(g);
  for (quern::loom::TextSpotProp* caption :
       {screen_caption_.get(), bouquet_shop_caption_.get(), own_basket_caption_.get(), bouquet_orders_caption_.get()})
    caption->text_spot()->draw(g);
  // Drawn last, so that the area's flowers lie over the orders, price labels and captions.
  area_->draw(g);
}

void install_bouquets_screen_maker() {
  bouquets_screen_maker().install([](GameSession* session) -> boost::shared_ptr<quern::screens::Screen> {
    // The constructor uses the session's game without a check, so without one no screen is made
    // and the caller gets an empty pointer.
    if (!session || !session->game()) return {};
    return boost::shared_ptr<quern::screens::Screen>(new BouquetsScreen(session));
  });
}

}  // namespace quern::fern_hollow
