#pragma once
// The holder of the UI toolkit, the skins and the game: it finds its manager by id through the
// process-wide selecter and reads points, sizes, offsets and colours. A holder of the common or
// the language manager first moves each value it reads out of the other one, so a value lives in
// one of the two files only. An id with no manager registered leaves the holder unattached.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"
#include "src/quern/loom/properties/property_holder.h"

namespace quern::loom {

class LoomPropertyHolder : public properties::PropertyHolder {
 public:
  using UpdaterPtr = properties::UpdaterPtr;

  LoomPropertyHolder(const std::string& name, bool common);
  LoomPropertyHolder(const std::string& name, const std::string& manager_id);
  // An id spelled as a literal or a constant would otherwise convert to bool.
  LoomPropertyHolder(const std::string& name, const char* manager_id)
      : LoomPropertyHolder(name, std::string(manager_id)) {}
  // A sub-holder over a style set, reading on behalf of `owner`.
  LoomPropertyHolder(LoomPropertyHolder* owner, properties::Properties* set, const std::string& manager_id);
  ~LoomPropertyHolder() override;

  std::string manager_id() const { return manager_id_; }

  std::string property_text(const std::string& name, const std::string& default_text,
                            const UpdaterPtr& updater) override;
  using PropertyHolder::property;
  math::Point2<int> property(const std::string& name, const math::Point2<int>& default_value,
                             const UpdaterPtr& updater);
  math::Dimensions2<int> property(const std::string& name, const math::Dimensions2<int>& default_value,
                                  const UpdaterPtr& updater);
  math::Vector2<int> property(const std::string& name, const math::Vector2<int>& default_value,
                              const UpdaterPtr& updater);
  Loom::Color property(const std::string& name, const Loom::Color& default_value, const UpdaterPtr& updater);

  // A holder over the set named by the property's value, which this holder's set then inherits;
  // the set is made empty when missing. Empty when this holder is unattached.
  std::shared_ptr<LoomPropertyHolder> style_holder(const std::string& name, const std::string& default_set_name);

 private:
  // The stored text of a two-number read, or nothing (false) when unattached.
  bool pair_text_(const std::string& name, int first, int second, const UpdaterPtr& updater, const char* type,
                  std::string& text);

  std::string manager_id_;
};

// The first two integers of the text; zero for fewer.
math::Point2<int> point_from_text(const std::string& text);
math::Dimensions2<int> dimensions_from_text(const std::string& text);
math::Vector2<int> vector_from_text(const std::string& text);
// Red, green, blue and optional alpha; (0, 0, 0, 255) for fewer than three integers.
Loom::Color color_from_text(const std::string& text);

}  // namespace quern::loom
