#pragma once
// A liveness pair: an informer (a base of UI controls) and watchers that can ask whether it
// still exists. They share a small block that lives while any of them refers to it.
namespace quern {

class VitalityWatcher;

class VitalityInformer {
 public:
  VitalityInformer() = default;
  // A copy is another object: its watchers are its own.
  VitalityInformer(const VitalityInformer&) {}
  VitalityInformer& operator=(const VitalityInformer&) { return *this; }
  // Tells the watchers that the object is gone.
  virtual ~VitalityInformer();

 private:
  friend class VitalityWatcher;
  struct Block {
    int count;
    bool alive;
  };
  Block* block_ = nullptr;
};

class VitalityWatcher {
 public:
  // A null informer gives a watcher that sees nothing alive.
  explicit VitalityWatcher(VitalityInformer* informer = nullptr);
  VitalityWatcher(const VitalityWatcher& other);
  VitalityWatcher& operator=(const VitalityWatcher& other);
  ~VitalityWatcher();

  // Whether the informer still exists.
  bool alive() const { return block_ && block_->alive; }
  // The informer watched; only meaningful while alive().
  VitalityInformer* informer() const { return informer_; }

 private:
  void release_();

  VitalityInformer* informer_ = nullptr;
  VitalityInformer::Block* block_ = nullptr;
};

}  // namespace quern
