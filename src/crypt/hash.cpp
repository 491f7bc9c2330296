/*
 * Wraps an algorithm's init_, update_ and finish_ in checks of one shared state, result_. It is
 * null while a computation is open and points at the digest once finish succeeds. The order is
 * therefore init, any number of updates, then one finish; a further update or finish throws until
 * init is called again.
 */
#include "q/crypt/hash.h"

#include "q/type_name.h"

QUERN_REGISTER_TYPE_NAME(quern::crypt::Exception, "class quern::crypt::Exception");

namespace quern {
namespace crypt {

Hash::~Hash() = default;

void Hash::fail_(const ThrowSite& site, const char* text) {
  throw_reported(site, Exception(text));
}

void Hash::init() {
  result_ = nullptr;
  init_();
  if (result_ != nullptr)
    fail_(ThrowSite{__FILE__, 25, "quern::crypt::Hash::init"},
          "Postcondition failed: hash is not initialized.");
}

void Hash::update(const void* data, unsigned length) {
  if (result_ != nullptr)
    fail_(ThrowSite{__FILE__, 31, "quern::crypt::Hash::update"},
          "Precondition failed: hash is not initialized.");
  update_(data, length);
  if (result_ != nullptr)
    fail_(ThrowSite{__FILE__, 36, "quern::crypt::Hash::update"},
          "Postcondition failed: hash is not initialized.");
}

const unsigned char* Hash::finish() {
  if (result_ != nullptr)
    fail_(ThrowSite{__FILE__, 42, "quern::crypt::Hash::finish"},
          "Precondition failed: hash is not initialized.");
  const unsigned char* digest = finish_();
  if (digest == nullptr || digest == not_initialized_())
    fail_(ThrowSite{__FILE__, 47, "quern::crypt::Hash::finish"}, "Can not finish hash computation.");
  // Stored before the size check, so a hash rejected for its size also counts as finished until
  // the next init.
  result_ = digest;
  if (size_ == 0) fail_(ThrowSite{__FILE__, 50, "quern::crypt::Hash::finish"}, "Invalid size.");
  return result_;
}

}  // namespace crypt
}  // namespace quern
