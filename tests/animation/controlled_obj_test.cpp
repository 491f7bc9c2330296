/*
 * Exercises the controller list of a ControlledObj: adding, removing, updating, writing, reading
 * and copying. Probes carry a loop mode as their tag, and modes() turns a list into those tags, so
 * one comparison checks both content and order. Adding puts an entry in front, reading appends,
 * and copying reverses, which is why the expected orders differ between tests. The byte strings
 * are assembled by hand from small record helpers, whose keys and class ids must follow the order
 * in which a stream hands them out, with the first object under key 2.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim_test_support.h"
#include "q/io/clone.h"
#include "q/io/factory.h"
#include "q/io/ptr_io.h"

using anim_test::hex;
using anim_test::Input;
using anim_test::Output;
using anim_test::Probe;
using quern::g::ControlledObj;
using quern::io::Stream;
using ControllerPtr = quern::g::ControlledObjMixin::ControllerPtr;

namespace {

// A scene object with nothing but its controllers.
class Prop : public ControlledObj {};

// Two props that a copy must copy together.
class Scene : public quern::io::Object {
 public:
  Scene() = default;
  // Both props are copied within the scene's own copy, which lets a controller they share be
  // cloned once and shared again.
  Scene(const Scene& other) : quern::io::Object(other), a(quern::copy_object(other.a)), b(quern::copy_object(other.b)) {}
  // The scene owns both props; either may be null.
  ~Scene() override {
    delete a;
    delete b;
  }
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}

  Prop* a = nullptr;
  Prop* b = nullptr;
};

quern::Factory<Prop, 3> prop_factory("class anim_test::Prop");
quern::Factory<Scene, 3> scene_factory("class anim_test::Scene");

// The range end of 10 matches the 00 00 20 41 in probe_body, so a written probe equals the
// hand-made bytes.
boost::shared_ptr<Probe> probe(int32_t mode) {
  boost::shared_ptr<Probe> p(new Probe);
  p->set_loop_mode(mode);
  p->set_range_end(10);
  return p;
}

// The loop modes of the entries front to back; -100 marks an empty entry.
std::vector<int32_t> modes(const ControlledObj& owner) {
  std::vector<int32_t> result;
  for (const ControllerPtr& c : owner.controllers()) result.push_back(c ? c->loop_mode() : -100);
  return result;
}

const std::string kName = anim_test::kProbeName;

// A probe's record body with the given loop mode byte, repeating over [0, 10].
std::string probe_body(const char* mode) {
  // Eight bytes, the mode byte and nineteen more make 28, the 1C 00 00 00 the callers put in front
  // as the body length. Change one and the other must follow.
  return hex("02 FF | 01 | 00 | 00 00 00 00") + hex(mode) + hex("00 00 00 | 00 00 00 00 | 00 00 20 41 | 00 00 00 00 | 00 00 80 3F");
}

// Object records of probes as a stream without header frames them: marker, key, reserved
// word, the class (new name or id), the body length and the body.
std::string first_probe(const char* key, const char* mode) {
  // A class word of 0 announces a new name, preceded by its length: 0x16 = 22 characters.
  return hex("01 FF FF FF") + hex(key) + hex("00 00 00 00 | 00 00 00 00 | 16 00 00 00") + kName +
         hex("1C 00 00 00") + probe_body(mode);
}
// Valid only after a first_probe in the same stream, because class id 1 refers to the name
// introduced there.
std::string later_probe(const char* key, const char* mode) {
  return hex("01 FF FF FF") + hex(key) + hex("00 00 00 00 | 01 00 00 00 | 1C 00 00 00") + probe_body(mode);
}
// Key 0 stands for a null pointer, and the record ends there, with no class or body.
const char kNullRecord[] = "01 FF FF FF | 00 00 00 00 | 00 00 00 00";

}  // namespace

TEST(ControlledObjTest, AddPutsControllersInFrontAndRemoveTakesTheFirstMatch) {
  Prop owner;
  auto a = probe(0), b = probe(1);
  const auto added = owner.add_controller(a);
  EXPECT_EQ(added, owner.controllers().begin());
  owner.add_controller(b);
  owner.add_controller(a);
  owner.add_controller(ControllerPtr());
  EXPECT_EQ(modes(owner), (std::vector<int32_t>{-100, 0, 1, 0}));
  EXPECT_EQ(a->target(), &owner);

  // The same controller is listed twice; only the entry nearer the front goes, so the mode 0 at
  // the back stays.
  owner.remove_controller(a.get());
  EXPECT_EQ(modes(owner), (std::vector<int32_t>{-100, 1, 0}));
  Probe stranger;
  owner.remove_controller(&stranger);
  EXPECT_EQ(modes(owner), (std::vector<int32_t>{-100, 1, 0}));
}

TEST(ControlledObjTest, UpdateSkipsEmptyEntriesAndDropsFinishedControllers) {
  Prop owner;
  auto running = probe(1), finished = probe(1);
  finished->set_finished(true);
  // Front to back: the finished one, an empty entry, the running one.
  owner.add_controller(running);
  owner.add_controller(ControllerPtr());
  owner.add_controller(finished);
  // Clearing the target that add_controller set makes the last_target check below prove that
  // update sets it again before calling the probe.
  running->set_target(nullptr);

  owner.update(2.5f);
  // A finished controller is dropped without a last update.
  EXPECT_EQ(finished->updates, 0);
  EXPECT_EQ(running->updates, 1);
  EXPECT_EQ(running->last_target, &owner);
  EXPECT_EQ(running->last_time, 2.5f);
  ASSERT_EQ(owner.controllers().size(), 2u);
  EXPECT_FALSE(owner.controllers().front());
  EXPECT_EQ(owner.controllers().back(), running);
  EXPECT_EQ(finished.use_count(), 1);  // the list let go of it
}

TEST(ControlledObjTest, ListRecordIsACountAndOneObjectRecordPerEntry) {
  Prop owner;
  owner.add_controller(probe(2));
  owner.add_controller(ControllerPtr());
  owner.add_controller(probe(0));
  Output out;
  owner.write(out.stream);
  const std::string golden =
      hex("03 00 00 00") + first_probe("02 00 00 00", "00") + hex(kNullRecord) + later_probe("03 00 00 00", "02");
  EXPECT_EQ(out.bytes(), golden);

  // Reading appends in the stored order and leaves targets to the next update.
  Prop copy;
  // Mode 7 marks an entry that was there before the read; it must stay in front of the appended
  // ones.
  auto kept = probe(7);
  copy.add_controller(kept);
  Input in(golden);
  copy.read(in.stream);
  EXPECT_EQ(in.stream.state(), 0);
  EXPECT_EQ(modes(copy), (std::vector<int32_t>{7, 0, -100, 2}));
  EXPECT_EQ(copy.controllers().back()->target(), nullptr);
  EXPECT_EQ(copy.controllers().back()->range_end(), 10);
}

TEST(ControlledObjTest, UnknownClassesLeaveEmptyEntriesAndFailuresStopTheList) {
  const std::string ghost = "class anim_test::Ghost";
  // The body length of 4 lets the reader step over the unknown object and go on. The ghost still
  // uses up key 2, so the probe after it has key 3.
  const std::string with_ghost = hex("02 00 00 00 | 01 FF FF FF | 02 00 00 00 | 00 00 00 00 | 00 00 00 00 | 16 00 00 00") +
                                 ghost + hex("04 00 00 00 | 11 22 33 44") + first_probe("03 00 00 00", "02");
  ASSERT_EQ(ghost.size(), 0x16u);
  {
    Prop owner;
    Input in(with_ghost);
    owner.read(in.stream);
    // Exact equality: an unknown class sets skipped but not fail.
    EXPECT_EQ(in.stream.state(), Stream::skipped);
    EXPECT_EQ(modes(owner), (std::vector<int32_t>{-100, 2}));
  }
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int32_t> modes;
  } cases[] = {
      {"the data ends after one of five", hex("05 00 00 00") + first_probe("02 00 00 00", "01"), {1}},
      {"a count no data can hold", hex("FF FF FF FF") + first_probe("02 00 00 00", "01"), {1}},
      {"a controller cut short stays", hex("02 00 00 00") + first_probe("02 00 00 00", "01").substr(0, 60), {1}},
      {"no count", hex("01 00"), {}},
  };
  for (const Case& c : cases) {
    Prop owner;
    Input in(c.bytes);
    owner.read(in.stream);
    // Compared under a mask, as other state bits may be set along with fail.
    EXPECT_EQ(in.stream.state() & Stream::fail, Stream::fail) << c.what;
    EXPECT_EQ(modes(owner), c.modes) << c.what;
  }
}

TEST(ControlledObjTest, AControllerListedTwiceInOneStreamReadsBackAsOne) {
  auto shared = probe(2);
  Prop first, second;
  first.add_controller(shared);
  second.add_controller(shared);
  Output out;
  first.write(out.stream);
  second.write(out.stream);
  // The second list holds only a back reference to key 2, with neither class nor body.
  EXPECT_EQ(out.bytes(), hex("01 00 00 00") + first_probe("02 00 00 00", "02") +
                             hex("01 00 00 00 | 01 FF FF FF | 02 00 00 00 | 00 00 00 00"));

  Prop a, b;
  {
    // One input serves both props, because key 2 in the second list has a meaning only in the
    // stream that read the first.
    Input in(out.bytes());
    a.read(in.stream);
    b.read(in.stream);
    EXPECT_EQ(in.stream.state(), 0);
  }
  ASSERT_TRUE(a.controllers().front());
  EXPECT_EQ(a.controllers().front(), b.controllers().front());
  // The input is gone by now, so the two owners are the two lists.
  EXPECT_EQ(a.controllers().front().use_count(), 2);
}

TEST(ControlledObjTest, AListedControllerCannotBeTakenAgainByACountBlock) {
  // The list's controller (key 2), then a shared pointer to it: a back reference and a count
  // block of its own. A second owner would free it under the list.
  const std::string bytes = hex("01 00 00 00") + first_probe("02 00 00 00", "02") +
                            hex("01 FF FF FF | 02 00 00 00 | 00 00 00 00") +
                            hex("01 FF FF FF | 03 00 00 00 | 00 00 00 00 | 00 00 00 00 | 04 00 00 00") + "long" +
                            hex("04 00 00 00 | 00 00 00 00");
  Prop owner;
  boost::shared_ptr<quern::g::Controller> taken;
  {
    Input in(bytes);
    owner.read(in.stream);
    EXPECT_EQ(in.stream.state(), 0);
    // The back reference resolves, but the list already owns that controller, so the count block
    // is refused and the stream fails.
    quern::io::read_shared_ptr(in.stream, taken);
    EXPECT_EQ(in.stream.state() & Stream::fail, Stream::fail);
  }
  EXPECT_FALSE(taken);
  ASSERT_EQ(modes(owner), (std::vector<int32_t>{2}));
  // Still 1: the refused read left the list as the sole owner.
  EXPECT_EQ(owner.controllers().front().use_count(), 1);
}

TEST(ControlledObjTest, CopyReversesTheListAndKeepsThatOrderThroughAStream) {
  Prop source;
  // Front to back A (mode 0), B (mode 1), an empty entry, C (mode 2).
  source.add_controller(probe(2));
  source.add_controller(ControllerPtr());
  source.add_controller(probe(1));
  source.add_controller(probe(0));
  ASSERT_EQ(modes(source), (std::vector<int32_t>{0, 1, -100, 2}));

  // Each entry is copied, empty ones too, but the order comes out reversed.
  Prop copy(source);
  EXPECT_EQ(modes(copy), (std::vector<int32_t>{2, -100, 1, 0}));
  for (const ControllerPtr& c : copy.controllers()) {
    if (!c) continue;
    EXPECT_EQ(c->target(), &copy);
    // The probes are cloned, so no pointer of the copy may appear in the source.
    for (const ControllerPtr& s : source.controllers()) EXPECT_NE(c, s);
  }

  Output out;
  copy.write(out.stream);
  Prop back;
  Input in(out.bytes());
  back.read(in.stream);
  // Reading appends in stored order, so a round trip does not reverse the list a second time.
  EXPECT_EQ(modes(back), (std::vector<int32_t>{2, -100, 1, 0}));
}

TEST(ControlledObjTest, AControllerSharedByTwoOwnersStaysSharedInACopiedScene) {
  Scene scene;
  scene.a = new Prop;
  scene.b = new Prop;
  auto shared = probe(2);
  scene.a->add_controller(shared);
  scene.a->add_controller(probe(0));
  scene.b->add_controller(shared);

  std::unique_ptr<Scene> copy(quern::copy_object(&scene));
  ASSERT_TRUE(copy);
  // The copy reverses a's list: the shared controller comes first.
  const ControllerPtr& in_a = copy->a->controllers().front();
  const ControllerPtr& in_b = copy->b->controllers().front();
  ASSERT_TRUE(in_a);
  EXPECT_NE(in_a, shared);
  EXPECT_EQ(in_a, in_b);
  EXPECT_EQ(in_a.use_count(), 2);  // one owner block for both lists
  // The context lasts only as long as the copy, so nothing of it reaches the next one.
  EXPECT_EQ(quern::CloneContext::current(), nullptr);

  // Copies made apart share nothing.
  Prop alone_a(*scene.a), alone_b(*scene.b);
  EXPECT_NE(alone_a.controllers().front(), alone_b.controllers().front());
}
