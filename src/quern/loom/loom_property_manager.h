#pragma once
// The property manager of the application layer: its sets live in an XML file. Every element
// with attributes is one set, named by its element path; list entries ("item.") are numbered in
// the set names and written back at their positions. Saving goes through a ".tmp" file and keeps
// the previous file as ".bak".
#include "src/quern/loom/properties/property_manager.h"

namespace quern::loom {

class LoomPropertyManager : public properties::PropertyManager {
 public:
  LoomPropertyManager();
  ~LoomPropertyManager() override;

 protected:
  void load_file_(const char* path) override;
  // A failure shows a box and leaves the manager modified, so a later save tries again.
  void save_file_(const char* path) override;
};

// Whether values equal to their defaults are written; on unless turned off.
bool save_defaults();
void set_save_defaults(bool on);

}  // namespace quern::loom
