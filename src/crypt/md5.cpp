/*
 * Computes MD5 over data that arrives in pieces of any length. update_ collects bytes in block_
 * until 64 are there and transform_ mixes each full block into state_. finish_ sends the padding
 * and the length through the same path, then writes state_ out as the digest. bit_count_ serves
 * both as the message length and as the fill level of block_.
 */
#include "q/crypt/md5.h"

#include <cstring>

namespace quern {
namespace crypt {
namespace {

// T[i] = floor(2^32 * |sin(i + 1)|).
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

const int kRotate[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t load_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

// size_ must be set here, because Hash::finish rejects a size of 0.
Md5::Md5() {
  size_ = kDigestSize;
  std::memset(state_, 0, sizeof state_);
  std::memset(block_, 0, sizeof block_);
  std::memset(digest_, 0, sizeof digest_);
}

void Md5::init_() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  // Also empties block_, since update_ derives the fill level from this count; the old bytes are
  // simply overwritten.
  bit_count_ = 0;
}

void Md5::transform_(const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = load_le32(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // Each step computes one new word and shifts the roles of the four, so a single loop body serves
  // all 64 steps. Only f, the choice of message word k and the rotation differ by round: step 17,
  // in round 1, takes word (5 * 17 + 1) % 16 = 6.
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        k = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * i) % 16;
        break;
    }
    const uint32_t rotated = b + rotate_left(a + f + x[k] + kSine[i], kRotate[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::update_(const void* data, unsigned length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // Bytes waiting in block_: after 100 bytes the count is 800 bits, and 100 & 63 leaves 36.
  size_t used = static_cast<size_t>((bit_count_ >> 3) & 63);
  bit_count_ += static_cast<uint64_t>(length) << 3;
  size_t remaining = length;
  if (used != 0) {
    const size_t take = remaining < 64 - used ? remaining : 64 - used;
    std::memcpy(block_ + used, in, take);
    used += take;
    in += take;
    remaining -= take;
    if (used < 64) return;
    transform_(block_);
  }
  for (; remaining >= 64; remaining -= 64, in += 64) transform_(in);
  // block_ is free here, either empty from the start or just transformed, so the tail goes to its
  // beginning.
  if (remaining != 0) std::memcpy(block_, in, remaining);
}

const unsigned char* Md5::finish_() {
  uint8_t length[8];
  // Taken before the padding, because the update_ calls below raise bit_count_ and the stored
  // length must cover the message alone.
  const uint64_t bits = bit_count_;
  for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (8 * i));
  // One 0x80 byte, zeros up to 56 bytes mod 64, then the bit count.
  static const uint8_t kPadding[64] = {0x80};
  const size_t used = static_cast<size_t>((bits >> 3) & 63);
  // Leaves exactly 8 bytes of a block for the length. With 3 bytes used, pad is 53 and 3 + 53 + 8
  // = 64; with 60 used, pad is 60 and the padding runs into a second block. It is at least 1, so
  // the 0x80 byte is never dropped.
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  update_(kPadding, static_cast<unsigned>(pad));
  update_(length, 8);
  for (int i = 0; i < 4; ++i) store_le32(digest_ + 4 * i, state_[i]);
  return digest_;
}

}  // namespace crypt
}  // namespace quern
