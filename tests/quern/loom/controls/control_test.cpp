// Controls: construction, the tree and its hooks, the compare-first setters, the widget manager's
// passes, activation, hits, the mouse callbacks and draw_at.
#include "src/quern/loom/gui/control.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <functional>
#include <memory>

#include "framework/media/graphics.h"
#include "animation/animation_playback.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "src/quern/loom/gui/appearance_controller.h"
#include "src/quern/loom/gui/control_impl.h"
#include "support/memory_image_pixels.h"
#include "tests/animation/described_animation.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/controls/recording_control.h"
#include "tests/quern/loom/editor/editor_fixture.h"

namespace control_test {
namespace {

using editor_test::Point;
using editor_test::Size;
namespace ql = quern::loom;

// One log is shared by the controls and controllers of a test, so comparing it checks the order of
// hooks across parents, children and controllers. Tests clear it after their setup, which leaves
// the entries of the calls under test.
class ControlTest : public editor_test::EditorTest {
 protected:
  Log log;
};

TEST_F(ControlTest, ADefaultControlIsUnnamedUnattachedAndNotActivated) {
  ql::Control control;
  EXPECT_EQ(control.name(), "");
  EXPECT_EQ(control.widget()->group, "lang_property_manager_id");
  EXPECT_EQ(control.property_holder(), nullptr);
  EXPECT_FALSE(control.is_activated());
  EXPECT_EQ(control.parent(), nullptr);
  // control_of leads from a widget back to its control. The manager is passed as a widget too, but
  // no control stands behind it, so the answer is null.
  EXPECT_EQ(ql::Control::control_of(control.widget()), &control);
  EXPECT_EQ(ql::Control::control_of(&widgets()), nullptr);
  EXPECT_TRUE(control.is_visible());
  EXPECT_TRUE(control.is_enabled());
  EXPECT_FALSE(control.is_editable());
}

TEST_F(ControlTest, SettersThatChangeNothingSendNothing) {
  RecordingControl c(&log, "c");
  // Height 10 is stored first so that the first case differs in its width alone. The width -5 is
  // taken as 0, which makes the request equal to the stored {0, 10}, and no hook runs.
  c.set_dimensions({0, 10});
  log.clear();

  // The cases share one control and run in order, each starting from the state the last one left.
  // "hide while hidden" needs the "hide" before it, and moving or dropping a case changes what the
  // later ones and the checks after the loop see.
  struct Case {
    const char* what;
    std::function<void()> call;
    Log expected;
  } cases[] = {
      {"negative width on a zero width", [&] { c.set_dimensions({-5, 10}); }, {}},
      {"negative width to a new height", [&] { c.set_dimensions({-5, 20}); },
       {"c dimensions_changing 0x20", "c dimensions_changed"}},
      {"the same position", [&] { c.set_position({0, 0}); }, {}},
      {"a move", [&] { c.set_position({3, 4}); }, {"c position_changing", "c position_changed"}},
      {"visible while visible", [&] { c.set_visible(true); }, {}},
      {"hide", [&] { c.hide(); }, {"c visibility_changed"}},
      {"hide while hidden", [&] { c.set_visible(false); }, {}},
      {"enabled while enabled", [&] { c.set_enabled(true); }, {}},
      {"disable", [&] { c.disable(); }, {"c enabled_changed"}},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    log.clear();
    k.call();
    EXPECT_EQ(log, k.expected);
  }
  // The request {-5, 20} was stored as {0, 20}: the negative width became zero while the new
  // height was kept.
  EXPECT_EQ(c.dimensions(), (Size{0, 20}));
  EXPECT_EQ(c.position(), (Point{3, 4}));
  EXPECT_FALSE(c.is_visible());
  EXPECT_FALSE(c.is_enabled());
  // Disabling the control also sets the flag on its widget, so the two agree.
  EXPECT_TRUE(c.widget()->mDisabled);

  // A changing hook that puts the request back cancels the move; one that alters it wins.
  log.clear();
  // The hook receives the requested point by reference and the setter compares again after it.
  // Here {9, 9} is turned back into the current {3, 4}, so position_changed is not sent.
  c.position_request = [](Point& p) { p = Point{3, 4}; };
  c.set_position({9, 9});
  EXPECT_EQ(log, (Log{"c position_changing"}));
  EXPECT_EQ(c.position(), (Point{3, 4}));
  // The hook overwrites y alone, so {9, 9} is stored as {9, 1}, with x from the caller and y from
  // the hook.
  c.position_request = [](Point& p) { p.y = 1; };
  c.set_position({9, 9});
  EXPECT_EQ(c.position(), (Point{9, 1}));
  EXPECT_EQ(c.dimensions(), (Size{0, 20}));
}

TEST_F(ControlTest, ReparentingAndDestructionRunTheHooksInOrder) {
  RecordingControl old_parent(&log, "old");
  RecordingControl new_parent(&log, "new");
  RecordingControl child(&log, "child");
  // The parent hears of the new child first, and the child is told second.
  old_parent.add_child(&child);
  EXPECT_EQ(log, (Log{"old child_added", "child added_to_parent"}));
  log.clear();

  // Adding a child that already has a parent moves it. The child is told it has left before the
  // new parent hears of it, and the old parent logs nothing.
  new_parent.add_child(&child);
  EXPECT_EQ(log, (Log{"child removed_from_parent", "new child_added", "child added_to_parent"}));
  EXPECT_TRUE(old_parent.widget()->GetChildren().empty());
  EXPECT_EQ(child.widget()->GetParent(), new_parent.widget());
  EXPECT_EQ(child.parent(), &new_parent);

  // A top-level widget of the manager leaves it when added to a control.
  RecordingControl top(&log, "top");
  widgets().AddWidget(top.widget());
  new_parent.add_child(&top);
  EXPECT_FALSE(widgets().HasWidget(top.widget()));
  EXPECT_TRUE(new_parent.widget()->HasWidget(top.widget()));

  log.clear();
  // The watcher is declared outside the block so that it outlives the control it watches and can
  // still be asked afterwards.
  quern::VitalityWatcher watcher;
  {
    // Destroying the parent leaves both children alive, each told once, and marks it dead.
    auto doomed = std::make_unique<RecordingControl>(&log, "doomed");
    watcher = quern::VitalityWatcher(doomed.get());
    ASSERT_TRUE(watcher.alive());
    // The doomed control is itself in the manager, and adding the two children takes them away
    // from new_parent. Its destruction therefore has links to undo both above and below it.
    widgets().AddWidget(doomed->widget());
    doomed->add_child(&child);
    doomed->add_child(&top);
    log.clear();
    doomed.reset();
  }
  // The children are told in the order they were added, and the dying control logs nothing about
  // itself.
  EXPECT_EQ(log, (Log{"child removed_from_parent", "top removed_from_parent"}));
  EXPECT_FALSE(watcher.alive());
  // The children live on as locals of the test, so a parent pointer left in them would point at
  // freed memory.
  EXPECT_EQ(child.parent(), nullptr);
  EXPECT_EQ(child.widget()->GetParent(), nullptr);
  EXPECT_EQ(top.widget()->GetParent(), nullptr);
  // The destroyed control also took its own widget out of the manager, which would otherwise keep
  // a dangling child.
  EXPECT_TRUE(widgets().GetChildren().empty());

  // remove_from_parent, then nothing more to leave.
  new_parent.add_child(&child);
  log.clear();
  child.remove_from_parent();
  child.remove_from_parent();
  // Two calls give one entry: the second finds no parent and returns without running the hook.
  EXPECT_EQ(log, (Log{"child removed_from_parent"}));
}

TEST_F(ControlTest, TheParentConstructorRunsOnlyTheBaseHooksOfTheChild) {
  RecordingControl parent(&log, "parent");
  RecordingControl child(&log, "child", &parent);
  // The child is attached while its base class is still being constructed. A virtual call made
  // then resolves to the base version, so the recording override of added_to_parent cannot log,
  // whereas the finished parent logs as usual.
  EXPECT_EQ(log, (Log{"parent child_added"}));
  EXPECT_EQ(child.parent(), &parent);
  EXPECT_EQ(child.widget()->GetParent(), parent.widget());
}

TEST_F(ControlTest, TheManagersPassesUpdateEnabledControlsDrawAllAndReactivate) {
  // The frame time is in milliseconds and on_update receives seconds, so 40 is logged as 0.040000.
  app->mFrameTime = 40;
  RecordingControl root(&log, "root");
  RecordingControl child(&log, "child");
  RecordingControl grandchild(&log, "grandchild");
  root.set_dimensions({50, 50});
  child.set_dimensions({20, 20});
  grandchild.set_dimensions({5, 5});
  root.add_child(&child);
  child.add_child(&grandchild);
  widgets().AddWidget(root.widget());
  // Disabling the middle control shows that the flag holds back that control's own on_update
  // alone. It is still activated and drawn, and the grandchild below it is still updated.
  child.disable();
  log.clear();

  widgets().RunUpdate();
  // Activation runs down the tree at the first update; the disabled child gets no on_update.
  EXPECT_EQ(log, (Log{"root activate", "child activate", "grandchild activate", "root update 0.040000",
                      "grandchild update 0.040000"}));

  log.clear();
  Loom::MemoryImage image(app.get());
  image.Create(64, 64);
  {
    Loom::Graphics g(&image);
    widgets().DrawTopLevelWidgets(&g);
  }
  EXPECT_EQ(log, (Log{"root draw", "child draw", "grandchild draw"}));

  // A deactivated child comes back at its parent's next update.
  child.deactivate();
  // Deactivating the child takes the grandchild with it, while the root stays activated. That is
  // why the next pass logs no activation for the root.
  EXPECT_FALSE(child.is_activated());
  EXPECT_FALSE(grandchild.is_activated());
  log.clear();
  widgets().RunUpdate();
  EXPECT_EQ(log, (Log{"child activate", "grandchild activate", "root update 0.040000", "grandchild update 0.040000"}));
}

// A controller that logs its calls and finishes when told.
class LoggingController : public ql::AppearanceController {
 public:
  explicit LoggingController(Log* log) : log_(log) {}
  void draw(Loom::Graphics*) override { log_->push_back("controller draw"); }
  // Setting disabled from inside update imitates an effect that ends during a frame, so the
  // control can notice it only after the call returns.
  void update(float) override {
    log_->push_back("controller update");
    if (finish_in_update) disabled = true;
  }
  // These two answers decide whether the control's own drawing and updating go on beside the
  // controller's. Both start as false, so the controller replaces them.
  bool draws_control() override { return draws; }
  bool updates_control() override { return updates; }
  bool is_disabled() override { return disabled; }
  void set_direction(bool showing) override { log_->push_back(showing ? "direction show" : "direction hide"); }
  void start() override { log_->push_back("controller start"); }

  // The switches are public so that a test can change them between two passes.
  bool draws = false;
  bool updates = false;
  bool disabled = false;
  bool finish_in_update = false;

 private:
  // The log is borrowed and must outlive the controller. The fixture's log does, since the
  // controller is a local of the test body.
  Log* log_;
};

TEST_F(ControlTest, AnAppearanceControllerRunsTheShowAndHideProtocol) {
  RecordingControl root(&log, "root");
  RecordingControl child(&log, "child");
  root.set_dimensions({10, 10});
  child.set_dimensions({10, 10});
  root.add_child(&child);
  widgets().AddWidget(root.widget());
  auto controller = boost::make_shared<LoggingController>(&log);
  root.set_appearance_controller(controller);
  // Installing the controller also fills in its owner.
  EXPECT_EQ(controller->owner, &root);
  // This first update gets activation out of the way, so its entries fall before the clear below.
  widgets().RunUpdate();

  log.clear();
  root.hide();
  // The visibility hook runs at once, although the widget stays visible until the controller has
  // finished hiding it.
  EXPECT_EQ(log, (Log{"direction hide", "controller start", "root visibility_changed"}));
  EXPECT_TRUE(root.is_visible());
  // The child has no controller of its own; it answers true because its parent's is running.
  EXPECT_TRUE(child.is_appearance_running());

  // While it runs it stands in for the control's drawing and updating, and the child's drawing.
  log.clear();
  Loom::MemoryImage image(app.get());
  image.Create(16, 16);
  {
    Loom::Graphics g(&image);
    widgets().DrawTopLevelWidgets(&g);
  }
  widgets().RunUpdate();
  // With draws and updates both false, neither "root draw" nor "root update" appears. The child is
  // not drawn either, but it still gets its update.
  EXPECT_EQ(log, (Log{"controller draw", "controller update", "child update 0.010000"}));

  // Once it reports itself disabled after an update, the hidden control becomes invisible.
  log.clear();
  controller->finish_in_update = true;
  // With updates true the root's own on_update follows the controller's in the same pass, even
  // though the controller has just disabled itself.
  controller->updates = true;
  widgets().RunUpdate();
  EXPECT_EQ(log, (Log{"controller update", "root update 0.010000", "child update 0.010000"}));
  EXPECT_FALSE(root.is_visible());
  // Finishing also resets the hiding flag, so the controller is ready for another run.
  EXPECT_FALSE(controller->hiding);
  EXPECT_FALSE(root.is_appearance_running());

  // A disabled controller is bypassed; an enabled one shows the widget at once.
  log.clear();
  root.set_visible(true);
  EXPECT_EQ(log, (Log{"root visibility_changed"}));
  root.hide();
  // The controller was left disabled by finish_in_update, which is why the show above logged no
  // direction or start. Both switches are reset here so that the next show runs through it again.
  controller->disabled = false;
  controller->finish_in_update = false;
  log.clear();
  root.set_visible(true);
  EXPECT_TRUE(root.is_visible());
  EXPECT_EQ(log, (Log{"direction show", "controller start", "root visibility_changed"}));
}

// A mask image: opaque except for the pixels listed.
boost::shared_ptr<Loom::MemoryImage> mask(int width, int height, std::initializer_list<Point> holes) {
  // A hole keeps a white colour and loses only its alpha, so the hit test has to go by alpha.
  // Pixels are stored row by row: {3, 4} in a mask 20 wide is index 4 * 20 + 3 = 83. The bits are
  // written through a raw pointer, so the image must be told that they changed.
  boost::shared_ptr<Loom::MemoryImage> image(new Loom::MemoryImage());
  image->Create(width, height);
  uint32_t* bits = image->GetBits();
  for (int i = 0; i < width * height; ++i) bits[i] = 0xFF336699;
  for (const Point& p : holes) bits[p.y * width + p.x] = 0x00FFFFFF;
  image->MarkBitsChanged();
  return image;
}

TEST_F(ControlTest, HitTestsFollowTheMaskAndEveryAncestor) {
  ql::Control parent;
  parent.set_position({10, 10});
  parent.set_dimensions({40, 40});
  ql::Control masked;
  parent.add_child(&masked);
  masked.set_position({5, 5});
  masked.set_dimensions({30, 30});
  // The mask is smaller than its 30 by 30 control and is not stretched, so the control can be hit
  // only within the mask's 20 by 20 area.
  masked.set_input_mask(mask(20, 20, {{3, 4}}));
  ql::Control outside;
  parent.add_child(&outside);
  outside.set_position({30, 30});
  outside.set_dimensions({30, 30});

  // Points are in the outermost coordinates. The masked control starts at 10 + 5 = 15, so (18, 19)
  // is mask pixel (3, 4), (34, 34) is (19, 19), and (35, 34) falls one column past the mask. The
  // other child covers 40 to 69 on both axes, but the parent ends at 49, so (55, 55) misses.
  struct Case {
    Point p;
    bool masked_hit, outside_hit;
  } cases[] = {
      {{15, 15}, true, false},   // the mask's corner
      {{18, 19}, false, false},  // its transparent pixel
      {{34, 34}, true, false},   // the mask's last pixel
      {{35, 34}, false, false},  // inside the control, beyond the mask
      {{44, 44}, false, true},   // beyond the mask, inside the other child and the parent
      {{55, 55}, false, false},  // inside the other child only: its parent is missed
      {{14, 15}, false, false},  // left of the control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(masked.hit_test(c.p), c.masked_hit);
    EXPECT_EQ(outside.hit_test(c.p), c.outside_hit);
  }

  // A private copy of another image serves as well, and null clears the mask.
  boost::shared_ptr<Loom::MemoryImage> source = mask(20, 20, {{0, 0}});
  masked.set_input_mask_copy(source.get());
  // Clearing pixel 1 of the source after the copy must not show: (16, 15) is mask pixel (1, 0) and
  // still hits. The miss at (15, 15) comes from the hole at (0, 0), which was there when the copy
  // was made.
  source->GetBits()[1] = 0;
  EXPECT_FALSE(masked.hit_test({15, 15}));
  EXPECT_TRUE(masked.hit_test({16, 15}));
  masked.set_input_mask_copy(nullptr);
  // Without a mask the whole rectangle counts, so both the former hole and the point beyond the
  // mask now hit.
  EXPECT_TRUE(masked.hit_test({15, 15}));
  EXPECT_TRUE(masked.hit_test({35, 34}));
}

TEST_F(ControlTest, AMaskAnimationHitsWhereItsFrameIsOpaque) {
  TriangleRasterizer::InitDrawTable();
  // An 8 by 8 quad whose top-left quarter is transparent.
  auto texture = std::make_shared<Loom::MemoryImage>();
  std::vector<uint32_t> texels(64, 0xFF336699u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) texels[y * 8 + x] = 0x00FFFFFFu;
  texture->SetBits(texels.data(), 8, 8, true);
  auto render = boost::make_shared<quern::loom::a3d::AnimationRender>();
  ql::Control control;
  control.set_position({10, 10});
  control.set_dimensions({20, 20});
  control.set_input_mask_animation(render);
  // Set but empty: nothing to hit.
  EXPECT_FALSE(control.hit_test({16, 16}));
  // The control shares this render object, so an animation given to it later takes effect without
  // setting the mask again.
  render->set_animation(anim_test::described_animation("object a\nquad 0 0 8 8 t\n", texture));

  // Subtracting the control's position (10, 10) gives the point in the frame: (17, 10) is (7, 0),
  // just right of the clear quarter, (19, 12) is (9, 2), past the quad's width of 8, and (12, 18)
  // is (2, 8), one row below it.
  struct Case {
    Point p;
    bool hit;
  } cases[] = {
      {{16, 16}, true},   // an opaque pixel of the frame
      {{17, 10}, true},   // the top edge right of the transparent quarter
      {{11, 11}, false},  // the transparent quarter
      {{19, 12}, false},  // inside the control, right of the 8 by 8 rectangle
      {{12, 18}, false},  // below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(control.hit_test(c.p), c.hit);
  }
}

TEST_F(ControlTest, MouseCallbacksBecomeHooks) {
  RecordingControl c(&log, "c");
  ql::Control_Impl_* w = c.widget();
  // The widget is called directly here, without the manager's routing. Button 0 leads to the
  // select and open hooks and button 1 to the context ones. One click is a press and two an open,
  // a release counts only with one click, and other buttons or counts are ignored.
  struct Case {
    bool down;
    int button, clicks;
    Log expected;
  } cases[] = {
      {true, 0, 1, {"c select_press 3,4"}},  {true, 0, 2, {"c open 3,4"}},
      {true, 1, 1, {"c context_press 3,4"}}, {true, 1, 2, {"c context_open 3,4"}},
      {true, 2, 1, {}},                      {true, 0, 3, {}},
      {false, 0, 1, {"c select_release 3,4"}}, {false, 0, 2, {}},
      {false, 1, 1, {"c context_release 3,4"}}, {false, 1, 2, {}},
      {false, 2, 1, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.down << k.button << k.clicks);
    log.clear();
    k.down ? w->MouseDownButton(3, 4, k.button, k.clicks) : w->MouseUpButton(3, 4, k.button, k.clicks);
    EXPECT_EQ(log, k.expected);
  }
  log.clear();
  w->MouseEnter();
  w->MouseMove(7, 8);
  w->MouseLeave();
  EXPECT_EQ(log, (Log{"c cursor_enter", "c cursor_move 7,8", "c cursor_leave"}));

  // Through the widget manager, a left double click opens without a press.
  widgets().AddWidget(w);
  c.set_dimensions({50, 50});
  log.clear();
  widgets().MouseMove(10, 10);
  widgets().MouseDown(10, 10, 2);
  widgets().MouseUp(10, 10, 2);
  widgets().MouseDown(10, 10, 3);
  widgets().MouseUp(10, 10, 3);
  // The release after the double click sends no select_release, as in the table, and the press and
  // release with 3 add nothing.
  EXPECT_EQ(log, (Log{"c cursor_enter", "c cursor_move 10,10", "c open 10,10"}));
}

TEST_F(ControlTest, DrawAtDrawsAHiddenTreeWhereverAskedAndActivatesIt) {
  RecordingControl root(&log, "root");
  RecordingControl child(&log, "child");
  RecordingControl grandchild(&log, "grandchild");
  // The root's own position lies outside the 64 by 48 image, so the pixels can be right only if
  // draw_at uses the point it is given.
  root.set_position({200, 200});
  root.set_dimensions({40, 30});
  root.fill = Loom::Color(200, 40, 40, 255);
  child.set_position({5, 6});
  child.set_dimensions({20, 16});
  child.fill = Loom::Color(40, 160, 60, 255);
  grandchild.set_position({4, 3});
  grandchild.set_dimensions({8, 8});
  grandchild.fill = Loom::Color(40, 60, 220, 255);
  root.add_child(&child);
  child.add_child(&grandchild);
  root.hide();
  log.clear();

  Loom::MemoryImage image(app.get());
  image.Create(64, 48);
  {
    Loom::Graphics g(&image);
    g.SetColor(Loom::Color(30, 30, 30, 255));
    g.FillRect(0, 0, 64, 48);
    // An offset and quick scaling are set beforehand to show that draw_at neither lets them shift
    // its result nor loses them: the root still starts exactly at (10, 8), and both values are
    // back afterwards.
    g.TranslateFloat(1.5f, 2.5f);
    g.SetQuickScaling(true);
    root.draw_at(&g, 10, 8);
    EXPECT_EQ(g.GetTranslateX(), 1.5f);
    EXPECT_EQ(g.GetTranslateY(), 2.5f);
    EXPECT_TRUE(g.GetQuickScaling());
  }
  // The tree was never in the manager and never updated, so draw_at has to activate it, and the
  // whole tree is activated before the first control draws.
  EXPECT_EQ(log, (Log{"root activate", "child activate", "grandchild activate", "root draw", "child draw",
                      "grandchild draw"}));
  EXPECT_TRUE(root.is_activated());
  EXPECT_FALSE(root.is_visible());
  EXPECT_EQ(root.widget()->mMasks.add, 0);

  const platform::testing::d3d::Pixels pixels = test_support::pixels_of(image);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "draw_at_hidden_tree", pixels, false));
  // The corners at (10, 8), (15, 14) and (19, 17), whatever the golden says.
  EXPECT_EQ(pixels.at(10, 8) & 0xFFFFFF, 0xC82828u);
  EXPECT_EQ(pixels.at(9, 8) & 0xFFFFFF, 0x1E1E1Eu);
  // The root is 40 by 30 from (10, 8), so its last pixel is (49, 37) and the next column still
  // shows the background.
  EXPECT_EQ(pixels.at(49, 37) & 0xFFFFFF, 0xC82828u);
  EXPECT_EQ(pixels.at(50, 37) & 0xFFFFFF, 0x1E1E1Eu);
  EXPECT_EQ(pixels.at(15, 14) & 0xFFFFFF, 0x28A03Cu);
  EXPECT_EQ(pixels.at(19, 17) & 0xFFFFFF, 0x283CDCu);
  // One pixel left of the grandchild the child's colour shows, which pins the nested offset
  // exactly.
  EXPECT_EQ(pixels.at(18, 17) & 0xFFFFFF, 0x28A03Cu);
}

TEST_F(ControlTest, SmallStateAndTheTopScreenAnswerBeforeScreenControls) {
  ql::Control c;
  c.set_editable(true);
  EXPECT_TRUE(c.is_editable());
  c.set_finger_cursor(true);
  EXPECT_TRUE(c.widget()->mHandCursor);
  c.clear_finger_cursor();
  EXPECT_FALSE(c.widget()->mHandCursor);
  auto tip = boost::make_shared<ql::Control>();
  c.set_tooltip(tip);
  EXPECT_EQ(c.tooltip(), tip);

  // Not yet on any screen: no screen control holds it.
  EXPECT_FALSE(c.is_on_top_screen());

  widgets().AddWidget(c.widget());
  // The flag is cleared by hand because adding the widget may already have set it. Otherwise the
  // check could pass without mark_dirty doing anything.
  c.widget()->mDirty = false;
  c.mark_dirty();
  EXPECT_TRUE(c.widget()->mDirty);
}

}  // namespace
}  // namespace control_test
