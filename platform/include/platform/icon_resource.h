#pragma once
// Icon resources. Linux executables carry none, so the program names the PNG picture that
// stands for each icon resource number before LoadIconA asks for it.
#include <string>

namespace platform {

void set_icon_resource(int id, const std::string& png_path);
void clear_icon_resources();

}  // namespace platform
