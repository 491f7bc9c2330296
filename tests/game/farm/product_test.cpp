// Products over the fixture "product" properties (tests/fixtures/game/xml/product.xml) and fixture
// pictures declared in the skin's resources: the kind data, its bonus and "shooting" texts, clones, records, placement data
// and pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/media/resource_manager.h"
#include "game/farm/product.h"
#include "game/support/game_harness.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using Texts = std::vector<std::string>;
using stream_bytes::Bytes;

class ProductTest : public ::testing::Test {
 protected:
  game_test::GameHarness harness_;
};

// Declares fixture pictures under skin ids in the harness's resources and loads them.
void declare_product_pictures(game_test::GameHarness& harness, const std::vector<std::pair<std::string, std::string>>& pictures) {
  std::string manifest = "<ResourceManifest>\n<Resources id=\"product\">\n";
  for (const auto& picture : pictures)
    manifest += "<Image id=\"" + picture.first + "\" path=\"" + picture.second + "\"/>\n";
  manifest += "</Resources>\n</ResourceManifest>\n";
  const std::string file = harness.root() + "/product_pictures.xml";
  std::ofstream(file, std::ios::binary) << manifest;
  // The parse answers the manager's earlier failure to find a resource list; loading the group
  // starts afresh and tells whether the pictures are there.
  harness.resources().ParseManifestFile(file);
  ASSERT_TRUE(harness.resources().LoadGroup("product"));
}

std::string product_record(const fh::Product& product) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  product.write(out);
  return sink.str();
}

TEST_F(ProductTest, AKindTakesItsPropertiesAndTheDefaultsOfAbsentKeys) {
  fh::Product bloom;
  bloom.set_type("bloom");
  EXPECT_EQ(bloom.name(), "bloom");
  EXPECT_EQ(bloom.type_name(), "product");
  EXPECT_EQ(bloom.price(), 7);
  EXPECT_EQ(bloom.sell_price(), 7);
  EXPECT_EQ(bloom.exp(), 3);
  EXPECT_EQ(bloom.bonuses(), (Texts{"add_water", "pour_all"}));
  EXPECT_TRUE(bloom.shooting());
  EXPECT_FLOAT_EQ(bloom.orientation_min(), -0.5f);
  EXPECT_FLOAT_EQ(bloom.orientation_max(), 0.75f);
  EXPECT_FLOAT_EQ(bloom.orientation_to_zero(), 1.25f);
  EXPECT_TRUE(bloom.is_farm_item());

  fh::Product berry;
  berry.set_type("berry");
  EXPECT_EQ(berry.price(), 5);
  EXPECT_EQ(berry.exp(), 1);
  EXPECT_TRUE(berry.bonuses().empty());
  EXPECT_FALSE(berry.shooting());

  // A kind the file lacks takes every default.
  fh::Product unknown;
  unknown.set_type("nothing_here");
  EXPECT_EQ(unknown.price(), 1);
  EXPECT_EQ(unknown.exp(), 1);
}

TEST_F(ProductTest, OnlyTheExactTextTrueShoots) {
  const struct {
    const char* kind;
    bool shooting;
  } cases[] = {{"bloom", true}, {"shoot_capital", false}, {"shoot_one", false}, {"shoot_yes", false},
               {"shoot_empty", false}};
  for (const auto& c : cases) {
    fh::Product product;
    product.set_type(c.kind);
    EXPECT_EQ(product.shooting(), c.shooting) << c.kind;
  }
}

TEST_F(ProductTest, TheBonusTextSplitsAtSemicolons) {
  const struct {
    const char* text;
    Texts keys;
  } cases[] = {{"add_water; pour_all", {"add_water", "pour_all"}},
               {"", {}},
               {"a;;b", {"a", "", "b"}},
               {"a; ", {"a"}}};
  fh::Product product;
  product.set_type("bloom");
  for (const auto& c : cases) {
    product.set_bonuses_text(c.text);
    EXPECT_EQ(product.bonuses(), c.keys) << '"' << c.text << '"';
  }
}

TEST_F(ProductTest, ACloneHasTheKindDataButNoneOfTheState) {
  fh::Product bloom;
  bloom.set_type("bloom");
  bloom.set_gathered(true);
  bloom.set_position(12, 34);
  bloom.set_bouquet_position(5, 6);
  bloom.mark_removed();
  EXPECT_TRUE(bloom.has_position());
  auto copy = boost::dynamic_pointer_cast<fh::Product>(bloom.clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "bloom");
  EXPECT_EQ(copy->price(), 7);
  EXPECT_EQ(copy->bonuses(), bloom.bonuses());
  EXPECT_FALSE(copy->gathered());
  EXPECT_FALSE(copy->has_position());
  EXPECT_EQ(copy->position(), quern::math::Point2<int>(0, 0));
  EXPECT_EQ(copy->bouquet_position(), quern::math::Point2<int>(0, 0));
  EXPECT_FALSE(copy->is_removed());
}

TEST_F(ProductTest, TheRecordKeepsTheStateAndTheKindDataComesFromTheProperties) {
  fh::Product bloom;
  bloom.set_type("bloom");
  bloom.set_gathered(true);
  bloom.set_position(-2, 30);
  bloom.set_bouquet_position(7, 8);
  const Bytes v1 =
      Bytes().u32(1).u32(0).u8(0).str("bloom").u8(1).u8(1).u32(0xFFFFFFFE).u32(30).u32(7).u32(8);
  EXPECT_EQ(product_record(bloom), v1.str());

  const Bytes v0 = Bytes().u32(0).u32(0).u8(1).str("bloom").u8(0).u8(1).u32(3).u32(4);
  for (const Bytes* bytes : {&v1, &v0}) {
    std::stringbuf source(bytes->str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    fh::Product back;
    back.set_bouquet_position(1, 1);
    back.read(in);
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(back.name(), "bloom");
    EXPECT_EQ(back.price(), 7);
    EXPECT_EQ(back.exp(), 3);
    if (bytes == &v1) {
      EXPECT_EQ(product_record(back), v1.str());
    } else {
      EXPECT_TRUE(back.is_removed());
      EXPECT_FALSE(back.gathered());
      EXPECT_EQ(back.position(), quern::math::Point2<int>(3, 4));
      // Version 0 has no bouquet position: the product has none.
      EXPECT_EQ(back.bouquet_position(), quern::math::Point2<int>(0, 0));
    }
  }
}

TEST_F(ProductTest, PlacementDataAndPicturesAreReadOncePerName) {
  fh::Product bloom;
  bloom.set_type("bloom");
  const fh::Product::NodeData& data = bloom.node_data("bloom");
  EXPECT_EQ(data.offset, quern::math::Point2<int>(4, -6));
  EXPECT_EQ(data.radius, 31);
  EXPECT_EQ(&bloom.node_data("bloom"), &data);
  // No "radius" key: 25.
  EXPECT_EQ(bloom.radius("berry"), 25);
  EXPECT_EQ(bloom.node_data("berry").offset, quern::math::Point2<int>(0, 0));

  declare_product_pictures(harness_, {{"root/products/bloom", "data/pictures/sprout.png"}});
  const std::shared_ptr<Loom::Image> picture = bloom.image("bloom");
  ASSERT_TRUE(picture);
  // Kept by the product: once the skin lets the picture go, the product still has it.
  harness_.resources().ReleaseGroup("product");
  EXPECT_EQ(bloom.image("bloom"), picture);
  fh::Product other;
  other.set_type("bloom");
  EXPECT_ANY_THROW(other.image("bloom"));

  // A kind without a picture in the skin raises the skin's error, and nothing is kept.
  fh::Product berry;
  berry.set_type("berry");
  EXPECT_ANY_THROW(berry.image("berry"));
  EXPECT_ANY_THROW(berry.image("berry"));
}

}  // namespace
