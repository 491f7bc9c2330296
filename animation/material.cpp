/*
 * Runs a material as one unit with its two maps: time, texture loading and memory size take in
 * both, while a replacement image is offered to the diffuse map alone. Reading follows the stored
 * order and branches on the record's version, filling in defaults for what older records lack. A
 * stream failure ends the read at once, and the fields read before it keep their new values.
 */
#include "animation/material.h"

#include <vector>

#include "animation/texture_animation.h"
#include "animation/texture_transformation_controller.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "animation/stream_failed.h"

namespace quern::loom::a3d {

namespace {

// Picks out the controllers that move a texture rather than change the material itself; null gives
// false.
bool is_texture_controller(const quern::g::Controller* c) {
  return dynamic_cast<const TextureTransformationController*>(c) ||
         dynamic_cast<const TextureAnimationController*>(c) ||
         dynamic_cast<const DiscreteTextureTransformationController*>(c);
}

}  // namespace

Material::Material() { second_map_.set_video_looping(); }

Material::Material(const Material& other) = default;

Material& Material::operator=(const Material& other) = default;

Material::~Material() = default;

void Material::update(float time) {
  update_controllers(time, this);
  diffuse_map_.update(time);
  second_map_.update(time);
}

void Material::load_textures(AnimationLoaderBase& loader, const std::string& folder, int message_mode) {
  diffuse_map_.load_texture(loader, folder, message_mode);
  second_map_.load_texture(loader, folder, message_mode);
}

bool Material::set_texture(const std::string& name, const Map::ImagePtr& image) {
  return diffuse_map_.replace_texture(name, image);
}

size_t Material::memory_size() const {
  return sizeof(Material) + diffuse_map_.memory_size() + second_map_.memory_size();
}

void read_material(io::IStream& stream, Material& material) {
  int32_t version = 0;
  stream.read_int32(&version);
  if (failed(stream)) return;
  // Below version 6 the texture name lies directly in the material record; from 6 on it comes with
  // the map record near the end.
  if (version < 6) {
    std::string name;
    stream.read_string(name);
    material.diffuse_map_.set_texture_name(name);
  }
  stream.read_int32(&material.alpha_);
  if (version >= 1) {
    stream.read_int32(&material.draw_mode_);
    // Versions 1 and 2 turn a mode outside 0 to 2, such as 7, into 0; from version 3 on the stored
    // number is kept as it is.
    if (version < 3 && (material.draw_mode_ < 0 || material.draw_mode_ > 2)) material.draw_mode_ = 0;
  } else {
    material.draw_mode_ = 0;
  }
  if (failed(stream)) return;
  if (version >= 2 && version <= 5) {
    std::vector<std::string> names;
    io::read_vector(stream, names);
    // Leaving here, before clear_frames, keeps the map's earlier frames when the list of names
    // arrives incomplete.
    if (failed(stream)) return;
    material.diffuse_map_.clear_frames();
    for (const std::string& name : names) material.diffuse_map_.add_frame(name);
  }
  material.read_controllers(stream);
  if (failed(stream)) return;
  if (version >= 4) {
    int32_t words[4] = {0, 0, 0, 0};
    for (int32_t& w : words) stream.read_int32(&w);
    // No channel is set until all four words are in, so a short read keeps the old colour. A word
    // of 300 ends up as 44.
    if (failed(stream)) return;
    // The first word has no meaning; alpha stays. Channels are bytes: any word gives a colour
    // the renderer can scale without overflow.
    material.diffuse_color_.mRed = words[1] & 0xFF;
    material.diffuse_color_.mGreen = words[2] & 0xFF;
    material.diffuse_color_.mBlue = words[3] & 0xFF;
  } else {
    material.diffuse_color_ = Loom::Color(255, 255, 255, 255);
  }
  if (version >= 5)
    stream.read_int8(&material.two_sided_);
  else
    material.two_sided_ = true;
  if (failed(stream)) return;
  if (version >= 6) {
    read_map(stream, material.diffuse_map_);
    if (failed(stream)) return;
    read_map(stream, material.second_map_);
    return;
  }
  // Older records keep the texture controllers on the material: they belong to the diffuse map.
  std::vector<quern::g::ControlledObjMixin::ControllerPtr> moving;
  // The controllers are collected first and moved afterwards, because removing them inside this
  // loop would change the list it walks. The pointers in moving also keep each one alive during
  // the move.
  for (const auto& controller : material.controllers())
    if (is_texture_controller(controller.get())) moving.push_back(controller);
  for (const auto& controller : moving) {
    material.diffuse_map_.add_controller(controller);
    material.remove_controller(controller.get());
  }
}

}  // namespace quern::loom::a3d
