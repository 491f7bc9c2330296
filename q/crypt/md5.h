#pragma once
// The MD5 message digest of RFC 1321.
#include <cstdint>

#include "q/crypt/hash.h"

namespace quern {
namespace crypt {

class Md5 : public Hash {
 public:
  static const int kDigestSize = 16;

  Md5();

 protected:
  void init_() override;
  void update_(const void* data, unsigned length) override;
  // The 16-byte digest, valid until the next init.
  const unsigned char* finish_() override;

 private:
  void transform_(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bit_count_ = 0;
  uint8_t block_[64];
  uint8_t digest_[kDigestSize];
};

}  // namespace crypt
}  // namespace quern
