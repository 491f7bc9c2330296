#pragma once
// The language skin over a test's skin file and resources, without a language or texts, for the
// life of the scope; the skin settings it changed come back afterwards.
#include <string>

#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace test_support {

class LanguageSkinScope {
 public:
  LanguageSkinScope(const std::string& skin_file, Loom::ResourceManager* resources)
      : skin_file_(quern::loom::skin_file()),
        language_id_(quern::loom::language_id()),
        language_file_(quern::loom::language_file()) {
    quern::loom::set_skin_file(skin_file.c_str());
    quern::loom::set_language_id("");
    quern::loom::set_language_file("");
    quern::loom::create_skin(resources);
  }
  ~LanguageSkinScope() {
    quern::loom::delete_skin();
    quern::loom::set_skin_file(skin_file_.c_str());
    quern::loom::set_language_id(language_id_.c_str());
    quern::loom::set_language_file(language_file_.c_str());
  }
  LanguageSkinScope(const LanguageSkinScope&) = delete;
  LanguageSkinScope& operator=(const LanguageSkinScope&) = delete;

 private:
  std::string skin_file_, language_id_, language_file_;
};

}  // namespace test_support
