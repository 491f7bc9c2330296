#pragma once
// The dialog of one sub-quest, told one entry at a time: the talker's picture, the centred text,
// paging buttons, and on a question a column of the answers that are active for the receiver.
// An answer with a dialog of its own opens a further page over this one; the pages form a chain
// from the root page, and leaving a child page returns to its parent's question, built anew.
// The screen reports only to its receiver (answer conditions and actions, the sub-quest's actions
// at the end) and pops itself when the dialog ends. Escape and Enter press the OK button of the
// page shown, where it has one; a question waits for its answer.
// Every text passes through the screen's text filter first: the game's fills in what the player
// holds (QuestManager::with_held_counts), so a question can say how far the player has come.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/screens/fh_basic_screen.h"
#include "q/math/point2.h"
#include "src/quern/loom/quests/quest.h"

namespace Loom {
class Image;
class LoomAppBase;
}  // namespace Loom

namespace quern::loom {
class Control;
class ImagePushButton;
class ImageSpot;
class LoomPropertyHolder;
class PropertyControlHolder;
class PropertySpotHolder;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class FaderPushScreenEffect;

class QuestDialogScreen : public FHBasicScreen {
 public:
  using SubQuest = quern::loom::quests::SubQuest;
  using QuestDialog = quern::loom::quests::QuestDialog;
  using QuestsEvents = quern::loom::quests::QuestsEvents;
  // The text as the player reads it.
  using TextFilter = std::function<std::wstring(const std::wstring&)>;

  class DialogPage : public quern::loom::quests::QuestDialogEvents {
   public:
    // Shows nothing until an entry is shown on it.
    DialogPage(QuestDialogScreen& screen, const QuestDialog& dialog, int index, DialogPage* parent);
    ~DialogPage() override;

    void show_phrase(quern::loom::quests::QuestDialogPhrase* phrase) override;
    void show_question(quern::loom::quests::QuestDialogQuestion* question) override;

    // Enables only: a paging button once hidden stays hidden.
    void update_paging_buttons();
    void hide_page();
    // The paging buttons are not shown again: a page returned to keeps them hidden.
    void show_page();
    // This page's talker and text, then those of each page down the child chain.
    void draw(Loom::Graphics* g);
    void on_next();
    void on_prev();
    void on_answer(const quern::loom::quests::QuestDialogAnswer& answer);

    DialogPage* parent() const { return parent_; }
    DialogPage* child() const { return child_.get(); }
    const QuestDialog& dialog() const { return dialog_; }
    int index() const { return index_; }
    quern::loom::ImagePushButton& next_button() { return *next_; }
    quern::loom::ImagePushButton& prev_button() { return *prev_; }
    // The answers of the question shown, or the phrase's OK button.
    const std::vector<std::shared_ptr<quern::loom::Control>>& buttons() const { return buttons_; }
    quern::loom::ImageSpot& talker() { return *talker_; }
    quern::loom::TextSpotProp& text() { return *text_; }
    const math::Point2<int>& buttons_down_line() const { return buttons_down_line_; }
    // The phrase's OK button while it shows, else null.
    quern::loom::Control* shown_ok() const;

   private:
    void show_talker_and_text_(const std::string& talker, const std::wstring& text);
    void clear_buttons_();
    // The page to show next takes its entry again.
    void show_current_();

    DialogPage* parent_;
    std::shared_ptr<DialogPage> child_;
    QuestDialogScreen& screen_;
    const QuestDialog& dialog_;
    int index_;
    std::unique_ptr<quern::loom::ImageSpot> talker_;
    std::unique_ptr<quern::loom::TextSpotProp> text_;
    std::vector<std::shared_ptr<quern::loom::Control>> buttons_;
    std::vector<std::shared_ptr<quern::loom::LoomPropertyHolder>> button_styles_;
    std::unique_ptr<quern::loom::ImagePushButton> next_;
    std::unique_ptr<quern::loom::ImagePushButton> prev_;
    math::Point2<int> buttons_down_line_;
    // The holder the answers read their look from.
    std::string answer_style_;
    std::unique_ptr<quern::loom::PropertySpotHolder> talker_holder_;
    std::unique_ptr<quern::loom::PropertyControlHolder> next_holder_;
    std::unique_ptr<quern::loom::PropertyControlHolder> prev_holder_;
    std::unique_ptr<quern::loom::LoomPropertyHolder> layout_holder_;
  };

  // Shows the sub-quest's first entry at once; the caller pushes the screen as a popup. The
  // sub-quest and the receiver must outlive the screen. Without a filter the texts show as written.
  QuestDialogScreen(Loom::LoomAppBase* app, SubQuest* sub_quest, QuestsEvents& events, TextFilter filter = {});
  ~QuestDialogScreen() override;

  // The sub-quest's actions, then the pop.
  void finish();

  QuestsEvents& events() const { return events_; }
  SubQuest* sub_quest() const { return sub_quest_; }
  DialogPage& root_page() const { return *root_page_; }
  std::wstring filtered(const std::wstring& text) const { return filter_ ? filter_(text) : text; }

 protected:
  void on_draw(Loom::Graphics* g) override;
  void on_escape() override { press_shown_ok_(); }
  void on_enter() override { press_shown_ok_(); }
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  // The page the player reads is the last of the chain.
  void press_shown_ok_();

  QuestsEvents& events_;
  TextFilter filter_;
  SubQuest* sub_quest_;
  const QuestDialog* dialog_;
  std::shared_ptr<DialogPage> root_page_;
  std::shared_ptr<Loom::Image> background_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
  // A key held down repeats: the sub-quest's actions run once.
  bool finished_ = false;
};

}  // namespace quern::fern_hollow
