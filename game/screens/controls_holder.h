#pragma once
// A small panel of the shop: a background picture with buttons and texts over it, shown and
// hidden together. The owner makes the buttons children of the panel; the lists only keep the
// panel's contents together.
#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}
namespace quern::loom {
class BasicButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class ControlsHolder : public quern::loom::Control {
 public:
  using Buttons = std::list<boost::shared_ptr<quern::loom::BasicButton>>;
  using Texts = std::list<boost::shared_ptr<quern::loom::TextSpotProp>>;

  // 100 by 60 until a picture sizes it.
  ControlsHolder();
  ~ControlsHolder() override;

  void set_image(std::shared_ptr<Loom::Image> image);
  const std::shared_ptr<Loom::Image>& image() const { return image_; }
  // The picture's size; nothing without a picture.
  void fit_to_image();
  void add_button(const boost::shared_ptr<quern::loom::BasicButton>& button);
  void add_text(const boost::shared_ptr<quern::loom::TextSpotProp>& text);
  const Buttons& buttons() const { return buttons_; }
  const Texts& texts() const { return texts_; }
  // The buttons and the texts only; the picture goes with the panel's own visibility.
  void set_contents_visible(bool visible);
  // The largest width and height among the contents, their places not counted.
  void fit_to_contents();

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  // Declared in this order so that the buttons and texts go before the picture.
  std::shared_ptr<Loom::Image> image_;
  Texts texts_;
  Buttons buttons_;
};

}  // namespace quern::fern_hollow
