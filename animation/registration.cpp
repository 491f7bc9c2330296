/*
 * Ties each animation class to the names that animation records use for it, by building one
 * factory per name. The name table and the members of the factory set are walked in step by a
 * single cursor, so their orders must agree entry for entry. The whole set is built on the first
 * registration call and lives until exit. The name list is copied from the same table and can be
 * asked for without building the factories.
 */
#include "animation/registration.h"

#include <string>
#include <iterator>
#include <typeinfo>

#include "animation/camera.h"
#include "animation/map.h"
#include "animation/material.h"
#include "animation/mesh.h"
#include "animation/texture_animation.h"
#include "animation/texture_transformation_controller.h"
#include "animation/transformation_controller.h"
#include "animation/value_controller.h"
#include "animation/visibility_controller.h"
#include "q/io/factory.h"
#include "q/type_name.h"

namespace quern::loom::a3d {

namespace {

using g::DiscreteInterpolator;
using g::DiscreteKey;
using g::LinearInterpolator;
using g::LinearKey;

// The names as the 32-bit build printed the types; writers use the first name of each class.
constexpr const char* kNames[] = {
    "class quern::loom::a3d::Material",
    "class quern::g::LinearInterpolator<struct quern::g::LinearKey<float> >",
    "class quern::loom::a3d::MeshMorph",
    "class quern::loom::a3d::TextureTransformationController",
    "class quern::loom::a3d::TextureAnimationController",
    "class quern::loom::a3d::TextureSequence",
    "class quern::loom::a3d::TextureSwitcher",
    "class quern::g::LinearInterpolator<struct quern::g::LinearKey<class quern::math::Vector3<float> > >",
    "class quern::g::LinearInterpolator<struct quern::g::LinearKey<class quern::math::Quaternion<float> > >",
    "class quern::loom::a3d::DiscreteTextureTransformationController",
    "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class quern::math::Vector3<float> > >",
    "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class quern::math::Quaternion<float> > >",
    "class quern::g::LinearInterpolator<struct quern::g::LinearFloatKey>",
    "class quern::loom::a3d::Map",
    "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class std::basic_string<char,struct "
    "std::char_traits<char>,class std::allocator<char> > > >",
    "class quern::loom::a3d::Camera",
    "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteFloatKey>",
    "class quern::loom::a3d::Fog",
    "class quern::loom::a3d::MapVideoTextureController",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Material,struct quern::loom::a3d::RgbaF,{public: "
    "void __thiscall quern::loom::a3d::Material::set_diffuse_color(struct quern::loom::a3d::RgbaF),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Material,struct quern::g::RgbaF,{public: void "
    "__thiscall quern::loom::a3d::Material::set_diffuse_color(struct quern::g::RgbaF),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Material,struct quern::loom::a3d::RgbaF,{public: "
    "void __cdecl quern::loom::a3d::Material::set_diffuse_color(struct quern::loom::a3d::RgbaF) __ptr64,0}>",
    "class quern::g::LinearInterpolator<struct quern::g::LinearKey<struct quern::loom::a3d::RgbaF> >",
    "class quern::g::LinearInterpolator<struct quern::g::LinearKey<struct quern::g::RgbaF> >",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,struct quern::loom::a3d::RgbaF,{public: void "
    "__thiscall quern::loom::a3d::Fog::set_color(struct quern::loom::a3d::RgbaF),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,struct quern::g::RgbaF,{public: void "
    "__thiscall quern::loom::a3d::Fog::set_color(struct quern::g::RgbaF),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,struct quern::loom::a3d::RgbaF,{public: void "
    "__cdecl quern::loom::a3d::Fog::set_color(struct quern::loom::a3d::RgbaF) __ptr64,0}>",
    "class quern::loom::a3d::VisibilityController",
    "class quern::g::VisibilityController",
    "class quern::loom::a3d::DiscreteVisibilityController",
    "class quern::g::DiscreteVisibilityController",
    "class quern::g::MethodLinearController<class quern::loom::a3d::MeshMorph,float,{public: void __thiscall "
    "quern::loom::a3d::MeshMorph::set_morph_time(float),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::MeshMorph,float,{public: void __cdecl "
    "quern::loom::a3d::MeshMorph::set_morph_time(float) __ptr64,0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Material,float,{public: void __thiscall "
    "quern::loom::a3d::Material::set_alpha(float),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Material,float,{public: void __cdecl "
    "quern::loom::a3d::Material::set_alpha(float) __ptr64,0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,float,{public: void __thiscall "
    "quern::loom::a3d::Fog::set_density(float),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Fog,float,{public: void __cdecl "
    "quern::loom::a3d::Fog::set_density(float) __ptr64,0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Camera,float,{public: void __thiscall "
    "quern::loom::a3d::Camera::set_fov(float),0}>",
    "class quern::g::MethodLinearController<class quern::loom::a3d::Camera,float,{public: void __cdecl "
    "quern::loom::a3d::Camera::set_fov(float) __ptr64,0}>",
};
// The 39 names are 28 first names plus 11 extra ones. A lost comma would join two neighbouring
// literals into one name, and this count catches that. It checks neither the order of the names
// nor the sum taken by the rows, so those must be kept in agreement by hand.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 39, "28 classes under 39 names");

// One class's factories: its own name first, then its other names, each a factory of its own.
// Registering a name also names the type, so the first name is given back to it at the end:
// writers always store it.
template <class T, int Extra = 0>
struct Row {
  // The cursor is taken by reference and moves on by one plus Extra, so the next row starts where
  // this one stopped. A row with two extras that starts at entry 20 takes entries 20, 21 and 22
  // and leaves the cursor at 23.
  explicit Row(const char* const*& name) : first(*name++) {
    for (int i = 0; i < Extra; ++i) extra[i] = new Factory<T, 3>(*name++);
    // This must come after the extra factories, since each of them renames the type as it
    // registers.
    register_type_name(typeid(T), first.name().c_str());
  }
  // The extras go in reverse order, and the first factory follows as a member, so a row is undone
  // in the opposite order to its construction.
  ~Row() {
    for (int i = Extra - 1; i >= 0; --i) delete extra[i];
  }
  // A copied row would hold the same raw pointers and delete the extra factories twice.
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  Factory<T, 3> first;
  // C++ has no arrays of length zero, so a row without extras keeps one null slot that its loops
  // do not touch.
  Factory<T, 3>* extra[Extra > 0 ? Extra : 1] = {};
};

// Built in table order, destroyed in the reverse order at exit.
struct Factories {
  // Members are initialised in declaration order, so the cursor has to stand before the rows.
  // Moving, adding or removing a row means doing the same to its names in the table; otherwise
  // this row and those after it register under the wrong names.
  const char* const* name = kNames;
  Row<Material> material{name};
  Row<LinearInterpolator<LinearKey<float>>> float_track{name};
  Row<MeshMorph> morph{name};
  Row<TextureTransformationController> texture_transformation{name};
  Row<TextureAnimationController> texture_animation{name};
  Row<TextureSequence> sequence{name};
  Row<TextureSwitcher> switcher{name};
  Row<g::detail::LinearVector3Track> vector3_track{name};
  Row<g::detail::LinearQuaternionTrack> quaternion_track{name};
  Row<DiscreteTextureTransformationController> discrete_texture_transformation{name};
  Row<g::detail::DiscreteVector3Track> discrete_vector3_track{name};
  Row<g::detail::DiscreteQuaternionTrack> discrete_quaternion_track{name};
  // Takes the LinearFloatKey name, which is distinct from the LinearKey<float> name taken by the
  // float track above.
  Row<detail::LinearVisibilityTrack> linear_float_key_track{name};
  Row<Map> map{name};
  Row<DiscreteInterpolator<DiscreteKey<std::string>>> string_track{name};
  Row<Camera> camera{name};
  // Takes the DiscreteFloatKey name, the discrete counterpart of the linear one above.
  Row<detail::DiscreteVisibilityTrack> discrete_float_key_track{name};
  Row<Fog> fog{name};
  Row<MapVideoTextureController> video{name};
  // Three spellings lead to this class: the colour type in the a3d namespace, the same type in the
  // g namespace, and the 64-bit form with __cdecl and __ptr64.
  Row<MaterialColorController, 2> material_color{name};
  // The two names differ only in the namespace of the colour type.
  Row<LinearInterpolator<LinearKey<RgbaF>>, 1> color_track{name};
  Row<FogColorController, 2> fog_color{name};
  // This row and the next accept the class under both the a3d and the g namespace.
  Row<VisibilityController, 1> visibility{name};
  Row<DiscreteVisibilityController, 1> discrete_visibility{name};
  // From here to the end, each row takes a 32-bit name and then its 64-bit form.
  Row<MorphTimeController, 1> morph_time{name};
  Row<MaterialAlphaController, 1> material_alpha{name};
  Row<FogDensityController, 1> fog_density{name};
  // Takes entries 38 and 39 and leaves the cursor one past the table, so a further row needs
  // further names.
  Row<CameraFovController, 1> camera_fov{name};
};

}  // namespace

// A function-local static is initialised once, even when several threads make the first call
// together, and its destructor runs at exit.
void register_animation_classes() { static Factories factories; }

// The strings are copied once, on the first call, and the returned reference stays valid until
// exit.
const std::vector<std::string>& animation_class_names() {
  static const std::vector<std::string> names(std::begin(kNames), std::end(kNames));
  return names;
}

}  // namespace quern::loom::a3d
