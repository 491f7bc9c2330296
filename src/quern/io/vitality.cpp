/*
 * Lets watchers learn that an object is gone: informer and watchers share a counted block whose
 * alive flag the informer's destructor clears. The last holder deletes the block, so it can
 * outlast the informer.
 */
#include "q/io/vitality.h"

namespace quern {

VitalityInformer::~VitalityInformer() {
  if (!block_) return;
  block_->alive = false;
  if (--block_->count <= 0) delete block_;
}

VitalityWatcher::VitalityWatcher(VitalityInformer* informer) : informer_(informer) {
  if (!informer) return;
  if (informer->block_) {
    ++informer->block_->count;
  } else {
    // The first watcher makes the block; the 2 counts that watcher and the informer itself.
    informer->block_ = new VitalityInformer::Block{2, true};
  }
  block_ = informer->block_;
}

VitalityWatcher::VitalityWatcher(const VitalityWatcher& other)
    : informer_(other.informer_), block_(other.block_) {
  if (block_) ++block_->count;
}

VitalityWatcher& VitalityWatcher::operator=(const VitalityWatcher& other) {
  if (other.block_) ++other.block_->count;
  release_();
  informer_ = other.informer_;
  block_ = other.block_;
  return *this;
}

VitalityWatcher::~VitalityWatcher() { release_(); }

void VitalityWatcher::release_() {
  if (block_ && --block_->count <= 0) delete block_;
  block_ = nullptr;
  informer_ = nullptr;
}

}  // namespace quern
