/*
 * Grows, draws and gathers the products on one plant, with the nodes and product choices taken
 * from the properties of the plant's kind. nodes_, node_states_ and slots_ run in parallel, one
 * index per node. A product on a node sits in its slot and in products_, and during its pop-up
 * also in growing_ as a raw pointer, so all three must be cleaned up together. load sizes the
 * vectors and has to run before grow can place anything; update then advances the pop-ups, draw
 * and cursor_kind read the slots, gather takes out what a click hits and new_day takes out
 * everything.
 */
#include "game/farm/saved_values.h"
#include "game/farm/product_on_vegetation.h"

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/transform.h"
#include "game/farm/controller_list.h"
#include "game/farm/farm.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/product.h"
#include "game/farm/random_fraction.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/user.h"
#include "platform/include/platform/crt.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace product_on_vegetation_detail {

constexpr int32_t kProductsRecordVersion = 1;
// A state of version 0 has no node_index; read leaves it at 0.
constexpr int32_t kStateVersion = 1;
constexpr char kKindFolder[] = "root/vegetations/";
constexpr double kPi = 3.14159265358979323846;

// The fraction is cut off, not rounded: (0,0) to (3,5) is 5.83 and gives 5. Against a whole-number
// radius, "distance < radius" still comes out as it would with the exact distance.
int truncated_distance(const math::Point2<int>& a, const math::Point2<int>& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace product_on_vegetation_detail

ProductOnVegetation::ProductOnVegetation(Vegetation* owner) : owner_(owner) {}

ProductOnVegetation::~ProductOnVegetation() = default;

// Each count is applied directly here, and the updater repeats the same rebuild on a later edit.
// The lambdas copy the path because the local strings are gone by then.
void ProductOnVegetation::load() {
  namespace qp = quern::properties;
  const std::string kind = product_on_vegetation_detail::kKindFolder + owner_->name();
  const std::string nodes_path = kind + "/nodes";
  nodes_holder_ = std::make_shared<quern::loom::LoomPropertyHolder>(nodes_path, "vegetation");
  const int nodes = nodes_holder_->property(
      "nodes_count", 0,
      qp::make_property_value_updater<int>([this, nodes_path](int count) { rebuild_nodes_(count, nodes_path); }));
  rebuild_nodes_(nodes, nodes_path);

  const std::string products_path = kind + "/products";
  products_holder_ = std::make_shared<quern::loom::LoomPropertyHolder>(products_path, "vegetation");
  const int listed = products_holder_->property(
      "available_products", 0, qp::make_property_value_updater<int>([this, products_path](int count) {
        rebuild_list_(count, default_products_, products_path);
      }));
  rebuild_list_(listed, default_products_, products_path);
}

// node_states_ keeps its old size until load resizes it; the drawing and hit loops are bounded by
// nodes_ and slots_, so they do not index it meanwhile.
void ProductOnVegetation::reset() {
  default_products_.clear();
  nodes_.clear();
  products_.clear();
  slots_.clear();
  growing_.clear();
}

// Every product on the plant is lost, since the slots are emptied first. load alone keeps the
// products of nodes that still exist.
void ProductOnVegetation::reload() {
  reset();
  load();
}

// Brings the three parallel vectors to the same length, taking a negative count as 0. Nodes are
// built anew, while states and slots stay at their index: going from 4 nodes to 2, slots 0 and 1
// keep their products and slots 2 and 3 lose theirs.
void ProductOnVegetation::rebuild_nodes_(int count, const std::string& path) {
  namespace qp = quern::properties;
  const size_t n = static_cast<size_t>(std::max(count, 0));
  node_states_.resize(n);
  nodes_.clear();
  for (size_t i = 1; i <= n; ++i) {
    auto node = std::make_shared<ProductNode>();
    const std::string node_path = path + "/node_" + std::to_string(i);
    node->holder = std::make_shared<quern::loom::LoomPropertyHolder>(node_path, "vegetation");
    // The node owns the holder that receives this updater, so capturing the shared pointer instead
    // could make the two keep each other alive. Nodes are separate heap objects, which keeps the
    // field addresses bound below valid when nodes_ grows.
    ProductNode* raw = node.get();
    const int listed = node->holder->property(
        "available_products", 0, qp::make_property_value_updater<int>([raw, node_path](int k) {
          rebuild_list_(k, raw->available_products, node_path);
        }));
    rebuild_list_(listed, node->available_products, node_path);
    node->offset = node->holder->property("offset", math::Vector2<int>(0, 0), qp::make_value_updater(&node->offset));
    node->base_angle = node->holder->property("base_angle", 0.0f, qp::make_value_updater(&node->base_angle));
    nodes_.push_back(node);
  }
  if (slots_.size() < n) {
    slots_.resize(n);
  } else {
    // The products of vanished nodes go with them.
    for (size_t i = n; i < slots_.size(); ++i) {
      // Shrinking slots_ alone would leave the product in products_ and growing_.
      if (slots_[i]) remove_product(slots_[i].get());
    }
    slots_.resize(n);
  }
}

// A count of 0 or less leaves the list empty, which for a node makes grow use the kind's default
// list. Entries are allocated one by one so that the addresses given to the updaters survive a
// reallocation of the vector.
void ProductOnVegetation::rebuild_list_(int count, AvailableList& list, const std::string& path) {
  namespace qp = quern::properties;
  list.clear();
  for (int j = 1; j <= count; ++j) {
    auto entry = std::make_shared<AvailableProduct>();
    entry->holder = std::make_shared<quern::loom::LoomPropertyHolder>(path + "/product_" + std::to_string(j), "vegetation");
    entry->probability = entry->holder->property("probability", 1.0f, qp::make_value_updater(&entry->probability));
    entry->product = entry->holder->property_text("product", "", qp::make_value_updater(&entry->product));
    list.push_back(entry);
  }
}

bool ProductOnVegetation::has_free_node() const {
  return std::any_of(slots_.begin(), slots_.end(), [](const ProductPtr& slot) { return !slot; });
}

bool ProductOnVegetation::has_plain_product() const {
  return std::any_of(products_.begin(), products_.end(),
                     [](const ProductPtr& product) { return product->bonuses().empty(); });
}

// Draws slot indexes at random and strikes out each occupied one, so it ends after at most
// slots_.size() draws. Returns -1 when all slots are taken or there are none.
int ProductOnVegetation::free_node_() const {
  std::vector<int> candidates;
  for (size_t i = 0; i < slots_.size(); ++i) candidates.push_back(static_cast<int>(i));
  while (!candidates.empty()) {
    const size_t k = static_cast<size_t>(platform::crt::rand()) % candidates.size();
    if (!slots_[static_cast<size_t>(candidates[k])]) return candidates[k];
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return -1;
}

void ProductOnVegetation::grow() {
  using namespace product_on_vegetation_detail;
  const int c = free_node_();
  if (c < 0) return;
  const ProductNode& node = *nodes_[static_cast<size_t>(c)];
  const AvailableList& list = node.available_products.empty() ? default_products_ : node.available_products;

  float sum = 0.0f;
  for (const auto& entry : list) sum += entry->probability;
  // Each entry covers a stretch as long as its probability, so the weights need not add up to 1.
  // With weights 1 and 3 and a fraction of 0.5, g is 2; the first entry covers 0 to 1 and the
  // second 1 to 4, so the second is chosen.
  const float g = random_fraction() * sum;
  std::string chosen;
  float d = 0.0f;
  for (const auto& entry : list) {
    if (d <= g && d + entry->probability > g) {
      chosen = entry->product;
      break;
    }
    d += entry->probability;
  }
  // No stretch matches when all weights are 0 or rounding puts g at the end of the sum; the last
  // entry is taken then.
  if (chosen.empty() && !list.empty()) chosen = list.back()->product;
  if (chosen.empty()) return;

  ProductPtr product(new Product());
  product->set_type(chosen);
  Game* game = owner_->game();
  if (game && !game->item_creator().knows(chosen)) game->item_creator().add_template(*product);

  const Ridge* ridge = owner_->ridge();
  const math::Point2<int> base =
      ridge ? math::Point2<int>(ridge->position()->x + owner_->image_offset().x,
                                ridge->position()->y + owner_->image_offset().y)
            : math::Point2<int>(owner_->image_offset().x, owner_->image_offset().y);
  const math::Point2<int>& product_offset = product->node_data(chosen).offset;
  // The top left corner of the picture: plant base, product offset and node offset added up.
  const math::Point2<int> start(base.x + product_offset.x + node.offset.x, base.y + product_offset.y + node.offset.y);

  if (product->shooting()) {
    // The clone falls to the ground; the slot stays free.
    const ProductPtr clone = boost::static_pointer_cast<Product>(product->clone());
    owner_->spawn_product(start, clone);
    if (game) game->game_events().product_appear(owner_, clone.get());
  } else {
    slots_[static_cast<size_t>(c)] = product;
    // Starts at a fifth of full size; at the 5 per second added in update, the pop-up lasts 0.16
    // seconds.
    growing_.emplace_back(product.get(), 0.2f);
    products_.push_back(product);
    const std::shared_ptr<Loom::Image> picture = product->image(chosen);
    const int half_w = picture ? picture->GetWidth() / 2 : 0;
    const int half_h = picture ? picture->GetHeight() / 2 : 0;
    // The stored position is the picture's centre: a start of (100, 50) and a 40 by 30 picture
    // give (120, 65).
    product->set_position(start.x + half_w, start.y + half_h);
    if (game) game->game_events().product_appear(owner_, product.get());
  }

  NodeState& state = node_states_[static_cast<size_t>(c)];
  // Drops the picture cached for the node's previous product; draw_product_ looks one up only when
  // this is null.
  state.image.reset();
  state.min_angle = product->orientation_min();
  state.max_angle = product->orientation_max();
  const float r1 = random_fraction();
  // A random angle from the product's range, turned by the node's base angle. For a range of -25
  // to 25, r1 = 0.5 and a base of 10 it is 50 * 0.5 + (-25 + 10) = 10.
  state.angle = (state.max_angle - state.min_angle) * r1 + (state.min_angle + node.base_angle);
  const float r2 = random_fraction();
  // Runs from -3 to -8 as r2 goes from 0 to 1.
  state.swing_speed = -(r2 * 5.0f + 3.0f);
  state.node_index = c;
}

// A product leaves growing_ once its scale reaches 1, and growth answers 1 for it from then on.
// With steps of 0.1 seconds a new product goes from 0.2 to 0.7, then to 1.2 and out.
void ProductOnVegetation::update(float seconds) {
  for (auto entry = growing_.begin(); entry != growing_.end();) {
    entry->second += seconds * 5.0f;
    if (entry->second < 1.0f) {
      ++entry;
      continue;
    }
    Product* product = entry->first;
    Game* game = owner_->game();
    const Ridge* ridge = owner_->ridge();
    // The picking lesson calls what it points at a bloom: a dew drop or another bonus is not
    // one. It points at the bloom that queued it, on the plant it acts on: a later bloom
    // queued in the same frame moves neither.
    if (game && ridge && ridge->farm() && product->bonuses().empty()) {
      const std::string group = "farm_" + ridge->farm()->name();
      const bool added = game->tutorial_trigger().add_topic(group, "flower");
      if (added) game->tutorial_trigger().set_topic_target(group, "flower", product->position());
      // Headless play has no session or user to keep the flag.
      GameSession* session = game->session();
      if (session && session->has_user()) session->user()->set_flag("first_flower");
      if (added) game->set_tutorial_vegetation(owner_);
    }
    entry = growing_.erase(entry);
  }
  for (NodeState& state : node_states_) state.previous_angle = state.angle;
}

float ProductOnVegetation::growth(const Product* product) const {
  for (const auto& entry : growing_) {
    if (entry.first == product) return entry.second;
  }
  return 1.0f;
}

// Gives 2 over a product and 0 elsewhere. The circle is centred on the node, without the product's
// picture offset; gather uses the same test, and the two must stay alike for the cursor to match
// what a click takes.
int ProductOnVegetation::cursor_kind(const math::Point2<int>& point, const math::Point2<int>& pos) const {
  for (size_t i = 0; i < nodes_.size() && i < slots_.size(); ++i) {
    if (!slots_[i]) continue;
    const math::Point2<int> c(pos.x + nodes_[i]->offset.x, pos.y + nodes_[i]->offset.y);
    if (product_on_vegetation_detail::truncated_distance(point, c) < slots_[i]->radius(slots_[i]->name())) return 2;
  }
  return 0;
}

bool ProductOnVegetation::gather(const math::Point2<int>& point, const math::Point2<int>& pos) {
  Game* game = owner_->game();
  if (!game) return false;
  Farm* farm = owner_->ridge()->farm();
  bool gathered = false;
  bool refused = false;
  for (size_t i = 0; i < nodes_.size() && i < slots_.size(); ++i) {
    // A copy, so the product stays alive while remove_product clears its slot and list entry.
    const ProductPtr product = slots_[i];
    if (!product) continue;
    const math::Point2<int> c(pos.x + nodes_[i]->offset.x, pos.y + nodes_[i]->offset.y);
    if (product_on_vegetation_detail::truncated_distance(point, c) >= product->radius(product->name())) continue;
    // Can come before the storage check because that check only holds back products without
    // bonuses.
    product->apply_bonuses(*game);
    if (product->bonuses().empty()) {
      if (refused || product->limit_reached(*game)) {
        // A full box keeps this and every later flower, but a bonus product under the same click
        // is not stored and still goes: neighbouring nodes' circles overlap, so a click on a drop
        // may touch a flower first.
        if (!refused) game->game_events().no_room(owner_, product.get());
        refused = true;
        continue;
      }
      farm->controllers().add(boost::make_shared<GatherProductEffectController>(c, product, farm));
    }
    game->game_events().product_harvest(owner_, product.get());
    game->add_item(product);
    // Has to follow add_item for the boxes to count the new product.
    farm->product_storage().refresh_fill();
    remove_product(product.get());
    gathered = true;
  }
  return gathered;
}

// A product that is not held here changes nothing. growing_ is cleaned by comparing addresses
// only, so it does not matter if the product was destroyed by the steps before.
void ProductOnVegetation::remove_product(Product* product) {
  products_.remove_if([product](const ProductPtr& held) { return held.get() == product; });
  for (ProductPtr& slot : slots_) {
    if (slot.get() == product) slot.reset();
  }
  growing_.erase(std::remove_if(growing_.begin(), growing_.end(),
                                [product](const std::pair<Product*, float>& entry) { return entry.first == product; }),
                 growing_.end());
}

// Nodes and their states stay; grow overwrites a state when its node is used again.
void ProductOnVegetation::new_day() {
  products_.clear();
  growing_.clear();
  for (ProductPtr& slot : slots_) slot.reset();
}

void ProductOnVegetation::draw(Loom::Graphics* graphics, const math::Point2<int>& pos) {
  const bool debug_marks = game_config_values().product_placement.value();
  for (size_t i = 0; i < nodes_.size() && i < slots_.size(); ++i) {
    const ProductNode& node = *nodes_[i];
    const math::Point2<int> c(pos.x + node.offset.x, pos.y + node.offset.y);
    if (slots_[i]) draw_product_(graphics, *slots_[i], node_states_[i], node, growth(slots_[i].get()), c, debug_marks);
    if (!debug_marks) continue;
    const Loom::Color colour = graphics->GetColor();
    graphics->SetColor(Loom::Color(0, 0, 255, 255));
    graphics->DrawLine(c.x - 5, c.y - 5, c.x + 5, c.y + 5);
    graphics->DrawLine(c.x + 5, c.y - 5, c.x - 5, c.y + 5);
    // The red line shows the base angle: 0 points straight up from the node, 90 to the left.
    const double b = node.base_angle * product_on_vegetation_detail::kPi / 180.0;
    graphics->SetColor(Loom::Color(255, 0, 0, 255));
    graphics->DrawLine(c.x, c.y, static_cast<int>(c.x - 20.0 * std::sin(b)), static_cast<int>(c.y - 20.0 * std::cos(b)));
    graphics->SetColor(colour);
  }
}

// On the screen the product is turned by its own orientation plus the node's base angle; on other
// destinations it is drawn upright. The state supplies only the cached picture, not its angle.
void ProductOnVegetation::draw_product_(Loom::Graphics* graphics, Product& product, NodeState& state,
                                        const ProductNode& node, float scale, const math::Point2<int>& c,
                                        bool debug_marks) {
  using product_on_vegetation_detail::kPi;
  if (!state.image) state.image = product.image(product.name());
  if (!state.image) return;
  Loom::Image* picture = state.image.get();
  const math::Point2<int>& off = product.node_data(product.name()).offset;
  const int x = c.x + off.x;
  const int y = c.y + off.y;
  const int w = picture->GetWidth();
  const int h = picture->GetHeight();
  if (graphics->IsScreenDestination()) {
    const float angle = product.orientation_to_zero() + node.base_angle;
    const float radians = static_cast<float>(angle * kPi / 180.0);
    // The picture is placed at c + off, so the node lies at -off inside it. Shifting by off before
    // scaling and turning, and back afterwards, makes the node the fixed point: with off (-10,
    // -30) the product grows from and turns about picture point (10, 30).
    Loom::Transform transform;
    transform.Translate(w * 0.5f, h * 0.5f);
    transform.Translate(static_cast<float>(off.x), static_cast<float>(off.y));
    transform.Scale(scale, scale);
    transform.Rotate(radians);
    transform.Translate(static_cast<float>(-off.x), static_cast<float>(-off.y));
    if (debug_marks) {
      graphics->SetTintImages(true);
      graphics->SetColor(Loom::Color(255, 255, 255, 220));
      graphics->DrawImageTransform(picture, transform, static_cast<float>(x), static_cast<float>(y));
      graphics->SetTintImages(false);
      graphics->SetColor(Loom::Color(0, 0, 0, 255));
      // A second copy 100 pixels higher, at full size and without the base angle, for comparison.
      Loom::Transform plain;
      plain.Translate(w * 0.5f, h * 0.5f);
      plain.Translate(static_cast<float>(off.x), static_cast<float>(off.y));
      plain.Rotate(static_cast<float>(product.orientation_to_zero() * kPi / 180.0));
      plain.Translate(static_cast<float>(-off.x), static_cast<float>(-off.y));
      graphics->DrawImageTransform(picture, plain, static_cast<float>(x), static_cast<float>(y - 100));
    } else if (scale < 0.99f) {
      graphics->DrawImageTransform(picture, transform, static_cast<float>(x), static_cast<float>(y));
    } else {
      // From 0.99 on the remaining scale is ignored; -off is the same pivot as above.
      graphics->DrawImageRotated(picture, x, y, angle * kPi / 180.0, -off.x, -off.y, nullptr);
    }
    return;
  }
  // The exact comparison works because growth returns the literal 1 for a product that is not
  // growing.
  if (scale == 1.0f) {
    graphics->DrawImage(picture, x, y);
    return;
  }
  // Sizes are rounded to the nearest pixel and the picture shrinks about its centre: a width of 41
  // at scale 0.5 becomes 21, drawn 10 pixels further right.
  const int w2 = static_cast<int>(scale * static_cast<float>(w) + 0.5f);
  const int h2 = static_cast<int>(scale * static_cast<float>(h) + 0.5f);
  graphics->DrawImage(picture, x + (w - w2) / 2, y + (h - h2) / 2, w2, h2);
}

// The order must match read. growing_ is not written, so a product saved during its pop-up comes
// back at full size.
void ProductOnVegetation::write(quern::io::OStream& stream) const {
  using namespace product_on_vegetation_detail;
  stream << kProductsRecordVersion;
  io::write_range(stream, products_.begin(), products_.end(), products_.size());
  io::write_range(stream, slots_.begin(), slots_.end(), slots_.size());
  if (!io::detail::write_count(stream, node_states_.size())) return;
  for (const NodeState& state : node_states_) {
    stream << kStateVersion << state.angle << state.min_angle << state.max_angle << state.node_index;
  }
}

void ProductOnVegetation::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream >> version;
  io::read_list(stream, products_);
  io::read_vector(stream, slots_);
  // These raw pointers belong to the products just replaced.
  growing_.clear();
  if (version > 0) {
    node_states_.clear();
    const uint32_t count = io::detail::read_count(stream, true);
    // Checked before the loop, so that a damaged count does not drive it.
    saved::in_range<uint32_t>(count, 0, saved::kCountLimit, "product node count");
    for (uint32_t i = 0; i < count && !io::detail::failed(stream); ++i) {
      NodeState state;
      int32_t state_version = 0;
      stream >> state_version >> state.angle >> state.min_angle >> state.max_angle;
      if (state_version > 0) stream >> state.node_index;
      for (const float angle : {state.angle, state.min_angle, state.max_angle}) saved::finite(angle, "product angle");
      state.previous_angle = state.angle;
      node_states_.push_back(state);
    }
  }
  // The kind's current data win: the node count trims or widens what was read.
  default_products_.clear();
  nodes_.clear();
  // With 5 slots read and 3 nodes in the kind, the last two slots lose their products; with 7
  // nodes, two empty slots are added.
  load();
}

}  // namespace quern::fern_hollow
