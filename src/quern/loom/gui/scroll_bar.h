#pragma once
// A vertical scroll bar skinned from a skin path: background and thumb images, two image end
// buttons, and a thumb that lights up under the cursor and while dragged. Attached to a list it
// sits at the list's right edge and scrolls it.
#include <memory>
#include <string>

#include "framework/shell/scrollbar_widget.h"

namespace Loom {
class Image;
class ListWidget;
}  // namespace Loom

namespace quern::loom {

class ScrollBar : public Loom::ScrollbarWidget {
 public:
  // Passes the scrolling on to the attached list.
  class SBListener : public Loom::ScrollListener {
   public:
    explicit SBListener(ScrollBar* owner) : owner_(owner) {}
    void OnScrolled(int id, double value) override;

   private:
    ScrollBar* owner_;
  };

  explicit ScrollBar(const std::string& skin_path);
  // Leaves the attached list.
  ~ScrollBar() override;

  void Update() override;
  void Draw(Loom::Graphics* g) override;
  void MouseLeave() override;
  void MouseMove(int x, int y) override;
  void MouseDown(int x, int y, int click_count) override;
  void MouseUpXY(int x, int y) override;
  void DrawThumb(Loom::Graphics* g, int x, int y, int width, int height) override;
  int GetThumbSize() override;

  // Leaves a former list, then joins this one at its right edge with its lines and page size.
  virtual void attach(Loom::ListWidget* list);

  Loom::ListWidget* attached_list() const { return list_; }
  // One line, while attached.
  void scroll_down();
  void scroll_up();
  // -1: the framework sizes the thumb.
  void set_thumb_size(int size) { thumb_size_ = size; }
  int thumb_size() const { return thumb_size_; }
  const std::shared_ptr<Loom::Image>& current_thumb() const { return thumb_; }

 private:
  void detach_();
  // Active when the point lies on the thumb, normal otherwise.
  void hover_thumb_(int x, int y);
  void show_thumb_(const std::shared_ptr<Loom::Image>& image);

  Loom::ListWidget* list_ = nullptr;
  std::shared_ptr<Loom::Image> thumb_normal_;
  std::shared_ptr<Loom::Image> thumb_active_;
  std::shared_ptr<Loom::Image> thumb_selected_;
  std::shared_ptr<Loom::Image> thumb_;
  int thumb_size_ = -1;
  std::shared_ptr<Loom::Image> background_;
  std::shared_ptr<SBListener> listener_;
};

// An end button of a skinned scroll bar: type 1 scrolls up, type 2 down.
class ScrollBarButton : public Loom::ScrollbuttonWidget {
 public:
  // Joins the owning scroll bar.
  ScrollBarButton(ScrollBar* owner, int type, const std::string& skin_path);

  void Draw(Loom::Graphics* g) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int x, int y, int click_count) override;
  void MouseUpXY(int x, int y) override;

  int type() const { return type_; }
  const std::shared_ptr<Loom::Image>& current_image() const { return current_; }

 private:
  class BL : public Loom::ButtonListener {
   public:
    explicit BL(ScrollBarButton* button) : button_(button) {}
    void OnButtonDown(int id) override;

   private:
    ScrollBarButton* button_;
  };

  void show_(const std::shared_ptr<Loom::Image>& image);

  ScrollBar* owner_;
  std::shared_ptr<Loom::Image> normal_;
  std::shared_ptr<Loom::Image> active_;
  std::shared_ptr<Loom::Image> selected_;
  std::shared_ptr<Loom::Image> current_;
  int type_;
  BL listener_;
};

}  // namespace quern::loom
