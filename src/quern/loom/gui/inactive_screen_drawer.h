#pragma once
// Controls laid directly above a screen's root control that change how the screen looks while a
// popup covers it. The black-and-white kind fades a grey copy of the screen in over it.
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "src/quern/loom/gui/control.h"

namespace Loom {
class MemoryImage;
}

namespace quern::loom {

class BasicScreen;

class InactiveScreenDrawer : public Control {
 public:
  // Joins the widget manager that holds the screen's root widget, directly above that widget. It
  // takes no mouse input: the screen's own controls lie below it.
  explicit InactiveScreenDrawer(BasicScreen* screen);
  ~InactiveScreenDrawer() override;

  BasicScreen* screen() const { return screen_; }

 protected:
  // Back directly above the root widget, joining the root's manager again when the root was
  // taken out and put back since.
  void place_above_root_();

 private:
  BasicScreen* screen_;
};

class InactiveScreenDrawer_BlackAndWhite : public InactiveScreenDrawer {
 public:
  // The fade time is the common skin's "alpha_inc_time" at node, 1 second by default.
  InactiveScreenDrawer_BlackAndWhite(BasicScreen* screen, const std::string& node);
  InactiveScreenDrawer_BlackAndWhite(BasicScreen* screen, float alpha_inc_time);
  ~InactiveScreenDrawer_BlackAndWhite() override;

  // 0 to 255.
  float alpha() const { return alpha_; }
  float alpha_inc_time() const { return alpha_inc_time_; }
  // Empty while the screen is not covered.
  const std::shared_ptr<Loom::MemoryImage>& grey_image() const { return grey_image_; }

 protected:
  // While the screen is shown but not on top: captured once in grey, then faded in; otherwise
  // the copy is let go.
  void on_update(float seconds) override;
  void on_draw(Loom::Graphics* g) override;

 private:
  std::shared_ptr<Loom::MemoryImage> grey_image_;
  float alpha_ = 0.0f;
  float alpha_inc_time_;
};

// The drawer the common skin enables for the screen at "<skin path>/InactiveScreenDrawer/
// BlackAndWhite" (attribute "enabled"), placed and sized like the root control; empty when none
// is enabled or there is no common skin.
boost::shared_ptr<InactiveScreenDrawer> create_inactive_screen_drawer(BasicScreen* screen);

// Every pixel becomes grey = 0.6 G + 0.3 R + 0.1 B (truncated), keeping its alpha.
void convert_to_grey(Loom::MemoryImage* image);

}  // namespace quern::loom
