// Products on a plant's nodes: the weighted choice of the next product, the free node, the
// pop-up and its tutorial, gathering under a click with a full or roomy storage, the node count
// edited at run time, the record inside the plant's, and the three bonuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "field_planting.h"
#include "framework/d3d/d3d_screen_image.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/bonus_factory.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/farm.h"
#include "game/farm/flying_product.h"
#include "game/farm/obstacle.h"
#include "game/farm/product.h"
#include "game/farm/product_on_vegetation.h"
#include "game/farm/ridge.h"
#include "game/farm/ridge_rectangle_holder.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/farm/way_map.h"
#include "game/progress/common_param.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/registrations.h"
#include "game/progress/tutorial_trigger.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
using quern::math::Point2;
using ProductLog = std::vector<std::string>;

class ProductEvents : public fh::GameEventsListener {
 public:
  explicit ProductEvents(ProductLog& log) : log_(log) {}
  void on_product_appear(fh::Vegetation*, fh::Product* product) override { log_.push_back("appear " + product->name()); }
  void on_product_harvest(fh::Vegetation*, fh::Product* product) override {
    log_.push_back("harvest " + product->name());
  }
  void on_no_room(fh::Vegetation*, fh::Product* product) override { log_.push_back("no_room " + product->name()); }

 private:
  ProductLog& log_;
};

class ProductOnVegetationTest : public ::testing::Test {
 protected:
  explicit ProductOnVegetationTest(game_test::GameHarness::Renderer renderer = game_test::GameHarness::Renderer::recording)
      : harness_(1, renderer) {}

  void SetUp() override {
    fh::register_savable_game_classes();
    fh::CommonParam::reset_instance();
    ql::skin().load_resources("farm_storages");
    game_ = std::make_unique<fh::Game>("adventure");
    game_->set_location("storage_yard");
    farm_ = game_->current_farm();
    game_->game_events().add_listener(&events_);
    platform::crt::srand(5);
  }
  void TearDown() override {
    game_->game_events().remove_listener(&events_);
    farm_.reset();
    game_.reset();
    fh::CommonParam::reset_instance();
    fh::RidgeRectangleHolder::set_current_location("");
  }

  fh::Ridge& add_ridge(int x, int y) {
    auto obstacle = boost::make_shared<fh::Obstacle>(Point2<int>(0, 0), quern::math::Dimensions2<int>(50, 50), "",
                                                     quern::math::Vector2<int>(0, 0));
    auto ridge = boost::make_shared<fh::Ridge>(Point2<int>(x, y), quern::math::Dimensions2<int>(50, 50), obstacle,
                                               "root/locations/meadow/farm/ridges/at_start/ridge_1");
    ridge->attach(farm_.get(), farm_->way_map(), "meadow");
    ridge->set_installed(true);
    farm_->ridges().push_back(ridge);
    return *ridge;
  }

  boost::shared_ptr<fh::Vegetation> plant(const std::string& kind, fh::Ridge& ridge) {
    return field_test::plant(kind, ridge);
  }

  // The first n box and barrel places of the yard installed.
  void install(int boxes, int barrels) {
    farm_->product_storage().load_records();
    farm_->water_storage().load_records();
    for (int i = 0; i < boxes; ++i) farm_->product_storage().add_box();
    for (int i = 0; i < barrels; ++i) farm_->water_storage().add_barrel();
  }

  int held(const std::string& group_name) {
    fh::InventoryManager::ItemGroup* group = farm_->inventory_manager().group(group_name);
    return group ? group->total_count() : 0;
  }
  void fill_with(const std::string& product, int n) {
    for (int i = 0; i < n; ++i) {
      auto item = boost::make_shared<fh::Product>();
      item->set_type(product);
      game_->add_item(item);
    }
  }

  // Three products at full size, then the middle one grown again, popping up from 0.2.
  boost::shared_ptr<fh::Vegetation> plant_with_middle_popping() {
    auto triple = plant("triple", add_ridge(100, 200));
    for (int i = 0; i < 3; ++i) triple->products().grow();
    triple->products().update(1.0f);
    triple->products().remove_product(triple->products().slots()[1].get());
    triple->products().grow();
    return triple;
  }

  static std::vector<std::string> slot_names(const fh::Vegetation& vegetation) {
    std::vector<std::string> names;
    for (const auto& slot : vegetation.products().slots()) names.push_back(slot ? slot->name() : "");
    return names;
  }

  game_test::ResourcesFileScope resources_file_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_;
  boost::shared_ptr<fh::Farm> farm_;
  ProductLog log_;
  ProductEvents events_{log_};
};

TEST_F(ProductOnVegetationTest, TheNextProductIsChosenByItsWeightsIntervalWithTheLastAsFallback) {
  auto weighted = plant("weighted", add_ridge(100, 200));
  ASSERT_EQ(weighted->products().nodes().size(), 1u);
  ASSERT_EQ(weighted->products().nodes()[0]->available_products.size(), 3u);
  EXPECT_EQ(weighted->products().nodes()[0]->offset.x, 10);

  // Weights 1, 1, 2: the second draw of each seed gives G = r x 4.
  struct Case {
    unsigned seed;
    const char* expected;
  };
  for (const Case& c : {Case{3, "berry"}, Case{23377, "berry"} /* G just below 1 */,
                        Case{24944, "daisy"} /* just above 1 */, Case{12549, "daisy"} /* just below 2 */,
                        Case{14116, "tulip"} /* just above 2 */, Case{2, "tulip"},
                        Case{32638, "tulip"} /* rand 32767: G = 4, in no interval */}) {
    SCOPED_TRACE(c.seed);
    weighted->products().new_day();
    log_.clear();
    platform::crt::srand(c.seed);
    weighted->products().grow();
    EXPECT_EQ(slot_names(*weighted), (std::vector<std::string>{c.expected}));
    EXPECT_EQ(log_, (ProductLog{std::string("appear ") + c.expected}));
    EXPECT_TRUE(game_->item_creator().knows(c.expected)) << "the creator learns the kind";
  }
  {
    platform::crt::srand(32638);
    platform::crt::rand();
    ASSERT_EQ(platform::crt::rand(), 32767);
  }

  // All weights 0: always the last; an empty own list takes the kind's; no list at all, nothing.
  auto weightless = plant("weightless", add_ridge(200, 200));
  auto kind_listed = plant("kind_listed", add_ridge(300, 200));
  auto barren = plant("barren", add_ridge(400, 200));
  for (unsigned seed = 1; seed < 6; ++seed) {
    platform::crt::srand(seed);
    for (auto* vegetation : {weightless.get(), kind_listed.get(), barren.get()}) {
      vegetation->products().new_day();
      vegetation->products().grow();
    }
    EXPECT_EQ(slot_names(*weightless), (std::vector<std::string>{"daisy"}));
    EXPECT_EQ(slot_names(*kind_listed), (std::vector<std::string>{"iris"}));
    EXPECT_EQ(slot_names(*barren), (std::vector<std::string>{"", ""}));
  }
  EXPECT_TRUE(barren->products().has_free_node());
  EXPECT_FALSE(barren->has_products());

  // A shooting product leaves the node free; the node state is drawn all the same.
  auto shooter = plant("shooter", add_ridge(500, 200));
  log_.clear();
  shooter->products().grow();
  EXPECT_EQ(log_, (ProductLog{"appear bloom"}));
  EXPECT_FALSE(shooter->has_products());
  EXPECT_TRUE(shooter->products().has_free_node());
  EXPECT_TRUE(game_->item_creator().knows("bloom"));
  const fh::ProductOnVegetation::NodeState& state = shooter->products().node_states()[0];
  EXPECT_EQ(state.min_angle, -0.5f);
  EXPECT_EQ(state.max_angle, 0.75f);
  EXPECT_GE(state.angle, 1.5f);
  EXPECT_LE(state.angle, 2.75f);
}

// The window below a shooting plant: 200 pixels to either side of the start, from the ridge's
// row to 200 pixels below the start.
TEST_F(ProductOnVegetationTest, AShootingProductFallsToAFreeCellBelowThePlantOrIsLost) {
  // The field's walk grid of 25 by 15 pixel cells.
  fh::WayMap& grid = farm_->way_map();
  grid.reset(800, 600, 25, 15);
  fh::Ridge& ridge = add_ridge(500, 200);
  auto shooter = plant("shooter", ridge);
  // The ridge's position, the product's offset (4, -6) and the node's (0, 0).
  const Point2<int> start(ridge.position()->x + 4, ridge.position()->y - 6);
  const size_t controllers = farm_->controllers().controllers().size();
  shooter->products().grow();
  ASSERT_EQ(farm_->flying_products().size(), 1u);
  fh::FlyingProduct& flying = farm_->flying_products().front();
  ASSERT_TRUE(flying.product());
  EXPECT_EQ(flying.product()->name(), "bloom");
  ASSERT_TRUE(flying.vegetation());
  EXPECT_EQ(flying.vegetation()->name(), "shooter");
  ASSERT_TRUE(flying.drop_controller());
  const Point2<int> target = flying.drop_controller()->target();
  EXPECT_EQ(flying.product()->position(), target);
  EXPECT_GE(target.x, start.x - 200 - grid.cell_width());
  EXPECT_LE(target.x, start.x + 200);
  EXPECT_GE(target.y, ridge.position()->y - grid.cell_height());
  EXPECT_LE(target.y, start.y + 200);
  const fh::WayMap::NodeIndex cell = grid.cell_at(target.x, target.y);
  EXPECT_GT(grid.counter(cell.x, cell.y), 0) << "the landing cell is held";
  ASSERT_NE(grid.mark_cells(flying.grid_mark()), nullptr);
  EXPECT_EQ(farm_->controllers().controllers().size(), controllers + 1) << "the fall runs among the farm's controllers";
  EXPECT_EQ(farm_->controllers().controllers().back(), flying.drop_controller());

  // Every cell taken: twenty tries, then the product is lost; it was announced all the same.
  grid.occupy_rect(0, 0, 800, 600);
  log_.clear();
  shooter->products().grow();
  EXPECT_EQ(farm_->flying_products().size(), 1u);
  EXPECT_EQ(log_, (ProductLog{"appear bloom"}));

  // Cells larger than the window: no column or row lies between its ends, and the cell of its
  // first corner is the landing cell.
  grid.reset(800, 600, 1000, 1000);
  const fh::WayMap::NodeIndex first = grid.cell_at(start.x - 200, ridge.position()->y);
  ASSERT_EQ(first.x, grid.cell_at(start.x + 200, start.y).x);
  ASSERT_EQ(first.y, grid.cell_at(start.x, start.y + 200).y);
  shooter->products().grow();
  ASSERT_EQ(farm_->flying_products().size(), 2u);
  EXPECT_EQ(farm_->flying_products().back().drop_controller()->target(), grid.cell_position(first.x, first.y));
}

TEST_F(ProductOnVegetationTest, AGrownProductSitsCentredOnAFreeNodeAndPopsUpOnce) {
  fh::GameSession session(nullptr);
  std::shared_ptr<fh::User> user = session.users().create_user("ann");
  session.set_user(user);
  game_->set_session(&session);

  fh::Ridge& ridge = add_ridge(100, 200);
  auto triple = plant("triple", ridge);
  fh::ProductOnVegetation& products = triple->products();
  for (int i = 0; i < 3; ++i) products.grow();
  EXPECT_EQ(slot_names(*triple), (std::vector<std::string>{"dew", "berry", "berry"}));
  EXPECT_FALSE(products.has_free_node());
  EXPECT_TRUE(products.has_plain_product());

  // Nodes 0 and 2 taken: the next one goes to node 1 whatever the draw.
  for (unsigned seed = 1; seed < 30; ++seed) {
    products.remove_product(products.slots()[1].get());
    ASSERT_EQ(products.products().size(), 2u);
    platform::crt::srand(seed);
    products.grow();
    ASSERT_TRUE(products.slots()[1]) << seed;
  }

  // Centred on its node: ridge + image offset + node offset + half the picture.
  const fh::ProductOnVegetation::ProductPtr berry = products.slots()[2];
  const std::shared_ptr<Loom::Image> picture = berry->image("berry");
  ASSERT_TRUE(picture);
  const Point2<int> at = *ridge.position();
  EXPECT_EQ(berry->position(), (Point2<int>(at.x - 20 + 80 + picture->GetWidth() / 2, at.y - 30 + picture->GetHeight() / 2)));
  EXPECT_EQ(products.node_states()[2].node_index, 2);
  EXPECT_EQ(products.node_states()[2].angle, -30.0f) << "orientation 0 to 0 around the base angle";
  EXPECT_GE(products.node_states()[2].swing_speed, -8.0f);
  EXPECT_LE(products.node_states()[2].swing_speed, -3.0f);

  // The pop-up: 0.2 at first, full size within 0.16 s; the flower topic and flag once a bloom
  // is (a berry: the first node's drops are no bloom).
  for (unsigned seed = 1; seed < 30; ++seed) {
    products.new_day();
    platform::crt::srand(seed);
    products.grow();
    if (products.products().front()->name() == "berry") break;
  }
  const fh::Product* fresh = products.products().front().get();
  ASSERT_EQ(fresh->name(), "berry");
  EXPECT_EQ(products.growth(fresh), 0.2f);
  products.update(0.1f);
  EXPECT_FLOAT_EQ(products.growth(fresh), 0.7f);
  EXPECT_FALSE(user->has_flag("first_flower"));
  EXPECT_EQ(game_->tutorial_vegetation(), nullptr);
  products.update(0.07f);
  EXPECT_EQ(products.growth(fresh), 1.0f);
  EXPECT_TRUE(user->has_flag("first_flower"));
  EXPECT_EQ(game_->tutorial_vegetation(), triple.get());
  Point2<int> target;
  ASSERT_TRUE(game_->tutorial_trigger().topic_target("farm_storage_yard", "flower", target));
  EXPECT_EQ(target, fresh->position());
  EXPECT_FALSE(game_->tutorial_trigger().add_topic("farm_storage_yard", "flower")) << "queued once";

  // Without a session nothing reads through an empty user.
  game_->set_session(nullptr);
  products.new_day();
  products.grow();
  products.update(1.0f);
  EXPECT_EQ(products.growth(products.products().front().get()), 1.0f);
  session.set_user(nullptr);
}

// The picking lesson calls what it points at a bloom: a dew drop popping up first queues
// nothing. Two blooms popping up in one frame leave it on the first, its point and its plant.
TEST_F(ProductOnVegetationTest, ThePickingLessonWaitsForABloomAndStaysOnTheFirstOne) {
  fh::GameSession session(nullptr);
  std::shared_ptr<fh::User> user = session.users().create_user("ann");
  session.set_user(user);
  game_->set_session(&session);
  fh::TutorialTrigger& trigger = game_->tutorial_trigger();

  auto dewy = plant("dewy", add_ridge(100, 200));
  dewy->products().grow();
  dewy->products().update(1.0f);
  ASSERT_EQ(slot_names(*dewy), (std::vector<std::string>{"dew"}));
  Point2<int> target(-1, -1);
  EXPECT_FALSE(trigger.topic_target("farm_storage_yard", "flower", target));
  EXPECT_FALSE(user->has_flag("first_flower"));
  EXPECT_EQ(game_->tutorial_vegetation(), nullptr);
  EXPECT_EQ(trigger.queue().count("farm_storage_yard"), 0u) << "not queued by the drop";

  auto first = plant("kind_listed", add_ridge(200, 200));
  auto second = plant("weighted", add_ridge(300, 200));
  first->products().grow();
  second->products().grow();
  first->products().update(1.0f);
  second->products().update(1.0f);
  ASSERT_TRUE(trigger.topic_target("farm_storage_yard", "flower", target));
  EXPECT_EQ(target, first->products().products().front()->position());
  EXPECT_NE(target, second->products().products().front()->position());
  EXPECT_EQ(game_->tutorial_vegetation(), first.get());
  EXPECT_TRUE(user->has_flag("first_flower"));
  session.set_user(nullptr);
}

TEST_F(ProductOnVegetationTest, AClickGathersNodeByNodeUntilTheStorageRefusesAPlainProduct) {
  install(1, 1);
  const int capacity = farm_->product_capacity();
  const int water_room = farm_->water_capacity();
  ASSERT_GT(capacity, 0);
  ASSERT_GT(water_room, 1);
  fill_with("daisy", capacity);
  for (int i = 0; i < water_room - 1; ++i) game_->add_item(boost::make_shared<fh::Water>());

  fh::Ridge& ridge = add_ridge(100, 200);
  auto triple = plant("triple", ridge);
  for (int i = 0; i < 3; ++i) triple->products().grow();
  log_.clear();
  // The drawing position: the ridge's plus the kind's image offset.
  const Point2<int> pos(ridge.position()->x - 20, ridge.position()->y - 30);
  EXPECT_EQ(triple->products().cursor_kind(Point2<int>(pos.x + 20, pos.y), pos), 2);
  EXPECT_EQ(triple->products().cursor_kind(Point2<int>(pos.x + 20, pos.y + 30), pos), 0);

  // Between nodes 0 and 1: the bonus product goes in spite of the full storage, the berry not.
  const size_t controllers = farm_->controllers().controllers().size();
  EXPECT_FALSE(triple->action(Point2<int>(pos.x + 20, pos.y), ridge, *game_)) << "gathered, not watered";
  EXPECT_EQ(log_, (ProductLog{"harvest dew", "no_room berry"}));
  EXPECT_EQ(slot_names(*triple), (std::vector<std::string>{"", "berry", "berry"}));
  EXPECT_EQ(held("water"), water_room) << "two water bonuses with room for one";
  EXPECT_EQ(held("product"), capacity) << "a bonus product is not stored";
  EXPECT_EQ(farm_->controllers().controllers().size(), controllers) << "no flight for a product not stored";

  // With room, the berry flies into the box.
  farm_->inventory_manager().group("product")->items["daisy"].front()->mark_removed();
  game_->remove_marked_items();
  log_.clear();
  EXPECT_TRUE(triple->products().gather(Point2<int>(pos.x + 40, pos.y), pos));
  EXPECT_EQ(log_, (ProductLog{"harvest berry"}));
  EXPECT_EQ(slot_names(*triple), (std::vector<std::string>{"", "", "berry"}));
  EXPECT_EQ(held("product"), capacity);
  EXPECT_EQ(farm_->controllers().controllers().size(), controllers + 1);
  EXPECT_FALSE(triple->products().gather(Point2<int>(pos.x + 40, pos.y + 100), pos));
}

// A full box and a drop whose circle overlaps an earlier flower's: a click nearer the drop, inside
// both circles, refuses the flower once and still picks the drop.
TEST_F(ProductOnVegetationTest, AFullBoxStillLetsAClickPickADropBehindAFlowerUnderThePointer) {
  install(1, 1);
  fill_with("daisy", farm_->product_capacity());
  fh::Ridge& ridge = add_ridge(100, 200);
  auto pair = plant("flower_then_dew", ridge);
  for (int i = 0; i < 2; ++i) pair->products().grow();
  ASSERT_EQ(slot_names(*pair), (std::vector<std::string>{"berry", "dew"}));
  const int water = held("water");
  log_.clear();
  const Point2<int> pos(ridge.position()->x - 20, ridge.position()->y - 30);
  EXPECT_TRUE(pair->products().gather(Point2<int>(pos.x + 18, pos.y), pos));
  EXPECT_EQ(log_, (ProductLog{"no_room berry", "harvest dew"}));
  EXPECT_EQ(slot_names(*pair), (std::vector<std::string>{"berry", ""}));
  EXPECT_EQ(held("water"), water + 2);
  EXPECT_EQ(held("product"), farm_->product_capacity());
}

TEST_F(ProductOnVegetationTest, EditingTheNodeCountDropsTheProductsOfVanishedNodesAndAddsFreeOnes) {
  auto triple = plant("triple", add_ridge(100, 200));
  for (int i = 0; i < 3; ++i) triple->products().grow();
  ql::LoomPropertyHolder nodes("root/vegetations/triple/nodes", "vegetation");
  nodes.property("nodes_count", 0, {});
  nodes.properties()->property("nodes_count")->set_value("1");
  EXPECT_EQ(slot_names(*triple), (std::vector<std::string>{"dew"}));
  EXPECT_EQ(triple->products().products().size(), 1u);
  EXPECT_EQ(triple->products().node_states().size(), 1u);
  nodes.properties()->property("nodes_count")->set_value("3");
  EXPECT_EQ(slot_names(*triple), (std::vector<std::string>{"dew", "", ""}));
  EXPECT_EQ(triple->products().nodes().size(), 3u);
  EXPECT_EQ(triple->products().nodes()[2]->base_angle, -30.0f);
}

TEST_F(ProductOnVegetationTest, ThePlantsRecordKeepsItsProductsAndTheKindTrimsThemWhenRead) {
  fh::Ridge& ridge = add_ridge(100, 200);
  auto triple = plant("triple", ridge);
  for (int i = 0; i < 3; ++i) triple->products().grow();
  triple->products().remove_product(triple->products().slots()[1].get());
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    ridge.write(out);
    ASSERT_EQ(out.state(), 0);
  }
  fh::Ridge back;
  std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  back.read(in);
  ASSERT_EQ(in.state(), 0);
  ASSERT_TRUE(back.vegetation());
  const fh::ProductOnVegetation& read = back.vegetation()->products();
  EXPECT_EQ(slot_names(*back.vegetation()), (std::vector<std::string>{"dew", "", "berry"}));
  ASSERT_EQ(read.products().size(), 2u);
  EXPECT_EQ(read.products().back(), read.slots()[2]) << "one object in the list and the slot";
  EXPECT_EQ(read.growth(read.slots()[2].get()), 1.0f) << "shown at full size";
  EXPECT_EQ(read.node_states()[2].angle, triple->products().node_states()[2].angle);
  EXPECT_EQ(read.node_states()[2].node_index, 2);
  EXPECT_EQ(read.node_states()[2].previous_angle, read.node_states()[2].angle);
  EXPECT_EQ(read.nodes().size(), 3u) << "the kind bound again";
}

// A version-0 record has no node states; counts may come with the -2 escape before them.
TEST_F(ProductOnVegetationTest, AnOlderProductsRecordReadsWithoutNodeStatesAndTheCountEscape) {
  auto triple = plant("triple", add_ridge(100, 200));
  for (int i = 0; i < 3; ++i) triple->products().grow();
  const float angle = triple->products().node_states()[2].angle;
  for (int32_t version : {0, 1}) {
    SCOPED_TRACE(version);
    std::stringbuf sink(std::ios::out | std::ios::binary);
    {
      quern::io::OStream out(&sink);
      const int32_t escape = -2, none = 0, sentinel = 77;
      out << version << escape << none << none;  // no products, no slots
      if (version > 0) out << escape << none;     // no node states
      out << sentinel;
    }
    std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    triple->products().read(in);
    int32_t next = 0;
    in >> next;
    EXPECT_EQ(next, 77) << "the record ends where it should";
    EXPECT_EQ(slot_names(*triple), (std::vector<std::string>{"", "", ""}));
    EXPECT_FALSE(triple->has_products());
    EXPECT_EQ(triple->products().node_states().size(), 3u) << "resized to the kind's nodes";
    if (version == 0) {
      EXPECT_EQ(triple->products().node_states()[2].angle, angle) << "the states stay as they were";
    }
  }
}

// Older plant records typed field by field: version 0 kept the remaining upgrade as a whole
// number, and neither knew the first-product flag. The kind's data win after the read, except a
// smaller remaining upgrade.
TEST_F(ProductOnVegetationTest, OlderPlantRecordsCarryTheirProductsRecordAfterTheReservedText) {
  struct Case {
    int32_t version;
    float upgrade_left;
    float expected_upgrade_left;
  };
  for (const Case& c : {Case{0, 5.0f, 3.0f}, Case{1, 1.5f, 1.5f}}) {
    SCOPED_TRACE(c.version);
    std::stringbuf sink(std::ios::out | std::ios::binary);
    {
      quern::io::OStream out(&sink);
      const int32_t base_version = 0, none = 0, delay = 9;
      out << c.version << base_version << false << std::string("bud") << int32_t(1) << int32_t(2);
      if (c.version == 0)
        out << static_cast<int32_t>(c.upgrade_left);
      else
        out << c.upgrade_left;
      out << std::string("sprout") << delay << delay << delay << delay << 2.5f << 4.0f << int32_t(7) << int32_t(1)
          << int32_t(1) << std::string("");
      out << int32_t(1) << none << none << none;  // products v1: nothing grows, no node states
      out << 1.25f << 6.0f << 8.0f << true << false << int32_t(77);
    }
    fh::Vegetation read;
    std::stringbuf source(sink.str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    read.read(in);
    int32_t next = 0;
    in >> next;
    ASSERT_EQ(next, 77) << "the record ends where it should";
    EXPECT_EQ(read.name(), "bud");
    EXPECT_EQ(read.upgrade_left(), c.expected_upgrade_left);
    EXPECT_EQ(read.current_life(), 2.5f);
    EXPECT_EQ(read.min_product_delay(), 5) << "the kind's data win";
    EXPECT_EQ(read.image_offset().x, -24);
    EXPECT_EQ(read.product_timer(), 1.25f);
    EXPECT_EQ(read.hunger_time(), 8.0f);
    EXPECT_TRUE(read.needs_water());
    EXPECT_TRUE(read.early_first_product()) << "as a new plant has it";
    EXPECT_FALSE(read.has_products());
  }
}

// Three products on a memory image, one of them still popping up: stretched about its centre,
// never rotated there.
TEST_F(ProductOnVegetationTest, AFrameOfProductsOnTheirNodesPoppingAndFull) {
  auto triple = plant_with_middle_popping();
  triple->products().update(0.06f);  // 0.5 of full size
  EXPECT_FLOAT_EQ(triple->products().growth(triple->products().slots()[1].get()), 0.5f);
  {
    Loom::Graphics g(&harness_.frame());
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    triple->products().draw(&g, Point2<int>(300, 250));
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "products_on_nodes_popping_and_full",
                                          test_support::pixels_of(harness_.frame()), false));
}

// The screen image of Direct3D, keeping the calls that reach it instead of drawing.
class ProductScreenCalls : public Loom::D3dScreenImage {
 public:
  ProductScreenCalls() : Loom::D3dScreenImage(nullptr) {
    mWidth = 800;
    mHeight = 600;
  }
  void BlitRotated(Loom::Image*, float x, float y, const Loom::Rect&, const Loom::Rect&, const Loom::Color&, int,
                   double angle, float center_x, float center_y) override {
    std::ostringstream line;
    line << "rotated " << x << "," << y << " " << std::lround(angle * 180.0 / 3.14159265358979) << " about "
         << center_x << "," << center_y;
    calls.push_back(line.str());
  }
  void BlitMatrix(Loom::Image*, float x, float y, const Loom::Matrix3&, const Loom::Rect&, const Loom::Color&, int,
                  const Loom::Rect&, bool) override {
    std::ostringstream line;
    line << "matrix " << x << "," << y;
    calls.push_back(line.str());
  }
  void DrawLine(double x1, double y1, double x2, double y2, const Loom::Color& colour, int) override {
    std::ostringstream line;
    line << "line " << x1 << "," << y1 << "-" << x2 << "," << y2 << (colour.GetRed() ? " red" : " blue");
    calls.push_back(line.str());
  }
  void Blit(Loom::Image*, int x, int y, const Loom::Rect&, const Loom::Color&, int) override {
    calls.push_back("plain " + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> calls;
};

// Through Direct3D a full-size product turns about its node point by its node's base angle; one
// popping up goes through its transform.
TEST_F(ProductOnVegetationTest, OnTheScreenProductsAreRotatedAboutTheirNodePoints) {
  auto triple = plant_with_middle_popping();
  ProductScreenCalls screen;
  {
    Loom::Graphics g(&screen);
    ASSERT_TRUE(g.IsScreenDestination());
    triple->products().draw(&g, Point2<int>(300, 250));
  }
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"rotated 300,250 10 about 0,0", "matrix 340,250",
                                                    "rotated 380,250 -30 about 0,0"}));

  // The developer's marks: a tinted copy and an upright one 100 above, the node's cross and its
  // base-angle line, for free nodes too (the line clipping hands the ends over top first).
  ql::ConfigRegistry& config = ql::app_config();
  fh::game_config_values();
  config.set_bool("debug/@product_placement", true);
  config.apply_defaults();
  triple->products().remove_product(triple->products().slots()[1].get());
  screen.calls.clear();
  {
    Loom::Graphics g(&screen);
    triple->products().draw(&g, Point2<int>(300, 250));
  }
  config.set_bool("debug/@product_placement", false);
  config.apply_defaults();
  EXPECT_EQ(screen.calls,
            (std::vector<std::string>{"matrix 300,250", "matrix 300,150", "line 295,245-305,255 blue",
                                      "line 305,245-295,255 blue", "line 296,230-300,250 red",
                                      "line 335,245-345,255 blue", "line 345,245-335,255 blue",
                                      "line 340,230-340,250 red", "matrix 380,250", "matrix 380,150",
                                      "line 375,245-385,255 blue", "line 385,245-375,255 blue",
                                      "line 390,232-380,250 red"}));
}

class ProductOnScreenTest : public ProductOnVegetationTest {
 protected:
  ProductOnScreenTest() : ProductOnVegetationTest(game_test::GameHarness::Renderer::direct3d) {}
};

// The same plant through the stand-in runtime: the full products turned about their node points
// by their base angles (10, -30), the middle one popping up at half size; then the developer's
// marks with the tinted and the upright copies.
TEST_F(ProductOnScreenTest, AFrameOfProductsTurnedAboutTheirNodePoints) {
  auto triple = plant_with_middle_popping();
  triple->products().update(0.06f);
  Loom::D3dScreenImage* screen = harness_.open_screen();
  ASSERT_NE(screen, nullptr);
  auto draw = [&] {
    Loom::Graphics g(screen);
    g.SetColor(Loom::Color(142, 190, 96));
    g.FillRect(0, 0, 800, 600);
    triple->products().draw(&g, Point2<int>(300, 250));
  };
  draw();
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "products_on_screen_turned_about_nodes",
                                          harness_.screen_pixels(), false));

  ql::ConfigRegistry& config = ql::app_config();
  fh::game_config_values();
  config.set_bool("debug/@product_placement", true);
  config.apply_defaults();
  draw();
  config.set_bool("debug/@product_placement", false);
  config.apply_defaults();
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "products_on_screen_with_placement_marks",
                                          harness_.screen_pixels(), false));
}

TEST_F(ProductOnVegetationTest, TheFactoryMakesTheThreeBonusesByKeyAndEachActsOnTheFarm) {
  fh::BonusFactory& factory = game_->bonus_factory();
  for (const char* key : {"add_water", "new_product_all", "pour_all"}) {
    std::shared_ptr<fh::Bonus> one = factory.create(key);
    ASSERT_TRUE(one) << key;
    EXPECT_EQ(one->key(), key);
    EXPECT_NE(factory.create(key), one) << "a new object per use";
  }
  EXPECT_FALSE(factory.create("Add_water"));
  EXPECT_FALSE(factory.create(""));

  install(1, 1);
  const int water_room = farm_->water_capacity();
  for (int i = 0; i < water_room; ++i) game_->add_item(boost::make_shared<fh::Water>());
  factory.create("add_water")->apply(*game_);
  EXPECT_EQ(held("water"), water_room) << "no room, nothing added";

  // Every plant grows one product now, where a node is free.
  auto weighted = plant("weighted", add_ridge(100, 200));
  auto triple = plant("triple", add_ridge(200, 200));
  triple->set_product_timer(3.0f);
  factory.create("new_product_all")->apply(*game_);
  EXPECT_EQ(weighted->products().products().size(), 1u);
  EXPECT_EQ(triple->products().products().size(), 1u);
  EXPECT_EQ(triple->product_timer(), 0.0f);
  factory.create("new_product_all")->apply(*game_);
  EXPECT_EQ(weighted->products().products().size(), 1u) << "no free node";
  EXPECT_EQ(triple->products().products().size(), 2u);

  // Watering all uses no water and counts as the player's; a plant not thirsty takes none.
  weighted->update(0.0f);
  weighted->update(weighted->hunger_time() * 0.6f);
  ASSERT_TRUE(weighted->needs_water());
  auto rain = boost::make_shared<fh::Product>();
  rain->set_type("rain");
  rain->apply_bonuses(*game_);
  EXPECT_FALSE(weighted->needs_water());
  EXPECT_TRUE(weighted->poured_by_player());
  EXPECT_FALSE(triple->poured_by_player());
  EXPECT_EQ(held("water"), water_room);

  auto odd = boost::make_shared<fh::Product>();
  odd->set_type("odd");
  odd->apply_bonuses(*game_);  // an unknown key is skipped
  EXPECT_EQ(held("water"), water_room);
}

}  // namespace
