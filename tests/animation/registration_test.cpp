// Registration of the animation classes: the names as byte strings, what each creates, what a
// writer stores, what has no factory, and copies through the factories.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "anim_test_support.h"
#include "animation/camera.h"
#include "animation/material.h"
#include "animation/object.h"
#include "animation/registration.h"
#include "animation/visibility_controller.h"
#include "q/io/factory.h"
#include "q/type_name.h"

namespace {

using anim_test::hex;
using anim_test::Input;
using anim_test::Output;
using quern::find_factory;
using namespace quern::loom::a3d;

using anim_test::failed;

// The order of the table matters twice: the loop below needs a class's own name to come before its
// other names, and WritersStoreFirstNamesAndReadersTakeEveryName picks names by index (19, 22, 33
// and 34), so a row inserted in the middle shifts what that test looks at. The strings must match
// byte for byte, including the space in "> >". Adjacent literals are joined without a gap, so a
// split may fall inside a word.
TEST(Registration, ThirtyNineNamesInTableOrderMakeTwentyEightClasses) {
  register_animation_classes();
  const auto& names = animation_class_names();
  // Names animation files store: each class's own name, then its older and 64-bit names.
  const std::vector<std::string> expected = {
      "class quern::loom::a3d::Material",
      "class quern::g::LinearInterpolator<struct quern::g::LinearKey<float> >",
      "class quern::loom::a3d::MeshMorph",
      "class quern::loom::a3d::TextureTransformationController",
      "class quern::loom::a3d::TextureAnimationController",
      "class quern::loom::a3d::TextureSequence",
      "class quern::loom::a3d::TextureSwitcher",
      "class quern::g::LinearInterpolator<struct quern::g::LinearKey<class quern::math::Vector3<float> > >",
      "class quern::g::LinearInterpolator<struct quern::g::LinearKey<class quern::math::Quaternion<float> >"
      " >",
      "class quern::loom::a3d::DiscreteTextureTransformationController",
      "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class quern::math::Vector3<float> "
      "> >",
      "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class quern::math::Quaternion<floa"
      "t> > >",
      "class quern::g::LinearInterpolator<struct quern::g::LinearFloatKey>",
      "class quern::loom::a3d::Map",
      "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class std::basic_string<char,struc"
      "t std::char_traits<char>,class std::allocator<char> > > >",
      "class quern::loom::a3d::Camera",
      "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteFloatKey>",
      "class quern::loom::a3d::Fog",
      "class quern::loom::a3d::MapVideoTextureController",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Material,struct quern::loom::a3d::Rgb"
      "aF,{public: void __thiscall quern::loom::a3d::Material::set_diffuse_color(struct quern::loom::a3d::R"
      "gbaF),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Material,struct quern::g::RgbaF,{publ"
      "ic: void __thiscall quern::loom::a3d::Material::set_diffuse_color(struct quern::g::RgbaF),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Material,struct quern::loom::a3d::Rgb"
      "aF,{public: void __cdecl quern::loom::a3d::Material::set_diffuse_color(struct quern::loom::a3d::Rgba"
      "F) __ptr64,0}>",
      "class quern::g::LinearInterpolator<struct quern::g::LinearKey<struct quern::loom::a3d::RgbaF> >",
      "class quern::g::LinearInterpolator<struct quern::g::LinearKey<struct quern::g::RgbaF> >",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,struct quern::loom::a3d::RgbaF,{p"
      "ublic: void __thiscall quern::loom::a3d::Fog::set_color(struct quern::loom::a3d::RgbaF),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,struct quern::g::RgbaF,{public: v"
      "oid __thiscall quern::loom::a3d::Fog::set_color(struct quern::g::RgbaF),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,struct quern::loom::a3d::RgbaF,{p"
      "ublic: void __cdecl quern::loom::a3d::Fog::set_color(struct quern::loom::a3d::RgbaF) __ptr64,0}>",
      "class quern::loom::a3d::VisibilityController",
      "class quern::g::VisibilityController",
      "class quern::loom::a3d::DiscreteVisibilityController",
      "class quern::g::DiscreteVisibilityController",
      "class quern::g::MethodLinearController<class quern::loom::a3d::MeshMorph,float,{public: void __thisc"
      "all quern::loom::a3d::MeshMorph::set_morph_time(float),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::MeshMorph,float,{public: void __cdecl"
      " quern::loom::a3d::MeshMorph::set_morph_time(float) __ptr64,0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Material,float,{public: void __thisca"
      "ll quern::loom::a3d::Material::set_alpha(float),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Material,float,{public: void __cdecl "
      "quern::loom::a3d::Material::set_alpha(float) __ptr64,0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,float,{public: void __thiscall qu"
      "ern::loom::a3d::Fog::set_density(float),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,float,{public: void __cdecl quern"
      "::loom::a3d::Fog::set_density(float) __ptr64,0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Camera,float,{public: void __thiscall"
      " quern::loom::a3d::Camera::set_fov(float),0}>",
      "class quern::g::MethodLinearController<class quern::loom::a3d::Camera,float,{public: void __cdecl qu"
      "ern::loom::a3d::Camera::set_fov(float) __ptr64,0}>",
  };
  // Vector equality covers length as well as order, so an added, dropped or moved name fails here
  // even if its factory works.
  EXPECT_EQ(names, expected);

  // Every name creates its row's class, which answers to the row's first name.
  int rows = 0;
  // Holds the first name of the row being walked. An alias creates an object whose type name
  // differs from the alias, so row stays put: "class quern::g::VisibilityController" answers
  // "class quern::loom::a3d::VisibilityController", the entry just before it.
  std::string row;
  for (const std::string& name : names) {
    quern::AbstractFactory* factory = find_factory(name);
    // ASSERT rather than EXPECT, because the factory is dereferenced on the next line.
    ASSERT_TRUE(factory) << name;
    // A factory found under an alias reports that alias, not the first name of its row, so the
    // class has to be taken from the created object below.
    EXPECT_EQ(factory->name(), name);
    // The caller owns what create() returns; the unique_ptr deletes it at the end of each pass.
    std::unique_ptr<quern::io::Object> made(static_cast<quern::io::Object*>(factory->create()));
    // typeid on a reference to a polymorphic class gives the dynamic type. The declared type would
    // be quern::io::Object for each name and tell nothing apart.
    const quern::io::Object& object = *made;
    const std::string first = quern::type_name(typeid(object));
    if (first == name) {
      ++rows;
      row = name;
    }
    // If an alias stood before its class's own name, row would still hold the previous class here
    // and the comparison would fail.
    EXPECT_EQ(first, row) << name;
  }
  // Entries 0 to 18 each start a row, and so do 19, 22, 24, 27, 29, 31, 33, 35 and 37: 19 + 9 =
  // 28. The other 11 of the 39 names are aliases.
  EXPECT_EQ(rows, 28);

  // The loop compares names only. This checks through the C++ type that an older name gives the
  // a3d class.
  std::unique_ptr<quern::io::Object> old(
      static_cast<quern::io::Object*>(find_factory("class quern::g::VisibilityController")->create()));
  EXPECT_TRUE(dynamic_cast<VisibilityController*>(old.get()));
}

// These names look like ones in the table but must stay out of it: the float and colour tracks
// have factories while the int tracks do not, and only the texture transformation controllers are
// registered.
TEST(Registration, TheIntTracksAndTransformationControllersHaveNoFactory) {
  // Other tests in this file make the same call, so it has to bear being repeated within one
  // process.
  register_animation_classes();
  for (const char* name : {"class quern::g::LinearInterpolator<struct quern::g::LinearKey<int> >",
                           "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<int> >",
                           "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<float> >",
                           "class quern::g::TransformationController",
                           "class quern::g::DiscreteTransformationController"}) {
    EXPECT_FALSE(find_factory(name)) << name;
    // A record naming one is skipped.
    Input in(anim_test::object_record(2, name, hex("01FFFFFF 00000000 00000000 00000000")));
    // An unknown class gives a null object while the stream stays good, so a reader can go on to
    // whatever follows the record.
    EXPECT_EQ(in.stream.read_object(), nullptr) << name;
    EXPECT_FALSE(failed(in.stream));
  }
}

// Writing narrows the names and reading widens them: a file may use any registered name for a
// class, but what is written back uses the first name of its row.
TEST(Registration, WritersStoreFirstNamesAndReadersTakeEveryName) {
  Material m;
  quern::Ptr<MaterialColorController::Track> track(new MaterialColorController::Track);
  // A key is the value first, then the time: red at time 0.
  track->insert({RgbaF{1, 0, 0, 1}, 0});
  boost::shared_ptr<MaterialColorController> color(new MaterialColorController);
  // The track has to be set for its own class name to reach the output. The alpha controller below
  // gets no track, as only the controller's name is looked for.
  color->set_track(track);
  m.add_controller(color);
  m.add_controller(boost::shared_ptr<MaterialAlphaController>(new MaterialAlphaController));
  Output out;
  m.write(out.stream);
  const std::string bytes = out.bytes();
  const auto& names = animation_class_names();
  // Index 19 is the colour controller, 22 its track and 33 the alpha controller, each the first
  // name of its row.
  for (int first : {19, 22, 33}) EXPECT_NE(bytes.find(names[first]), std::string::npos) << names[first];
  // The 64-bit names are the ones spelled with __cdecl and __ptr64, so neither controller was
  // stored under one.
  EXPECT_EQ(bytes.find("__cdecl"), std::string::npos);
  // Rules out the older colour names too, entry 20 for the controller and 23 for the track.
  EXPECT_EQ(bytes.find("quern::g::RgbaF"), std::string::npos);

  // The 64-bit name of the alpha controller reads as the same class.
  Input in(hex("01000000") + anim_test::object_record(2, names[34], anim_test::controller_head() + hex("00") +
                                                                        anim_test::null_ptr() + hex("0000003F")));
  Material read;
  read.read(in.stream);
  ASSERT_FALSE(failed(in.stream));
  // Exactly one controller object was typed into the record. The assertion also guards front()
  // below, which is undefined on an empty list.
  ASSERT_EQ(read.controllers().size(), 1u);
  EXPECT_TRUE(dynamic_cast<MaterialAlphaController*>(read.controllers().front().get()));
}

// A copied material gets new controllers of the same concrete classes, though its list only knows
// them through their base.
TEST(Registration, CopiesGoThroughEachControllersOwnFactory) {
  register_animation_classes();
  Material m;
  m.add_controller(boost::shared_ptr<MaterialAlphaController>(new MaterialAlphaController));
  m.add_controller(boost::shared_ptr<MaterialColorController>(new MaterialColorController));
  Material copy(m);
  ASSERT_EQ(copy.controllers().size(), 2u);
  // The copy's list runs in reverse.
  const auto& first = *copy.controllers().front();
  const auto& last = *copy.controllers().back();
  // Alpha was added first and is at the front of the copy, so the source list has the colour
  // controller in front. typeid demands the exact class, where a dynamic_cast would also accept a
  // derived one.
  EXPECT_EQ(typeid(first), typeid(MaterialAlphaController));
  EXPECT_EQ(typeid(last), typeid(MaterialColorController));
}

// One controller sits both in the object's list and in its material's. Copying the two lists
// independently would split it into two, so the copy has to remember which new controller replaced
// which old one across both.
TEST(Registration, ObjectCopiesKeepSharedControllersShared) {
  register_animation_classes();
  Object o;
  boost::shared_ptr<VisibilityController> shared(new VisibilityController);
  o.add_controller(shared);
  o.material().add_controller(shared);
  Object copy(o);
  ASSERT_EQ(copy.controllers().size(), 1u);
  ASSERT_EQ(copy.material().controllers().size(), 1u);
  // The copy must not drive the original's controller.
  EXPECT_NE(copy.controllers().front().get(), shared.get());
  // Both lists of the copy hold the same new controller, as both lists of the source did.
  EXPECT_EQ(copy.controllers().front().get(), copy.material().controllers().front().get());
}

}  // namespace
