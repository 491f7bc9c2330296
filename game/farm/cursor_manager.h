#pragma once
// The game's own mouse cursor: a picture per cursor kind, drawn at the mouse position over
// everything, with the framework's system cursor number that goes with each kind. The
// application owns the one manager and turns it on from the player's options.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "q/math/point2.h"
#include "q/math/vector2.h"

namespace Loom {
class Graphics;
class Image;
}  // namespace Loom

namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class CursorManager {
 public:
  struct CursorData {
    std::shared_ptr<Loom::Image> image;
    // Added to the mouse position: negative values put the picture up and left of the hot spot.
    math::Vector2<int> offset;
    std::shared_ptr<quern::loom::LoomPropertyHolder> holder;
  };

  // The plain arrow, shown where a farm object asks for no cursor of its own (kind 0).
  static constexpr int32_t kNormalCursor = 1;

  // The kind's picture name; empty for kind 0 and for kinds outside 1 to 9.
  static std::string cursor_name(int32_t kind);
  // The framework's cursor number of the kind: 11 (no system cursor) for kind 0 and unknown kinds.
  static int32_t system_cursor_for(int32_t kind);

  // Starts from the framework's current cursor number (0 without an application).
  CursorManager();
  ~CursorManager();
  CursorManager(const CursorManager&) = delete;
  CursorManager& operator=(const CursorManager&) = delete;

  // On: every kind's picture is loaded again and "normal" shown. Off: the pictures are forgotten
  // and their resource group let go.
  void set_enabled(bool on);
  void reload();
  void load_cursor(const std::string& name);
  // Also while disabled, so the framework's cursor number follows the game either way.
  void set_cursor(int32_t kind);
  // Takes effect at the next change of kind, not for a kind 6 already shown.
  void set_attack_cursor(const std::string& name) { attack_cursor_ = name; }
  const std::string& attack_cursor() const { return attack_cursor_; }
  void set_position(const math::Point2<int>& position) { position_ = position; }
  // Follows a cursor number a framework widget has set (hand: "select", arrow: "normal"), then
  // draws the current picture at the mouse position plus its offset; nothing while the
  // framework shows its text beam or no cursor.
  void draw(Loom::Graphics& g);
  // The framework shows its text beam (over an edit box): the system's own cursor is wanted
  // there, since no picture of the game's stands for it.
  static bool text_beam_shown();

  int32_t cursor_kind() const { return kind_; }
  bool enabled() const { return enabled_; }
  const math::Point2<int>& position() const { return position_; }
  // What is shown; null before the first kind is set and while none is chosen.
  const CursorData* current() const { return current_; }

 private:
  static int32_t framework_cursor_();

  bool enabled_ = false;
  math::Point2<int> position_;
  int32_t system_cursor_ = 0;
  int32_t kind_ = 0;
  std::string attack_cursor_;
  CursorData* current_ = nullptr;
  std::map<std::string, std::shared_ptr<CursorData>> cursors_;
};

}  // namespace quern::fern_hollow
