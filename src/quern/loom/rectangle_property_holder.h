#pragma once
// Holders of an on-screen rectangle kept as the two properties "position" and "dimensions", which
// the visual holders editor frames, moves and labels. Each holder is registered with the published
// editor for its whole life.
#include <string>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/loom_property_holder.h"

namespace quern::loom {

class RectanglePropertyHolderBase : public LoomPropertyHolder {
 public:
  using LoomPropertyHolder::LoomPropertyHolder;

  virtual math::Point2<int> position() const = 0;
  virtual math::Dimensions2<int> dimensions() const = 0;
  virtual void set_position(const math::Point2<int>& position) = 0;
  virtual void set_dimensions(const math::Dimensions2<int>& dimensions) = 0;
  // The rectangle's top-left corner in window coordinates, where the editor draws it.
  virtual math::Point2<int> window_position() const = 0;
  // Whether the editor may show and hit the rectangle now.
  virtual bool is_shown_in_editor() const = 0;
};

// A bare rectangle whose owner reads the two properties itself.
class RectanglePropertyHolder : public RectanglePropertyHolderBase {
 public:
  // The common or the language manager; at (0, 0), 50 by 50.
  RectanglePropertyHolder(const std::string& name, bool common);
  // Widths and heights below 1 become 50.
  RectanglePropertyHolder(const std::string& name, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, bool common);
  RectanglePropertyHolder(const std::string& name, std::string manager_id);
  RectanglePropertyHolder(const std::string& name, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, std::string manager_id);
  // Ids given as literals or constants, which would otherwise convert to bool.
  RectanglePropertyHolder(const std::string& name, const char* manager_id)
      : RectanglePropertyHolder(name, std::string(manager_id)) {}
  RectanglePropertyHolder(const std::string& name, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, const char* manager_id)
      : RectanglePropertyHolder(name, position, dimensions, std::string(manager_id)) {}
  ~RectanglePropertyHolder() override;

  // The stored pairs; (0, 0) for an unattached holder or a text without two integers.
  math::Point2<int> position() const override;
  math::Dimensions2<int> dimensions() const override;
  // Stored as "x; y" and "width; height"; nothing for an unattached holder.
  void set_position(const math::Point2<int>& position) override;
  void set_dimensions(const math::Dimensions2<int>& dimensions) override;
  math::Point2<int> window_position() const override { return position(); }
  bool is_shown_in_editor() const override { return true; }

 private:
  void declare_(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions);
  std::string stored_text_(const char* name) const;
  void store_text_(const char* name, int first, int second);
};

}  // namespace quern::loom
