/*
 * Runs a sub-quest's dialog as a chain of pages, each walking through the entries of one dialog. A
 * page asks its dialog to show an entry, and the dialog answers through show_phrase() or
 * show_question(), which rebuild the page's buttons. Choosing an answer runs its actions and then
 * opens a child page, returns to the parent, or finishes the screen from the root page. The pages
 * share the screen's root control, its receiver and its text filter. finish() runs the sub-quest's
 * own actions and pops the screen.
 */
#include "game/screens/quest_dialog_screen.h"

#include <utility>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/bind_property.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/image_spot.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_push_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace quest_dialog_detail {

namespace ql = quern::loom;
namespace qq = quern::loom::quests;

const char kSkinPath[] = "root/quest_dialog";
const char kButtonStyle[] = "root/button_styles/normal";
const char kTalkersFolder[] = "data/game/towns/quests/talkers/";
const char kTurnPageSound[] = "data/sounds/turn-page";
const Loom::Color kWhite(255, 255, 255);

// A dialog to fall back on when the sub-quest has none.
const qq::QuestDialog& no_dialog() {
  // Static, because the screen keeps a pointer to it and the root page a reference.
  static const qq::QuestDialog empty;
  return empty;
}

// A dialog without entries counts as none, so an answer that carries one leads back or ends the
// screen instead of opening a blank page.
bool has_entries(const boost::shared_ptr<qq::QuestDialog>& dialog) { return dialog && dialog->size() > 0; }

// The answer button's look comes from its own holder over the shared style, so an edit of the
// style reaches every answer shown.
void bind_answer_style(ql::LoomPropertyHolder* style, ql::StringPushButton* button) {
  // The property holds a font's name. The setter looks the font up in the skin and passes it on
  // through the member pointer, so one lambda serves all three button states.
  auto font_setter = [](ql::StringPushButton* b, void (ql::StringPushButton::*set)(std::shared_ptr<Loom::Font>)) {
    return boost::function<void(std::string)>([b, set](std::string id) { (b->*set)(ql::skin().find_font(id)); });
  };
  // The callbacks below hold the bare button pointer, so a style must not be changed once its
  // button is gone. The page keeps buttons and styles in step and clears them together.
  ql::bind_property<std::string>(style, "normal_font", "", font_setter(button, &ql::StringPushButton::set_font));
  ql::bind_property<std::string>(style, "active_font", "", font_setter(button, &ql::StringPushButton::set_active_font));
  ql::bind_property<std::string>(style, "disabled_font", "",
                                 font_setter(button, &ql::StringPushButton::set_disabled_font));
  ql::bind_property<std::string>(style, "sound_path", "data/sounds/buttons/simple_button_%state%",
                                 [button](std::string path) { button->set_sound_path(path); });
  ql::bind_property<Loom::Color>(style, "normal_color", kWhite,
                                 [button](Loom::Color c) { button->set_normal_color(c); });
  ql::bind_property<Loom::Color>(style, "active_color", kWhite,
                                 [button](Loom::Color c) { button->set_active_color(c); });
  ql::bind_property<Loom::Color>(style, "disabled_color", kWhite,
                                 [button](Loom::Color c) { button->set_disabled_color(c); });
  ql::bind_property<float>(style, "on_select_scale", 0.95f, [button](float s) { button->set_on_select_scale(s); });
}

}  // namespace quest_dialog_detail

using namespace quest_dialog_detail;

// ---- DialogPage

QuestDialogScreen::DialogPage::DialogPage(QuestDialogScreen& screen, const QuestDialog& dialog, int index,
                                          DialogPage* parent)
    : parent_(parent), screen_(screen), dialog_(dialog), index_(index) {
  const std::string path = kSkinPath;
  ql::Control* root = screen.control();
  talker_ = std::make_unique<ql::ImageSpot>();
  text_ = std::make_unique<ql::TextSpotProp>(root, path + "/text", "", ql::kLangPropertyManagerId,
                                             ql::kLangPropertyManagerId);
  next_ = std::make_unique<ql::ImagePushButton>(root, path + "/next", ql::kLangPropertyManagerId);
  prev_ = std::make_unique<ql::ImagePushButton>(root, path + "/prev", ql::kLangPropertyManagerId);
  // The holders take bare pointers to the controls made above. They are also declared after those
  // controls in the class, so they are destroyed first; keep that order when adding members.
  talker_holder_ = std::make_unique<ql::PropertySpotHolder>(talker_.get(), root, path + "/talker", false,
                                                            ql::kLangPropertyManagerId);
  next_holder_ = std::make_unique<ql::PropertyControlHolder>(next_.get(), next_->name(), false);
  prev_holder_ = std::make_unique<ql::PropertyControlHolder>(prev_.get(), prev_->name(), false);
  layout_holder_ = std::make_unique<ql::LoomPropertyHolder>(kSkinPath, false);
  next_->set_on_click([this] { on_next(); });
  prev_->set_on_click([this] { on_prev(); });
  text_->text_spot()->set_rect_alignment_hor(1);
  // The updater is given the field's address, so the page must stay at one place in memory; pages
  // are created through make_shared and held by pointer. The point sets the centre and the height
  // of the answer column in show_question().
  buttons_down_line_ = layout_holder_->property(
      "buttons_down_line", math::Point2<int>(0, 0),
      std::make_shared<quern::properties::ValueUpdater<math::Point2<int>>>(&buttons_down_line_, boost::function<void()>()));
  // The answers stand on the parchment, not on a button picture: the data may give them a style
  // of their own, dark on the light roll; the green buttons' style otherwise.
  answer_style_ = layout_holder_->property_text("answer_style", kButtonStyle, nullptr);
  // Covers a property that is present but empty, which the default passed above may not replace.
  if (answer_style_.empty()) answer_style_ = kButtonStyle;
}

QuestDialogScreen::DialogPage::~DialogPage() {
  // The child's controls go before this page's, as they came after them.
  child_.reset();
  clear_buttons_();
}

void QuestDialogScreen::DialogPage::show_talker_and_text_(const std::string& talker, const std::wstring& text) {
  std::shared_ptr<Loom::Image> picture;
  if (!talker.empty()) picture = ResourceManager::instance()->get_image("quests", kTalkersFolder + talker);
  // An entry without a talker sets a null picture, so the previous entry's talker does not linger.
  talker_->set_image(picture);
  talker_->set_dimensions(talker_->image_dimensions());
  text_->text_spot()->set_text(screen_.filtered(text));
}

void QuestDialogScreen::DialogPage::clear_buttons_() {
  buttons_.clear();
  button_styles_.clear();
}

void QuestDialogScreen::DialogPage::show_phrase(quern::loom::quests::QuestDialogPhrase* phrase) {
  show_talker_and_text_(phrase->talker, phrase->text);
  clear_buttons_();
  // The OK button is made for every phrase and merely hidden before the last one. In a dialog of
  // three entries it shows at index 2 only.
  auto ok = std::make_shared<ql::StringButton>(screen_.control(), std::string(kSkinPath) + "/ok", kButtonStyle,
                                               nullptr);
  QuestDialogScreen* screen = &screen_;
  ok->set_on_click([screen] { screen->finish(); });
  ok->set_text(ql::skin().text("root/button/ok/@label"));
  // Only on the last entry; a dialog without entries is at its end from the start.
  ok->set_visible(index_ + 1 >= dialog_.size());
  buttons_.push_back(ok);
}

quern::loom::Control* QuestDialogScreen::DialogPage::shown_ok() const {
  // A phrase's only button is its OK; a question's are its answers.
  if (buttons_.size() != 1) return nullptr;
  auto* ok = dynamic_cast<ql::StringButton*>(buttons_.front().get());
  return ok && ok->is_visible() ? ok : nullptr;
}

void QuestDialogScreen::DialogPage::show_question(quern::loom::quests::QuestDialogQuestion* question) {
  show_talker_and_text_(question->talker(), question->text());
  clear_buttons_();
  int total_height = 0;
  for (int i = 0; i < question->answer_count(); ++i) {
    const boost::shared_ptr<qq::QuestDialogAnswer>& answer = question->answer(i);
    // Inactive answers get no button, so a button's place in buttons_ need not match the answer's
    // index. That is why the click handler captures the answer itself.
    if (!answer->is_active(screen_.events())) continue;
    auto button = std::make_shared<ql::StringPushButton>(screen_.control());
    auto style = std::make_shared<ql::LoomPropertyHolder>(answer_style_, false);
    bind_answer_style(style.get(), button.get());
    button->set_text(screen_.filtered(answer->text()));
    // Measured only after the style and the text are set, since both can change the button's size.
    total_height += button->dimensions().height;
    // The answer lives in the quest tree, which outlives the screen.
    const qq::QuestDialogAnswer* chosen = answer.get();
    button->set_on_click([this, chosen] { on_answer(*chosen); });
    buttons_.push_back(button);
    button_styles_.push_back(style);
  }
  int y = buttons_down_line_.y - total_height;
  for (const std::shared_ptr<ql::Control>& button : buttons_) {
    const math::Dimensions2<int> size = button->dimensions();
    // The line's x is the centre of the column: at 400, a button 120 wide starts at 340.
    button->set_position({buttons_down_line_.x - size.width / 2, y});
    y += size.height + 25;
  }
}

void QuestDialogScreen::DialogPage::update_paging_buttons() {
  if (dialog_.size() == 1) {
    next_->hide();
    prev_->hide();
  }
  // With three entries, index 0 enables only next, index 1 both, and index 2 only prev. on_next()
  // and on_prev() do not check the index themselves, so this must run after each change of it.
  prev_->set_enabled(index_ > 0);
  next_->set_enabled(index_ + 1 < dialog_.size());
}

void QuestDialogScreen::DialogPage::hide_page() {
  next_->hide();
  prev_->hide();
  text_->text_spot()->hide();
  talker_->hide();
  for (const std::shared_ptr<ql::Control>& button : buttons_) button->hide();
}

// on_answer() follows this with show_current_(), which replaces the buttons made visible here with
// new ones.
void QuestDialogScreen::DialogPage::show_page() {
  update_paging_buttons();
  text_->text_spot()->set_visible(true);
  talker_->set_visible(true);
  for (const std::shared_ptr<ql::Control>& button : buttons_) button->set_visible(true);
}

// Only the picture and the text are drawn by hand. The buttons are created under the screen's root
// control and are not drawn here.
void QuestDialogScreen::DialogPage::draw(Loom::Graphics* g) {
  for (DialogPage* page = this; page; page = page->child_.get()) {
    page->talker_->draw(g);
    page->text_->text_spot()->draw(g);
  }
}

// The dialog calls back into this page with the entry at index_, and the paging buttons are then
// matched to that index.
void QuestDialogScreen::DialogPage::show_current_() {
  dialog_.show_entry(*this, index_);
  update_paging_buttons();
}

void QuestDialogScreen::DialogPage::on_next() {
  ql::play_sound(kTurnPageSound, false, false);
  ++index_;
  show_current_();
}

void QuestDialogScreen::DialogPage::on_prev() {
  ql::play_sound(kTurnPageSound, false, false);
  --index_;
  show_current_();
}

void QuestDialogScreen::DialogPage::on_answer(const quern::loom::quests::QuestDialogAnswer& answer) {
  // The actions run before the next entry is built, so the conditions of its answers and the text
  // filter already see their results. This matters on the way back to a parent, whose question may
  // now offer other answers.
  answer.do_actions(screen_.events());
  DialogPage* to_show = nullptr;
  if (has_entries(answer.dialog())) {
    hide_page();
    // Replaces a child left over from an earlier answer. The constructor shows no entry, so the
    // shared show_current_() at the end fills the new page.
    child_ = std::make_shared<DialogPage>(screen_, *answer.dialog(), 0, this);
    to_show = child_.get();
  } else if (!parent_) {
    // An answer on the root page with nothing to follow ends the whole dialog.
    screen_.finish();
    return;
  } else {
    hide_page();
    // The parent keeps owning this page, whose button handler is still running. It is released
    // when the parent opens another child or is itself destroyed.
    parent_->show_page();
    to_show = parent_;
  }
  to_show->show_current_();
}

// ---- QuestDialogScreen

QuestDialogScreen::QuestDialogScreen(Loom::LoomAppBase* app, SubQuest* sub_quest, QuestsEvents& events,
                                     TextFilter filter)
    : FHBasicScreen(kSkinPath), events_(events), filter_(std::move(filter)), sub_quest_(sub_quest) {
  dialog_ = sub_quest->dialog() ? sub_quest->dialog().get() : &no_dialog();
  push_effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
  // The page builds its controls under control() and filters its texts through the screen, so the
  // base class and filter_ must be ready by now. They are, being set in the initialiser list.
  root_page_ = std::make_shared<DialogPage>(*this, *dialog_, 0, nullptr);
  if (dialog_->size() > 0) {
    dialog_->show_entry(*root_page_, 0);
  } else {
    // Nothing to tell: the OK button alone lets the player end the sub-quest.
    quern::loom::quests::QuestDialogPhrase nothing;
    root_page_->show_phrase(&nothing);
  }
  root_page_->update_paging_buttons();
  background_ = ResourceManager::instance()->get_image("common", "data/main_menu/dialog_roll");
  // The root control covers the window, and on_draw() centres the parchment by this size.
  control()->set_dimensions({app->mWidth, app->mHeight});
}

QuestDialogScreen::~QuestDialogScreen() {
  // The pages' controls leave the root control before it goes.
  root_page_.reset();
}

void QuestDialogScreen::finish() {
  if (finished_) return;
  // Raised before the actions run, so a call that arrives during them is turned away as well.
  finished_ = true;
  sub_quest_->do_actions(events_);
  if (auto* system = screen_system()) system->pop_top();
}

void QuestDialogScreen::on_draw(Loom::Graphics* g) {
  if (background_) {
    const math::Dimensions2<int> size = control()->dimensions();
    // On a control 1024 wide, a picture 800 wide starts at 112. A picture larger than the control
    // gets a negative start and overhangs both sides equally.
    g->DrawImage(background_.get(), (size.width - background_->GetWidth()) / 2,
                 (size.height - background_->GetHeight()) / 2);
  }
  root_page_->draw(g);
}

void QuestDialogScreen::press_shown_ok_() {
  DialogPage* page = root_page_.get();
  while (page->child()) page = page->child();
  // Calls finish() directly, which is all the OK button's own click handler does. On a phrase
  // before the last, or on a question, the key has no effect.
  if (page->shown_ok()) finish();
}

// Each call returns the same effect, which stays owned by the screen.
quern::loom::ScreenEffect* QuestDialogScreen::create_push_effect() { return push_effect_.get(); }

}  // namespace quern::fern_hollow
