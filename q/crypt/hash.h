#pragma once
// A hash computation whose public operations check their pre- and postconditions; an
// implementation supplies init_, update_ and finish_.
#include <cstdint>

#include "q/exception.h"

namespace quern {
namespace crypt {

class Exception : public quern::Exception {
 public:
  using quern::Exception::Exception;
};

class Hash {
 public:
  virtual ~Hash();

  void init();
  void update(const void* data, unsigned length);
  const unsigned char* finish();

  // The digest of the last finished computation.
  const unsigned char* value() const {
    if (result_ == nullptr || result_ == not_initialized_())
      fail_(ThrowSite{__FILE__, 30, "quern::crypt::Hash::value"}, "Hash processing is not finished.");
    return result_;
  }
  // The digest length in bytes.
  int size() const {
    if (size_ == 0) fail_(ThrowSite{__FILE__, 37, "quern::crypt::Hash::size"}, "Invalid size.");
    return size_;
  }

 protected:
  Hash() = default;

  virtual void init_() = 0;
  virtual void update_(const void* data, unsigned length) = 0;
  // The digest, or null or not_initialized_() when the computation failed.
  virtual const unsigned char* finish_() = 0;

  // The state before the first init: the pointer value -1.
  static const unsigned char* not_initialized_() {
    return reinterpret_cast<const unsigned char*>(static_cast<intptr_t>(-1));
  }
  // Reports the failed check at its site and throws quern::crypt::Exception with the text.
  [[noreturn]] static void fail_(const ThrowSite& site, const char* text);

  // -1 before the first init, null while computing, the digest after finish.
  const unsigned char* result_ = not_initialized_();
  int size_ = 0;
};

}  // namespace crypt
}  // namespace quern
