#pragma once
// The notice the game screen shows for a while when a special skill rises during a day: building
// it applies the rise to the character's skills, and it shows a paper sheet with a text naming the
// skill and a bar of the skill's progress before the rise and of the part gained. The notice is
// rendered once, on its first drawing, and fades in as the game screen advances it. The game
// screen keeps a queue of them and shows one at a time.
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "q/math/point2.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/spot.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/loom_property_holder.h"

namespace Loom {
class Image;
class MemoryImage;
}  // namespace Loom

namespace quern::fern_hollow {

class CharacterSkills;

class SkillUpControl : public quern::loom::Control {
 public:
  // The notice's bar: the back, the progress before in one colour and the gain in another, the
  // glass over both. Its colours and the bar's place are editable per skill.
  class ProgressSpot : public quern::loom::BasicSpot {
   public:
    ProgressSpot(quern::loom::Control* owner, const std::string& key);
    ~ProgressSpot() override;

    void set_progress(float progress) { progress_ = progress; }
    void set_next_progress(float next_progress) { next_progress_ = next_progress; }
    float progress() const { return progress_; }
    float next_progress() const { return next_progress_; }
    const Loom::Color& progress_color() const { return progress_color_; }
    const Loom::Color& next_progress_color() const { return next_progress_color_; }
    const math::Point2<int>& progress_position() const { return progress_position_; }

   protected:
    void on_draw(Loom::Graphics* g) override;

   private:
    float progress_ = 0.0f;
    float next_progress_ = 0.0f;
    std::shared_ptr<Loom::Image> back_;
    std::shared_ptr<Loom::Image> bar_;
    std::shared_ptr<Loom::Image> glass_;
    Loom::Color progress_color_;
    Loom::Color next_progress_color_;
    math::Point2<int> progress_position_{0, 0};
    std::unique_ptr<quern::loom::PropertySpotHolder> rectangle_;
    std::unique_ptr<quern::loom::LoomPropertyHolder> look_;
  };

  // Applies the rise of the key by the value to the skills.
  SkillUpControl(CharacterSkills& skills, const std::string& key, float value);
  ~SkillUpControl() override;

  // The fade-in: appearance grows by the step up to 1.
  void advance(float step);

  float progress_before() const { return progress_before_; }
  float progress_after() const { return progress_after_; }
  float appearance() const { return appearance_; }
  const quern::loom::TextSpot& text() const { return text_; }
  ProgressSpot& progress_spot() { return *progress_spot_; }
  // Null until the first drawing.
  Loom::MemoryImage* picture() const { return picture_.get(); }

  // The part of the key the bar's look is kept under: the specific keys share their prefix's.
  static std::string look_key(const std::string& key);

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  void render_();

  float progress_before_ = 0.0f;
  float progress_after_ = 0.0f;
  quern::loom::TextSpot text_;
  std::shared_ptr<Loom::Image> paper_;
  std::shared_ptr<ProgressSpot> progress_spot_;
  std::shared_ptr<Loom::MemoryImage> picture_;
  float appearance_ = 0.0f;
  std::unique_ptr<quern::loom::PropertyControlHolder> placement_;
  std::unique_ptr<quern::loom::PropertySpotHolder> text_placement_;
};

}  // namespace quern::fern_hollow
