#pragma once
// A resource manager's loaders that know one image file, by its full path.
#include <memory>
#include <string>

#include "framework/shell/app_services.h"

namespace control_test {

class OneImageFiles : public Loom::AppMakersResourceManager {
 public:
  OneImageFiles(std::string path, std::shared_ptr<Loom::Image> image)
      : path_(std::move(path)), image_(std::move(image)) {}
  void RegisterFrameworkLoader(const std::string&) override {}
  std::shared_ptr<Loom::Image> LoadImageResource(const std::string& name) override {
    return name == path_ ? image_ : nullptr;
  }

 private:
  std::string path_;
  std::shared_ptr<Loom::Image> image_;
};

}  // namespace control_test
