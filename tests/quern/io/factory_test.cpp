/*
 * Checks how factories are found by class name, how they create and destroy objects, and how
 * copy_object() and copy_shared() copy objects that point to one another. The small classes below
 * are registered by static factories, and each stands for one situation: shared parts, nested
 * copies, a base away from the start, a factory that cannot copy, no usable factory. Nested copies
 * join the copy already running, so an object reached twice is copied once. The tests delete
 * copied parts by hand, since the pointers between these objects own nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "q/io/clone.h"
#include "q/io/factory.h"
#include "q/io/object.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/type_name.h"

namespace {

// The write and read bodies stay empty here and in the classes below, as these tests stream
// nothing.
struct Controller : quern::io::Object {
  int speed = 0;
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
};

// Two meshes share one controller; copies must share one copied controller.
struct Mesh : quern::io::Object {
  Mesh() = default;
  // Calls copy_object() for the controller instead of copying the pointer. Within a running copy
  // this returns the copy already made of that controller, which is how two meshes end up sharing
  // one again.
  Mesh(const Mesh& other) : quern::io::Object(other), name(other.name), controller(quern::copy_object(other.controller)) {}
  ~Mesh() override = default;
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}

  std::string name;
  Controller* controller = nullptr;  // not owned
};

// Copies its parts while it is copied: nested copies join the running one.
struct Scene : quern::io::Object {
  Scene() = default;
  Scene(const Scene& other) : quern::io::Object(other) {
    // The same mesh may be listed more than once; the repeat gives the pointer that the first copy
    // gave.
    for (const Mesh* m : other.meshes) meshes.push_back(quern::copy_object(m));
  }
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}

  std::vector<Mesh*> meshes;  // not owned
};

// A second base in front moves the io::Object part away from the start of the object.
struct Tagged {
  virtual ~Tagged() = default;
  int tag = 42;
};
// The order of the bases matters: with Tagged first, a pointer to the io::Object part differs from
// the address of the Sprite, which the create, destroy and copy tests rely on.
struct Sprite : Tagged, quern::io::Object {
  int frame = 0;
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
};

struct Saved : quern::io::Object {
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
};

// Has no factory that can be found by name, for the failure in which the class is known but its
// factory is not.
struct Unnamed : quern::io::Object {
  void write(quern::io::OStream&) const override {}
  void read(quern::io::IStream&) override {}
};

// Registered under the long "graphics" spelling while Mesh uses the short "g", so the lookups can
// show that names are shortened but not lengthened.
quern::Factory<Controller, 3> controller_factory("class quern::graphics::Controller_test");
quern::Factory<Mesh, 3> mesh_factory("class quern::g::Mesh_test");
quern::Factory<Scene, 3> scene_factory("class quern::g::Scene_test");
quern::Factory<Sprite, 3> sprite_factory("class quern::g::Sprite_test");
// Made with 2 where the factories above have 3: copying a Saved through it is refused.
quern::Factory<Saved, 2> saved_factory("class quern::fern_hollow::Saved_test");

}  // namespace

TEST(FactoryTest, NamesAreShortenedInOrderAndOnlyOnAMiss) {
  // The name is rewritten in place and the result tells whether anything changed. Several parts of
  // one name may change, and a part that occurs twice changes twice; "graphics:" with a single
  // colon is left alone.
  struct Case {
    const char* name;
    const char* shortened;
    bool changed;
  } cases[] = {
      {"class quern::graphics::Mesh", "class quern::g::Mesh", true},
      {"class quern::windows::direct3d::Texture", "class quern::win::d3d::Texture", true},
      {"class quern::mathematics::Vector<class quern::mathematics::Point>",
       "class quern::math::Vector<class quern::math::Point>", true},
      {"class quern::scene_graph::Node", "class quern::sg::Node", true},
      {"class quern::g::Mesh", "class quern::g::Mesh", false},
      {"graphics:", "graphics:", false},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(quern::normalize_factory_name_(name), c.changed) << c.name;
    EXPECT_EQ(name, c.shortened);
  }
  // The long name is not registered, so the lookup shortens it to "class quern::g::Mesh_test" and
  // finds the factory under that.
  EXPECT_EQ(quern::find_factory("class quern::graphics::Mesh_test"), &mesh_factory);
  EXPECT_EQ(quern::find_factory("class quern::g::Mesh_test"), &mesh_factory);
  // Registered under the long spelling: a lookup never lengthens names.
  EXPECT_EQ(quern::find_factory("class quern::graphics::Controller_test"), &controller_factory);
  EXPECT_EQ(quern::find_factory("class quern::g::Controller_test"), nullptr);
  EXPECT_EQ(quern::find_factory(static_cast<const char*>(nullptr)), nullptr);
}

TEST(FactoryTest, TheLatestFactoryOfANameWinsWhileItLives) {
  const char* name = "class quern::fern_hollow::Saved_test";
  {
    quern::Factory<Saved, 2> newer(name);
    EXPECT_EQ(quern::find_factory(name), &newer);
    // next() leads to the older factory of the same name, which takes over again when the newer
    // one is destroyed.
    EXPECT_EQ(newer.next(), &saved_factory);
  }
  EXPECT_EQ(quern::find_factory(name), &saved_factory);

  // Destroyed out of order, the chain still holds the living ones.
  auto middle = std::make_unique<quern::Factory<Saved, 2>>(name);
  auto last = std::make_unique<quern::Factory<Saved, 2>>(name);
  // Removes the factory between last and saved_factory, so last must be linked to saved_factory
  // and not to the destroyed one.
  middle.reset();
  EXPECT_EQ(quern::find_factory(name), last.get());
  EXPECT_EQ(last->next(), &saved_factory);
  last.reset();
  EXPECT_EQ(quern::find_factory(name), &saved_factory);

  // An empty name cannot be looked up, even while a factory holding it is alive.
  quern::Factory<Unnamed, 2> unnamed("");
  EXPECT_EQ(quern::find_factory(""), nullptr);
}

TEST(FactoryTest, FactoriesMakeAndDestroyObjectsAndNameTheirClass) {
  EXPECT_EQ(quern::type_name(typeid(Saved)), "class quern::fern_hollow::Saved_test");
  void* made = sprite_factory.create();
  // create() returns the address of the io::Object part as void*, so it must be cast to that type
  // first. A direct cast to Sprite* would give a wrong address, as Tagged lies in front.
  quern::io::Object* object = static_cast<quern::io::Object*>(made);
  ASSERT_NE(dynamic_cast<Sprite*>(object), nullptr);
  EXPECT_EQ(dynamic_cast<Sprite*>(object)->tag, 42);
  sprite_factory.destroy(made);  // through the io::Object part: ASan checks the address
  sprite_factory.destroy(nullptr);
  EXPECT_EQ(sprite_factory.block_size(), 0u);
}

TEST(FactoryTest, CopiesKeepSharedObjectsShared) {
  Controller shared;
  shared.speed = 3;
  Mesh a, b;
  a.name = "a";
  b.name = "b";
  a.controller = b.controller = &shared;
  Scene scene;
  // Copying the scene copies a and, through it, the controller; b then gets that same controller
  // copy, and the third entry gets the copy of a. Two meshes and one controller come out.
  scene.meshes = {&a, &b, &a};

  std::unique_ptr<Scene> copy(quern::copy_object(&scene));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->meshes.size(), 3u);
  EXPECT_NE(copy->meshes[0], &a);
  EXPECT_EQ(copy->meshes[0], copy->meshes[2]);
  EXPECT_EQ(copy->meshes[1]->name, "b");
  ASSERT_NE(copy->meshes[0]->controller, &shared);
  EXPECT_EQ(copy->meshes[0]->controller, copy->meshes[1]->controller);
  EXPECT_EQ(copy->meshes[0]->controller->speed, 3);
  // The context that remembers what has been copied ends with the outermost copy.
  EXPECT_EQ(quern::CloneContext::current(), nullptr);

  // Separate copies share nothing.
  std::unique_ptr<Mesh> alone(quern::copy_object(&a));
  EXPECT_NE(alone->controller, copy->meshes[0]->controller);

  // Three objects to delete, not four: meshes[2] is meshes[0] again. The controller goes first
  // because it is reached through the mesh.
  delete copy->meshes[0]->controller;
  delete copy->meshes[0];
  delete copy->meshes[1];
  delete alone->controller;
}

TEST(FactoryTest, CopiesFindTheWholeObjectBehindABase) {
  Sprite sprite;
  sprite.frame = 9;
  sprite.tag = 7;
  const quern::io::Object* as_object = &sprite;
  // The pointer leads to a part inside the Sprite, yet the copy must carry frame from Sprite and
  // tag from Tagged as well.
  std::unique_ptr<quern::io::Object> copy(quern::copy_object(as_object));
  Sprite* copied = dynamic_cast<Sprite*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->frame, 9);
  EXPECT_EQ(copied->tag, 7);
}

TEST(FactoryTest, CopyFailuresThrowFactoryExc) {
  Saved saved;
  try {
    quern::copy_object(&saved);
    ADD_FAILURE() << "no exception";
  } catch (const quern::FactoryExc& e) {
    EXPECT_STREQ(e.what(), "q::Factory::uninitialized_copy(): The factory does not support this method.");
  }
  EXPECT_STREQ(quern::last_throw_site.function, "quern::throw_factory_exception");

  Unnamed unnamed;
  // Gives the class a name without giving it a factory, so the copy fails in the search for the
  // factory and the message can name the class. It has to come before the copy.
  quern::register_type_name(typeid(Unnamed), "class quern::Unnamed_test");
  try {
    quern::copy_object(&unnamed);
    ADD_FAILURE() << "no exception";
  } catch (const quern::FactoryExc& e) {
    EXPECT_STREQ(e.what(), "Factory<class quern::Unnamed_test> not found");
    EXPECT_EQ(e.name(), "class quern::Unnamed_test");
    EXPECT_EQ(e.code(), 0);
  }
  // Neither failed copy may leave its context behind, or later copies would join it.
  EXPECT_EQ(quern::CloneContext::current(), nullptr);
}

TEST(FactoryTest, SharedHoldersOfOneSourceShareOneCopyWithinACopy) {
  boost::shared_ptr<Controller> source(new Controller);
  source->speed = 5;
  boost::shared_ptr<Controller> first, second;
  {
    quern::CloneContext context;
    (void)context;
    // Copies of one running copy: a scope of our own, as a copied object's constructor has.
    struct Run : quern::io::Object {
      Run() = default;
      // Copying held as a plain member keeps it pointing at the source. The two calls in the body
      // then ask for a copy of that one source twice, and both must return the same object.
      Run(const Run& other) : quern::io::Object(other), held(other.held) {
        first = quern::copy_shared(held);
        second = quern::copy_shared(held);
      }
      void write(quern::io::OStream&) const override {}
      void read(quern::io::IStream&) override {}
      boost::shared_ptr<Controller> held;
      boost::shared_ptr<Controller> first, second;
    };
    // Static, so the factory stays registered until the program ends; it must exist before
    // copy_object() below looks for it.
    static quern::Factory<Run, 3> run_factory("class quern::g::Run_test");
    Run run;
    run.held = source;
    std::unique_ptr<Run> copy(quern::copy_object(&run));
    // Taken out before the block ends, since the copied Run and the context are destroyed there.
    first = copy->first;
    second = copy->second;
  }
  ASSERT_TRUE(first);
  EXPECT_NE(first, source);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->speed, 5);
  // The two holders counted are first and second; a higher number would mean that something of the
  // finished copy still held the object.
  EXPECT_EQ(first.use_count(), 2);  // the copy's context let go of it

  // Outside a running copy each call copies anew; an empty pointer stays empty.
  EXPECT_NE(quern::copy_shared(source), quern::copy_shared(source));
  EXPECT_FALSE(quern::copy_shared(boost::shared_ptr<Controller>()));
}

