#pragma once
// Buttons in the headless application's widget manager with the toolkit's input processor and
// dispatcher in front of it, a language skin over a resource shelf, and the data folder in the
// scratch folder. Input is scripted through the widget manager as the display would send it.
#include <memory>
#include <string>

#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "tests/quern/loom/controls/recording_owner.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace control_test {

class ButtonTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    owner = std::make_unique<RecordingOwner>(&widgets(), main_window, &tracking);
    processor = std::make_shared<quern::loom::LoomInputProcessor>(owner.get());
    widgets().SetInputProcessor(processor);
    saved_data_folder = quern::loom::data_folder();
    quern::loom::set_data_folder(folder.path() + "/");
  }
  void TearDown() override {
    quern::loom::delete_skin();
    quern::loom::set_skin_file("");
    quern::loom::set_language_file("");
    quern::loom::set_language_id("");
    quern::loom::set_data_folder(saved_data_folder);
    widgets().SetInputProcessor(nullptr);
    processor.reset();
    owner.reset();
    EditorTest::TearDown();
  }

  // The language skin from these two documents.
  void make_skin(const std::string& skin_xml, const std::string& texts_xml = "<root/>") {
    quern::loom::set_skin_file(xml_test::write_bytes(folder / "skin.xml", skin_xml).c_str());
    quern::loom::set_language_file(xml_test::write_bytes(folder / "texts.xml", texts_xml).c_str());
    quern::loom::set_language_id("en");
    quern::loom::create_skin(&shelf);
  }

  void move(int x, int y) { widgets().MouseMove(x, y); }
  void press(int x, int y) {
    widgets().MouseMove(x, y);
    widgets().MouseDown(x, y, 1);
  }
  void release(int x, int y) {
    widgets().MouseMove(x, y);
    widgets().MouseUp(x, y, 1);
  }

  // A memory image of that size, opaque except where `clear` says.
  static std::shared_ptr<Loom::MemoryImage> mask(int width, int height, bool (*clear)(int x, int y)) {
    auto image = std::make_shared<Loom::MemoryImage>(nullptr);
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) bits[y * width + x] = clear(x, y) ? 0x00FFFFFFu : 0xFF102030u;
    image->MarkBitsChanged();
    return image;
  }

  Log tracking;  // the tooltip tracking steps, not looked at here
  std::unique_ptr<RecordingOwner> owner;
  std::shared_ptr<quern::loom::LoomInputProcessor> processor;
  test_support::ResourceShelf shelf;
  std::string saved_data_folder;
};

}  // namespace control_test
