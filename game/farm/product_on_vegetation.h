#pragma once
// The nodes of a plant's kind, the points where its products grow, and the products growing on
// them: which node gets the next product and which product it is, the pop-up, the drawing on the
// node, gathering under a click, and the saved record inside the plant's.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "q/math/point2.h"
#include "q/math/vector2.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom
namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io
namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class Product;
class Vegetation;

class ProductOnVegetation {
 public:
  using ProductPtr = boost::shared_ptr<Product>;

  struct AvailableProduct {
    float probability = 1.0f;
    std::string product;
    std::shared_ptr<quern::loom::LoomPropertyHolder> holder;
  };
  using AvailableList = std::vector<std::shared_ptr<AvailableProduct>>;

  struct ProductNode {
    AvailableList available_products;
    quern::math::Vector2<int> offset{0, 0};
    float base_angle = 0.0f;
    std::shared_ptr<quern::loom::LoomPropertyHolder> holder;
  };

  struct NodeState {
    float previous_angle = 0.0f;
    float angle = 0.0f;
    float min_angle = -25.0f;
    float max_angle = 25.0f;
    float swing_speed = 0.0f;
    int32_t node_index = 0;
    std::shared_ptr<Loom::Image> image;
  };

  explicit ProductOnVegetation(Vegetation* owner);
  ~ProductOnVegetation();
  ProductOnVegetation(const ProductOnVegetation&) = delete;
  ProductOnVegetation& operator=(const ProductOnVegetation&) = delete;

  // Binds the owner's kind: the node count and the kind's list, each rebuilt when edited.
  void load();
  void reset();
  void reload();

  bool has_free_node() const;
  bool has_products() const { return !products_.empty(); }
  bool has_plain_product() const;

  void grow();
  void update(float seconds);
  int cursor_kind(const quern::math::Point2<int>& point, const quern::math::Point2<int>& pos) const;
  // True when at least one product was gathered. From the first plain product the storage has no
  // room for on, only bonus products under the point are gathered.
  bool gather(const quern::math::Point2<int>& point, const quern::math::Point2<int>& pos);
  void remove_product(Product* product);
  void new_day();
  void draw(Loom::Graphics* graphics, const quern::math::Point2<int>& pos);

  const std::list<ProductPtr>& products() const { return products_; }
  const std::vector<ProductPtr>& slots() const { return slots_; }
  const std::vector<NodeState>& node_states() const { return node_states_; }
  const std::vector<std::shared_ptr<ProductNode>>& nodes() const { return nodes_; }
  const AvailableList& default_products() const { return default_products_; }
  // The pop-up scale of a product still growing; 1 once it is full size or not on a node.
  float growth(const Product* product) const;

  // Version 1; version 0 lacks the node states. The kind is bound again after a read.
  void write(quern::io::OStream& stream) const;
  void read(quern::io::IStream& stream);

 private:
  void rebuild_nodes_(int count, const std::string& path);
  static void rebuild_list_(int count, AvailableList& list, const std::string& path);
  int free_node_() const;
  void draw_product_(Loom::Graphics* graphics, Product& product, NodeState& state, const ProductNode& node,
                     float scale, const quern::math::Point2<int>& c, bool debug_marks);

  Vegetation* owner_;
  std::list<ProductPtr> products_;
  std::vector<NodeState> node_states_;
  AvailableList default_products_;
  std::vector<std::shared_ptr<ProductNode>> nodes_;
  std::vector<ProductPtr> slots_;
  // In insertion order, so the pop-ups finish the same way on every run.
  std::vector<std::pair<Product*, float>> growing_;
  std::shared_ptr<quern::loom::LoomPropertyHolder> nodes_holder_;
  std::shared_ptr<quern::loom::LoomPropertyHolder> products_holder_;
};

}  // namespace quern::fern_hollow
