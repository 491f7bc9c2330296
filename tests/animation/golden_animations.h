#pragma once
// Animation files and sound lists typed byte by byte, each with the description the build
// tool reproduces it from. Shared by the reader tests and the fuzz seeds.
#include <string>
#include <vector>

#include "anim_test_support.h"

namespace anim_golden {

using anim_test::count_block;
using anim_test::hex;
using anim_test::object_record;
using anim_test::plain_transform;

struct Golden {
  const char* name;
  std::string description;
  std::string bytes;
  bool sound_list;
};

// The stream header: magic and the object-lengths flag.
inline std::string header() { return std::string("quern::io::Stream") + hex("02000000"); }

// One textured quad over (0, 0)-(2, 1), "bg" on "sky": the newest object record.
inline std::string quad_object() {
  return hex("07000000"                                                  // object version
             "02000000 | 06000000 0000 0100 0200 0200 0100 0300"         // mesh version, six indices
             " 04000000"                                                 // four 28-byte vertices
             " 00000000 00000000 00000000 00000000 00000000 00000000 FFFFFFFF"
             " 00000000 00000040 00000000 00000000 0000803F 00000000 FFFFFFFF"
             " 00000000 00000000 000080BF 00000000 00000000 0000803F FFFFFFFF"
             " 00000000 00000040 000080BF 00000000 0000803F 0000803F FFFFFFFF"
             " 0000803F 000000BF 00000000"                               // centre (1, -0.5, 0)
             " 00000000"                                                 // no morph
             " 06000000 0000803F 00000000 00000000"                      // material: alpha 1, mode 0, no controllers
             " 00000000 FF000000 FF000000 FF000000 00"                   // white, one-sided
             " 02000000 03000000 736B79 00000000 01 01 00000000"         // diffuse map "sky"
             " 02000000 00000000 00000000 01 01 00000000") +             // empty second map
         plain_transform() +
         hex("00000000 00000000 02000000 6267"  // bias 0, no link, name "bg"
             " 00000000 0000803F 00000000");    // static mesh, visible, no controllers
}

// A camera record over an 800 x 600 viewport, field of view 1, planes 1 and 1000.
inline std::string camera_body() {
  return hex("01 00000000") + plain_transform() +
         hex("00000000 00000000 00004844 00001644 | 0000803F 1F852B3F | 0000803F 00007A44 | 00");
}

inline const char kCameraDescription[] = "camera cam\nviewport 0 0 800 600\nfov 1\nplanes 1 1000\n";

inline const char kStringTrackName[] =
    "class quern::g::DiscreteInterpolator<struct quern::g::DiscreteKey<class std::basic_string<char,struct "
    "std::char_traits<char>,class std::allocator<char> > > >";

inline std::vector<Golden> goldens() {
  return {
      {"a3d_v0", "animation 0\nobject bg\nquad 0 0 2 1 sky\n",
       header() + hex("00000000 01000000") + quad_object(), false},
      {"a3d_v2", std::string("animation 2\n") + kCameraDescription,
       header() + hex("02000000 00000000 00000000 01") + camera_body(), false},
      {"a3d_v7",
       std::string("animation 7\nuntransformed 1\nextra 3 4\nfog 0.5 FF8040C0\n") + kCameraDescription +
           "switch 0 cam\n",
       header() + hex("07000000 00000000 00000000 | 01000000 03000000 63616D") +
           object_record(2, "class quern::loom::a3d::Camera", camera_body()) + count_block(3) +
           object_record(4, kStringTrackName, hex("00 00000000 00000000 01000000 03000000 63616D 00000000")) +
           count_block(5, 2) +
           hex("01 | 03000000 04000000 | 00000000 00000000 01 0000003F C04080FF"),
       false},
      {"snd_v0", "animation 0\nsounds 0\nsound b 2\nsound a 0.5\nsound c 1\n",
       header() + hex("00000000 03000000 | 00000040 01000000 62 | 0000003F 01000000 61 | 0000803F 01000000 63 | 00"),
       true},
      {"snd_v1", "sounds 1\nloop 1\nsound x 1.5\nsound y 0.25\n",
       header() + hex("01000000 02000000 | 0000C03F 01000000 01000000 78 | 0000803E 01000000 01000000 79 | 01"),
       true},
      {"snd_v2", "sounds 2\nsound wind_loop 0.5 0 1 1\nsound hit 1 2\n",
       header() + hex("02000000 02000000 | 02000000 09000000 77696E645F6C6F6F70 0000003F 01 01"
                      " | 03000000 03000000 686974 0000803F 00 00 00000040 | 00"),
       true},
      {"snd_v3", "sounds 3\nloop 1\nsound tick 0\nsound gong 2 3 1 0\n",
       header() + hex("03000000 02000000 | 01000000 04000000 7469636B"
                      " | 03000000 04000000 676F6E67 00000040 01 00 00004040 | 01"),
       true},
  };
}

}  // namespace anim_golden
