#pragma once
// The process-wide cache of system fonts: one font per face and point size, made on first use
// and kept until the whole cache is emptied; destroyed at exit.
#include <map>
#include <memory>
#include <string>

namespace Loom {
class SysFont;
}

class SysFontCache {
 public:
  static SysFontCache& instance();

  // The font of that face and size, made on first use.
  std::shared_ptr<Loom::SysFont> font(const std::string& face, int size);
  // Lets go of every font (the application's shut-down).
  void clear();

 private:
  SysFontCache() = default;

  std::map<std::string, std::map<int, std::shared_ptr<Loom::SysFont>>> fonts_;
};
