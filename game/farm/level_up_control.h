#pragma once
// The window in which the player spends a skill point on one skill group, and in which the
// skills can be looked at later: one selector per group with its icon and progress bar, the
// description of the group under the cursor (else of the selected one), and the girl and helper
// pictures, the one whose skill is described highlighted. In the level-up form one group is
// pre-selected at random and the level-up button applies its next level once; in the view form
// nothing is applied and OK closes. The host closes the window when either is reported.
#include <list>
#include <map>
#include <memory>
#include <string>

#include "game/farm/image_spot_prop.h"
#include "game/farm/progress_spot.h"
#include "game/progress/character_skills.h"
#include "q/math/point2.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/text_spot.h"

namespace Loom {
class Image;
class MemoryImage;
}  // namespace Loom

namespace quern::loom {
class StaticImage;
class StringButton;
}  // namespace quern::loom

namespace quern::fern_hollow {

class Game;
class GameSession;

class LevelUpControl : public quern::loom::Control {
 public:
  class SkillSelecter : public quern::loom::Control {
   public:
    SkillSelecter(LevelUpControl* owner, const std::string& key, bool view_only);
    ~SkillSelecter() override;

    // Clears the owner's former selection (its bar back to its value) and, in the level-up
    // form, previews the group's next level on this bar.
    void select();

    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

    const std::string& key() const { return key_; }
    bool is_selected() const { return selected_; }
    ProgressSpot& progress() { return progress_; }
    const math::Point2<int>& cursor() const { return cursor_; }
    // The hover test at the last cursor position seen.
    bool under_cursor();

   protected:
    void on_draw(Loom::Graphics* g) override;

   private:
    LevelUpControl* owner_;
    std::string key_;
    quern::loom::PropertyControlHolder rectangle_;
    ProgressSpot progress_;
    math::Point2<int> cursor_{0, 0};
    bool selected_ = false;
    bool view_only_;
    std::shared_ptr<Loom::Image> selected_picture_;
    std::shared_ptr<Loom::Image> hover_picture_;
    std::shared_ptr<Loom::MemoryImage> mirrored_selected_;
    std::shared_ptr<Loom::MemoryImage> mirrored_hover_;
  };

  using Choices = std::map<std::string, CharacterSkills::LevelUpOption>;

  // The session's game gives the skills, the skill points and the helper.
  LevelUpControl(GameSession& session, bool view_only);
  ~LevelUpControl() override;

  bool view_only() const { return view_only_; }
  bool applied() const { return applied_; }
  bool ok_pressed() const { return ok_pressed_; }

  void add_skill(const std::string& key);
  void add_selector(const std::string& key);
  void add_icon(const std::string& key);
  // The level-up button: spends one point and takes the selected group's next level, once.
  void apply();

  // The host frees the background while the window is not shown; the next drawing loads it.
  void release_background() { background_.reset(); }
  const std::shared_ptr<Loom::Image>& background() const { return background_; }

  SkillSelecter* selected() const { return selected_; }
  // Null when the key has no selector.
  SkillSelecter* selector(const std::string& key) const;
  const std::map<std::string, std::shared_ptr<SkillSelecter>>& selectors() const { return selectors_; }
  const std::list<std::shared_ptr<quern::loom::StaticImage>>& icons() const { return icons_; }
  const Choices& choices() const { return choices_; }
  quern::loom::StringButton& level_up_button() { return *level_up_button_; }
  quern::loom::StringButton& ok_button() { return *ok_button_; }
  // The selector whose group the description shows now; null for none.
  SkillSelecter* described();
  const quern::loom::TextSpot& description() const { return description_; }

  // A copy of the picture with every row reversed, of the same size and cels.
  static std::shared_ptr<Loom::MemoryImage> mirrored_copy(Loom::Image& source);
  // Keys containing "helper" belong to the helper.
  static bool is_helper_key(const std::string& key);

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  friend class SkillSelecter;

  Game& game_() const;
  void load_background_();

  GameSession* session_;
  std::shared_ptr<Loom::Image> background_;
  ImageSpotProp girl_;
  ImageSpotProp helper_;
  ImageSpotProp girl_highlight_;
  ImageSpotProp helper_highlight_;
  std::list<std::shared_ptr<quern::loom::StaticImage>> icons_;
  std::map<std::string, std::shared_ptr<SkillSelecter>> selectors_;
  SkillSelecter* selected_ = nullptr;
  Choices choices_;
  std::unique_ptr<quern::loom::StringButton> level_up_button_;
  std::unique_ptr<quern::loom::StringButton> ok_button_;
  bool applied_ = false;
  bool ok_pressed_ = false;
  bool view_only_;
  quern::loom::TextSpot description_;
  std::unique_ptr<quern::loom::PropertySpotHolder> description_holder_;
};

// Whether the game has a helper to take the helper's skills.
bool game_has_helper(const Game& game);

}  // namespace quern::fern_hollow
