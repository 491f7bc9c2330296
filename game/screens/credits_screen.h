#pragma once
// The credits: each credit line carried across a black screen by a crawling bug, up to five at a
// time on five rows, alternately leftwards and rightwards, one new bug a second; a new batch
// starts once the last bug of the batch has left, and the lines run again from the first after
// the last. A publisher line and a hint line stay at the bottom; Escape or a click anywhere
// closes (the hint promises the click, and a player with only the mouse must get out).
#include <memory>
#include <string>
#include <vector>

#include "game/screens/fh_basic_screen.h"
#include "q/math/vector2.h"
#include "q/stopwatch.h"

namespace quern::loom {
class AnimationSpot;
class StringSpot;
class TextSpot;
}  // namespace quern::loom

namespace quern::fern_hollow {

class GameSession;

class CreditsScreen : public FHBasicScreen {
 public:
  // One moving line.
  struct Chunk {
    // The row y is the bug's top; a right-moving chunk starts left of the screen.
    Chunk(bool moving_right, const std::wstring& line, int y);
    ~Chunk();
    // Moves 100 pixels a second; the text follows the bug (or, without a bug picture, the
    // point the bug would be at).
    void update(float seconds);

    std::shared_ptr<quern::loom::AnimationSpot> bug;  // empty without the bug's picture
    std::unique_ptr<quern::loom::TextSpot> text;
    bool moving_right = false;
    math::Vector2<float> position;
    bool finished = false;
  };

  explicit CreditsScreen(GameSession* session);
  ~CreditsScreen() override;

  void add_line(const std::wstring& line);
  bool all_chunks_finished() const;

  const std::vector<std::wstring>& lines() const { return lines_; }
  const std::vector<std::shared_ptr<Chunk>>& chunks() const { return chunks_; }
  int next_line() const { return next_line_; }
  float step_seconds() const { return step_seconds_; }
  quern::loom::StringSpot& hint() { return *hint_; }
  quern::loom::StringSpot& publisher() { return *publisher_; }

 protected:
  void on_deactivated() override;
  void on_calculate() override;
  void on_escape() override;
  void on_click() override;
  void on_draw(Loom::Graphics* g) override;

 private:
  GameSession* session_;
  float step_seconds_ = 0;
  Stopwatch line_timer_;
  int next_line_ = 0;
  std::vector<std::wstring> lines_;
  std::unique_ptr<quern::loom::StringSpot> hint_;
  std::unique_ptr<quern::loom::StringSpot> publisher_;
  std::vector<std::shared_ptr<Chunk>> chunks_;
};

// Builds the credits, keeps them as the ones opened last and pushes them over the whole screen.
void open_credits(GameSession* session);
// The credits opened last, if they are still held.
CreditsScreen* opened_credits();
// Lets go of the credits opened last (at shut-down).
void release_credits();

}  // namespace quern::fern_hollow
