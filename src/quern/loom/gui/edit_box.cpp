/*
 * Implements the text box on top of the framework's edit widget. Each box registers for an id, and
 * the one shared listener turns the id in a framework callback back into a box, then asks its
 * virtual filters or calls its stored Enter function. Changes of the text take another path: each
 * update compares the text with the one last reported. Skin, callbacks and parent live in a
 * private record, which has to outlast the registration because the listener reads it through the
 * box.
 */
#include "src/quern/loom/gui/edit_box.h"

#include "framework/media/graphics.h"
#include "framework/shell/widget_container.h"
#include "framework/shell/widget_manager.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skinned_widget.h"
#include "src/quern/loom/gui/widget_registry.h"

namespace quern::loom {

namespace {

using EditBoxRegistry = impl::WidgetRegistry<EditBox, impl::EBListener>;

}  // namespace

struct EditBox::Record {
  std::string skin_path;
  std::shared_ptr<Loom::Image> background;
  std::function<void(const std::wstring&)> on_enter;
  std::function<void()> on_change;
  std::wstring last_text;
  std::function<bool(wchar_t)> char_filter;
  // Kept for the destructor, which takes the box out of this container. Null when the box was made
  // without a parent.
  Loom::WidgetContainer* parent;
};

// The registry hands out the id before the base class is built, so the pointer it receives must
// not be used until construction is over.
EditBox::EditBox(Loom::WidgetContainer* parent, const std::string& skin_path)
    : Loom::EditWidget(EditBoxRegistry::instance().add(this), EditBoxRegistry::instance().listener()),
      record_(new Record{skin_path, nullptr, nullptr, nullptr, std::wstring(), nullptr, parent}) {
  // No destructor runs for an object whose constructor throws, so the registration has to be
  // undone by hand.
  try {
    if (!skin_path.empty()) apply_skin_();
  } catch (...) {
    // The half-made widget gives its id up, so the listener never finds it.
    EditBoxRegistry::instance().erase(mId);
    throw;
  }
  // Joining comes last, so a box whose skin failed to load never enters the parent.
  if (parent) parent->AddWidget(this);
}

EditBox::EditBox(Loom::WidgetContainer* parent) : EditBox(parent, std::string()) {}

EditBox::~EditBox() {
  EditBoxRegistry::instance().erase(mId);
  // Reads the parent from the record, so the record may only be released afterwards.
  leave_parent(record_->parent, *this);
  record_.reset();
}

void EditBox::apply_skin_() {
  const std::string& path = record_->skin_path;
  place_from_skin(*this, path);
  mFont = skin().find_font(path + "/font");
  record_->background = skin().find_image(path);
  apply_skin_colors(*this, path,
                    {{"/background", kBackground},
                     {"/border", kOutline},
                     {"/text", kText},
                     {"/hilite", kSelection},
                     {"/hilite_text", kSelectedText}},
                    record_->background != nullptr);
}

void EditBox::Update() {
  Loom::EditWidget::Update();
  // Several edits between two updates give one report, and text changed and put back in between
  // gives none.
  if (mString == record_->last_text) return;
  if (record_->on_change) record_->on_change();
  // Stored after the callback, so text that the callback itself sets counts as reported and does
  // not trigger another call in the next update.
  record_->last_text = mString;
}

void EditBox::Draw(Loom::Graphics* g) {
  if (record_->background) g->DrawImage(record_->background, 0, 0);
  Loom::EditWidget::Draw(g);
}

void EditBox::KeyChar(wchar_t c) { Loom::EditWidget::KeyChar(c); }

bool EditBox::filter_key(int) { return true; }

bool EditBox::filter_char(wchar_t c) { return record_->char_filter ? record_->char_filter(c) : true; }

bool EditBox::filter_text(const std::wstring&) { return true; }

void EditBox::set_text(const std::wstring& text) { SetText(text, true); }

void EditBox::focus() {
  // Without a manager the request is dropped, not remembered for later.
  if (Loom::WidgetManager* manager = GetManager()) manager->SetFocus(this);
}

void EditBox::set_background_image(const std::shared_ptr<Loom::Image>& image) { record_->background = image; }

void EditBox::set_on_enter(std::function<void(const std::wstring&)> on_enter) {
  record_->on_enter = std::move(on_enter);
}

void EditBox::set_on_change(std::function<void()> on_change) { record_->on_change = std::move(on_change); }

void EditBox::set_char_filter(std::function<bool(wchar_t)> filter) { record_->char_filter = std::move(filter); }

namespace impl {

void EBListener::OnEditEnter(int id, const std::wstring&) {
  EditBox* box = EditBoxRegistry::instance().find(id);
  // The function gets the box's current text, not the string passed by the framework.
  if (box && box->record_->on_enter) box->record_->on_enter(box->text());
}

bool EBListener::FilterKey(int id, int key) {
  EditBox* box = EditBoxRegistry::instance().find(id);
  // An id that finds no box lets nothing through; the other two filters answer the same way.
  return box && box->filter_key(key);
}

bool EBListener::FilterChar(int id, wchar_t c) {
  EditBox* box = EditBoxRegistry::instance().find(id);
  return box && box->filter_char(c);
}

bool EBListener::FilterText(int id, const std::wstring& text) {
  EditBox* box = EditBoxRegistry::instance().find(id);
  return box && box->filter_text(text);
}

}  // namespace impl

}  // namespace quern::loom
