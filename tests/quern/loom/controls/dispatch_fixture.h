#pragma once
// The editor's headless application with the toolkit's input processor installed in its widget
// manager, so the widget manager's mouse and key callbacks reach controls as events.
#include <memory>

#include "src/quern/loom/gui/input_processor.h"
#include "tests/quern/loom/controls/recording_owner.h"
#include "tests/quern/loom/editor/editor_fixture.h"

namespace control_test {

class DispatchTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    owner = std::make_unique<RecordingOwner>(&widgets(), main_window, &seen);
    processor = std::make_shared<quern::loom::LoomInputProcessor>(owner.get());
    widgets().SetInputProcessor(processor);
  }
  void TearDown() override {
    widgets().SetInputProcessor(nullptr);
    processor.reset();
    owner.reset();
    EditorTest::TearDown();
  }

  // The owner's tooltip tracking, and whatever a test adds.
  Log seen;
  std::unique_ptr<RecordingOwner> owner;
  std::shared_ptr<quern::loom::LoomInputProcessor> processor;
};

}  // namespace control_test
