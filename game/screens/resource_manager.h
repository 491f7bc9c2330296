#pragma once
// The game's own cache of pictures by group and name over the framework's image lookup: one
// process-wide instance; the first request for a name loads it, later ones share it until its
// group is removed.
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

namespace Loom {
class Image;
class LoomAppBase;
}  // namespace Loom

namespace quern::fern_hollow {

class ResourceManager {
 public:
  // Made on the first call.
  static ResourceManager* instance();
  static boost::shared_ptr<ResourceManager> instance_shared();
  // An empty pointer forgets the instance; the next instance() makes a fresh one.
  static void set_instance(const boost::shared_ptr<ResourceManager>& manager);

  // An empty name, or no application yet, gives an empty pointer. A picture that cannot be
  // found is not kept, so a later request looks again.
  std::shared_ptr<Loom::Image> get_image(const std::string& group, const std::string& name);
  void remove_group(const std::string& group);
  void clear();

 private:
  std::map<std::string, std::map<std::string, std::shared_ptr<Loom::Image>>> images_;
  Loom::LoomAppBase* app_ = nullptr;
};

}  // namespace quern::fern_hollow
