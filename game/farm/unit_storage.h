#pragma once
// What the product storage and the water storage share: the unit places of the farm's location,
// the installed units (records 0 to the last installed one, each with its fill picture), the
// fill spread over them, the quest limit and the saved record. The storages differ in their
// pictures, in what they count and in what they take away when units go.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/farm/change_capacity_object.h"
#include "game/farm/storage_unit.h"
#include "game/farm/visual_object.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class Farm;
class InventoryManager;

class UnitStorage : public VisualObject {
 public:
  static constexpr int32_t kNoLimit = 2147483647;

  explicit UnitStorage(Farm* farm);
  ~UnitStorage() override;
  UnitStorage(const UnitStorage&) = delete;
  UnitStorage& operator=(const UnitStorage&) = delete;

  // 0 without pictures, else the bottom edge of the last one.
  int draw_order() override;
  void draw(Loom::Graphics* g) override;

  // Forgets the records and the installed units.
  void clear();
  void add_record(const std::string& object, const math::Point2<int>& position, int progress_height, int capacity,
                  int price);
  // Remakes the pictures of the installed units; nothing while the last installed index is not
  // a record. A missing skin picture raises the skin's error.
  void rebuild_pictures();
  // A new empty fill picture of the record at the index, at its place. std::out_of_range outside
  // the records; a missing skin picture raises the skin's error.
  std::shared_ptr<ChangeCapacityObject> make_picture(int index) const;
  // From the held items and the installed capacity.
  void refresh_fill();
  // The first units fill up first.
  void set_fill(float fraction);
  float fill() const { return fill_; }
  // The capacities of the installed units summed.
  int capacity() const;
  int picture_count() const { return static_cast<int>(pictures_.size()); }
  ChangeCapacityObject& picture(int index) { return *pictures_.at(static_cast<size_t>(index)); }
  // (0, 0) without pictures.
  math::Dimensions2<int> last_picture_size() const;
  int record_count() const { return static_cast<int>(records_.size()); }
  // The names of the farm's dynamic obstacles that stand for the installed units.
  std::vector<std::string> installed_objects() const;
  // The farm shows the dynamic obstacles of the installed units.
  void install_obstacles();

  // Version 2: last installed index, fill (float32), limit. Versions 0 and 1 are read too; the
  // records always come again from the location file.
  void write(io::OStream& stream) const;
  void read(io::IStream& stream);
  // The unit places of the farm's location file, in document order, then the pictures.
  void load_records();

 protected:
  struct Pictures {
    const char* folder;     // under "root/"
    const char* container;  // the three picture names within the unit's folder
    const char* content;
    const char* mask;
  };

  virtual Pictures pictures_names_() const = 0;
  // The items this storage shows, as they stand.
  virtual int held_count_() = 0;
  // Products never show more than full; water may.
  virtual bool limited_fill_() const = 0;
  // Takes away what no longer fits once units are gone.
  virtual void drop_excess_(int excess) = 0;

  void add_unit_();
  void set_unit_count_(int n);
  void set_max_unit_count_(int n);
  int unit_count_() const { return last_ + 1; }
  int last_unit_() const { return last_; }
  int max_unit_count_() const;
  int next_unit_price_() const;
  bool can_add_unit_() const { return last_ + 1 < record_count(); }
  const StorageUnit& unit_(int index) const;
  void set_unit_position_(int index, int x, int y);
  float unit_fill_(int index);
  // The manager the game keeps the farm's items in: the current farm's, else this farm's own.
  InventoryManager& items_();
  Farm* farm() const { return farm_; }

 private:
  Farm* farm_;
  int32_t last_ = -1;
  float fill_ = 0.0f;
  std::vector<StorageUnit> records_;
  std::vector<std::shared_ptr<ChangeCapacityObject>> pictures_;
  int32_t max_units_ = kNoLimit;
};

}  // namespace quern::fern_hollow
