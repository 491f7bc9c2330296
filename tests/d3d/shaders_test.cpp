// Shader keys, the shader dictionary's stream form against hand-made bytes, and the constant
// table's registers.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "q/g/d3d/shader_constants.h"
#include "q/g/d3d/shaders.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"

namespace {

using quern::g::d3d::ShaderPair;
using quern::g::d3d::ShadersDictionary;
using quern::g::d3d::ShaderType;
using stream_bytes::Bytes;

const char kPairName[] = "class quern::g::d3d::ShaderPair";

ShaderType key_with(int word, uint32_t value) {
  std::array<uint32_t, ShaderType::kWords> w = {};
  w[word] = value;
  ShaderType k;
  k.set_words(w);
  return k;
}

// A key's stored form: the version byte, then the words.
Bytes key_bytes(const ShaderType& key, uint8_t version = 0) {
  Bytes b;
  b.u8(version);
  for (uint32_t w : key.words()) b.u32(w);
  return b;
}

template <class T>
std::string written(const T& object) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  object.write(out);
  EXPECT_TRUE(out.good());
  return sink.str();
}

TEST(ShaderKeys, OrderWordByWordUnsigned) {
  EXPECT_LT(key_with(14, 1), key_with(14, 2));
  EXPECT_LT(key_with(7, 0x7FFFFFFF), key_with(7, 0x80000000u));
  // An earlier word decides before any later one.
  EXPECT_LT(key_with(14, 0xFFFFFFFFu), key_with(13, 1));
  EXPECT_LT(key_with(5, 0xFFFFFFFFu), key_with(4, 1));
  EXPECT_EQ(key_with(3, 9), key_with(3, 9));
  EXPECT_NE(key_with(3, 9), key_with(12, 9));
  // The groups keep their order inside the words.
  const ShaderType k = key_with(13, 5);
  EXPECT_EQ(k.group_of_two[0], 5u);
  EXPECT_EQ(key_with(5, 6).group_of_eight[0], 6u);
}

TEST(ShaderKeys, StreamAsAByteAndFifteenWords) {
  std::array<uint32_t, ShaderType::kWords> w;
  for (int i = 0; i < ShaderType::kWords; ++i) w[i] = 0x01020300u + i;
  ShaderType key;
  key.set_words(w);
  const std::string bytes = written(key);
  ASSERT_EQ(bytes.size(), 61u);
  EXPECT_EQ(bytes, key_bytes(key).str());
  EXPECT_EQ(bytes.substr(1, 4), std::string("\x00\x03\x02\x01", 4));

  // The leading byte is not examined.
  std::stringbuf source(key_bytes(key, 7).str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  ShaderType back;
  back.read(in);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(back, key);
}

TEST(ShaderDictionary, EmptyIsFiveBytes) {
  EXPECT_EQ(written(ShadersDictionary()), std::string(5, '\0'));
}

// Two keys sharing one pair: the pair's record and count block once, then references.
Bytes shared_pair_dictionary(const ShaderType& a, const ShaderType& b) {
  return Bytes()
      .u8(0)
      .u32(2)
      .append(key_bytes(a))
      .record(2)
      .new_name(kPairName)
      .u32(0)
      .record(3)
      .new_name("long")
      .u32(4)
      .u32(0)
      .append(key_bytes(b))
      .record(2)
      .record(3);
}

TEST(ShaderDictionary, EntriesSharingAPairWriteItOnceAndReadBackShared) {
  const ShaderType a = key_with(0, 1), b = key_with(0, 2);
  ShadersDictionary d;
  boost::shared_ptr<ShaderPair> pair(new ShaderPair);
  d.entries[b] = pair;
  d.entries[a] = pair;
  const Bytes golden = shared_pair_dictionary(a, b);
  EXPECT_EQ(written(d), golden.str());

  ShadersDictionary back;
  back.entries[key_with(9, 9)] = boost::shared_ptr<ShaderPair>(new ShaderPair);  // cleared by read
  {
    std::stringbuf source(golden.str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    back.read(in);
    EXPECT_TRUE(in.good());
  }
  ASSERT_EQ(back.entries.size(), 2u);
  ASSERT_TRUE(back.entries.at(a));
  EXPECT_EQ(back.entries.at(a), back.entries.at(b));
  EXPECT_EQ(back.entries.at(a).use_count(), 2);
}

TEST(ShaderDictionary, ReadingStopsAtTheFirstBrokenEntry) {
  const ShaderType a = key_with(0, 1), b = key_with(0, 2);
  const std::string whole = shared_pair_dictionary(a, b).str();
  // Cut inside the second key, then inside its pointer.
  // The tail is the second key and two back references of 12 bytes.
  const size_t second_key = whole.size() - 61 - 24;
  for (size_t cut : {second_key + 30, whole.size() - 4}) {
    SCOPED_TRACE(cut);
    std::stringbuf source(whole.substr(0, cut), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    ShadersDictionary back;
    back.read(in);
    EXPECT_FALSE(in.good());
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_TRUE(back.entries.count(a));
  }
  // A count far beyond the data ends with the data.
  std::string huge = whole;
  huge[1] = '\xFF';
  huge[2] = '\xFF';
  std::stringbuf source(huge, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  ShadersDictionary back;
  back.read(in);
  EXPECT_EQ(back.entries.size(), 2u);
}

// Within each of the two register sets no constant overlaps another, and all fit the 256
// registers a vertex shader has.
TEST(ShaderConstants, RegistersOfEachSetDoNotOverlap) {
  using quern::g::d3d::shader_constants;
  EXPECT_EQ(std::size(shader_constants), 20u);
  std::set<int> first_set, second_set;
  for (const auto& c : shader_constants) {
    const bool second = c.key.rfind("ppl_", 0) == 0 || c.key.rfind("p_eye_", 0) == 0;
    const int per_item = c.type == "float4x4" ? 4 : 1;
    const int items = c.is_array ? 48 : 1;
    std::set<int>& set = second ? second_set : first_set;
    for (int r = c.first_register; r < c.first_register + per_item * items; ++r)
      EXPECT_TRUE(set.insert(r).second) << c.key << " register " << r;
  }
  EXPECT_EQ(*first_set.rbegin(), 255);
  EXPECT_EQ(second_set.size(), 8u);
}

}  // namespace
