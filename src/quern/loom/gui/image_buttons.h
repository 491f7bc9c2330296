#pragma once
// Buttons that show one skin image per state: a plain push button, and a check box with a
// second set of images for the checked state. Events, sounds and callbacks are those of the
// basic button; these only choose and draw the current image.
#include <boost/function.hpp>
#include <memory>
#include <string>

#include "src/quern/loom/gui/basic_button.h"

namespace Loom {
class Image;
}

namespace quern::loom {

class ImagePushButton : public BasicButton {
 public:
  ImagePushButton();
  // A path that is not empty gives "<path>/normal", "/active", "/selected" and "/disabled".
  ImagePushButton(Control* parent, const std::string& skin_path, const std::string& group);
  ~ImagePushButton() override;

  // Also becomes the current image.
  void set_normal_image(std::shared_ptr<Loom::Image> image);
  void set_active_image(std::shared_ptr<Loom::Image> image);
  void set_selected_image(std::shared_ptr<Loom::Image> image);
  void set_disabled_image(std::shared_ptr<Loom::Image> image);
  std::shared_ptr<Loom::Image> normal_image() const;
  std::shared_ptr<Loom::Image> active_image() const;
  std::shared_ptr<Loom::Image> selected_image() const;
  std::shared_ptr<Loom::Image> disabled_image() const;
  std::shared_ptr<Loom::Image> current_image() const;

  bool is_editable() override { return true; }

 protected:
  // Stretched into the control; the disabled image while disabled, when there is one.
  void on_draw(Loom::Graphics* g) override;
  void on_selected() override;
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class ImageCheckButton : public BasicButton {
 public:
  using CheckChanged = boost::function<void(bool)>;

  // The eight images "<path>/normal" ... "<path>/checked-disabled", also for an empty path.
  ImageCheckButton(Control* parent, const std::string& skin_path);
  ~ImageCheckButton() override;

  // A new value changes the image and calls the check-changed function.
  void set_checked(bool checked);
  bool is_checked() const;
  void set_on_check_changed(CheckChanged function);

  // Becomes the current image only while there is none.
  void set_normal_image(std::shared_ptr<Loom::Image> image);
  void set_active_image(std::shared_ptr<Loom::Image> image);
  void set_selected_image(std::shared_ptr<Loom::Image> image);
  void set_disabled_image(std::shared_ptr<Loom::Image> image);
  void set_checked_normal_image(std::shared_ptr<Loom::Image> image);
  void set_checked_active_image(std::shared_ptr<Loom::Image> image);
  void set_checked_selected_image(std::shared_ptr<Loom::Image> image);
  void set_checked_disabled_image(std::shared_ptr<Loom::Image> image);
  std::shared_ptr<Loom::Image> current_image() const;

  bool is_editable() override { return true; }

 protected:
  // At its own size; a disabled box always shows the "/disabled" image when there is one.
  void on_draw(Loom::Graphics* g) override;
  void on_selected() override;
  // A release over the box flips it.
  void on_deselected() override;
  void on_activated() override;
  void on_deactivated() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quern::loom
