#pragma once
// The shader constants with their declarations and first constant registers. A float4x4 takes
// four registers. "ppl_*" and "p_eye_*" number a second set of registers, so they overlap the
// others. Each translation unit holds its own copy.
#include <string>

namespace quern::g::d3d {

struct ShaderConstant {
  std::string key;
  std::string declared_name;
  std::string type;
  int first_register;
  bool is_array;
};

static const ShaderConstant shader_constants[] = {
    {"light_ambient", "light_ambient", "float4", 4, false},
    {"pvl_pos", "pvl_position", "float4", 5, false},
    {"pvl_dir", "pvl_direction", "float4", 6, false},
    {"pvl_att", "pvl_attenuation", "float4", 7, false},
    {"pvl_diff", "pvl_diffuse", "float4", 8, false},
    {"pvl_spec", "pvl_specular", "float4", 9, false},
    {"pvl_spot", "pvl_spot", "float4", 10, false},
    {"ppl_pos", "ppl_position", "float4", 4, false},
    {"ppl_dir", "ppl_direction", "float4", 5, false},
    {"ppl_att", "ppl_attenuation", "float4", 6, false},
    {"ppl_diff", "ppl_diffuse", "float4", 7, false},
    {"ppl_spec", "ppl_specular", "float4", 8, false},
    {"ppl_spot", "ppl_spot", "float4", 9, false},
    {"v_eye_direction", "v_eye_direction", "float4", 54, false},
    {"p_eye_direction", "p_eye_direction", "float4", 17, false},
    {"v_eye_position", "v_eye_position", "float4", 55, false},
    {"p_eye_position", "p_eye_position", "float4", 18, false},
    {"world_view_projection", "world_view_proj", "float4x4", 0, false},
    {"inp_texture_transform", "inp_texture_transform", "float4x4", 56, false},
    {"bones", "bones[48]", "float4x4", 64, true},
};

}  // namespace quern::g::d3d
