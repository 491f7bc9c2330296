// The two process-wide skins. Each slot owns its skin; a skin still held at exit goes then.
#include <memory>

#include "q/exception.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::loom {

namespace {

std::unique_ptr<Skin>& language_skin_slot() {
  static std::unique_ptr<Skin> slot;
  return slot;
}

std::unique_ptr<Skin>& common_skin_slot() {
  static std::unique_ptr<Skin> slot;
  return slot;
}

// The new skin is current before the old one goes, so nothing sees an empty slot.
void replace(std::unique_ptr<Skin>& slot, std::unique_ptr<Skin> made) {
  slot.swap(made);
  made.reset();
}

}  // namespace

Skin& skin() {
  if (!language_skin_slot()) throw_runtime_error(QUERN_THROW_SITE, "The language skin is not created");
  return *language_skin_slot();
}

Skin& common_skin() {
  if (!common_skin_slot()) throw_runtime_error(QUERN_THROW_SITE, "The common skin is not created");
  return *common_skin_slot();
}

bool common_skin_exists() { return common_skin_slot() != nullptr; }

void create_skin(Loom::ResourceManager* resources) {
  replace(language_skin_slot(), std::make_unique<Skin>(resources, skin_file(), language_id(), language_file()));
}

void create_skin(Loom::ResourceManager* resources, const std::string& group) {
  create_skin(resources);
  skin().load_resources(group);
}

void create_common_skin(Loom::ResourceManager* resources) {
  replace(common_skin_slot(), std::make_unique<Skin>(resources, common_skin_file(), language_id(), std::string(), true));
}

void create_common_skin(Loom::ResourceManager* resources, const std::string& group) {
  create_common_skin(resources);
  common_skin().load_resources(group);
}

void delete_skin() { language_skin_slot().reset(); }

void delete_common_skin() { common_skin_slot().reset(); }

}  // namespace quern::loom
