/*
 * Hashes real files through calculate_hash and compares the digests with fixed MD5 values. The
 * fixture writes the files into a scratch folder from a repeating byte pattern, so a digest
 * depends only on the size and the length limit. No test calls init or finish: calculate_hash runs
 * the whole sequence on the hash it is given, and value() is read straight afterwards. A missing
 * file ends in an exception, a failed read in a false result.
 */
#include "q/crypt/calculate_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "q/crypt/md5.h"
#include "q/file.h"
#include "support/scratch_folder.h"

namespace {

// Counts the pieces the file arrives in.
class CountingMd5 : public quern::crypt::Md5 {
 public:
  int updates = 0;
  unsigned bytes = 0;

 protected:
  // Counting comes before the call to the base, which still does the hashing, so the digest can be
  // checked along with the count.
  void update_(const void* data, unsigned length) override {
    ++updates;
    bytes += length;
    Md5::update_(data, length);
  }
};

std::string hex(const unsigned char* digest) {
  std::string out;
  char two[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    out += two;
  }
  return out;
}

class HashFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no file is written under an
    // empty root.
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
  }

  // Bytes (7 i + 3) mod 256.
  std::string Put(const std::string& name, size_t size) {
    std::string bytes(size, '\0');
    // The pattern starts 3, 10, 17; index 36 gives 255 and index 37 wraps from 262 to 6.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const std::string path = root_ + "/" + name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the caller hashes it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  test_support::ScratchFolder scratch_;
  std::string root_;
};

TEST_F(HashFiles, EmptyFileIsTheEmptyMessage) {
  quern::crypt::Md5 md5;
  EXPECT_TRUE(quern::crypt::calculate_hash(Put("empty", 0).c_str(), md5));
  EXPECT_EQ(hex(md5.value()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(HashFiles, OnePageIsOneChunk) {
  // The single chunk expected below holds only while the page size equals the 4096 bytes written.
  ASSERT_EQ(quern::AbstractFile::page_size(), 4096);
  CountingMd5 md5;
  EXPECT_TRUE(quern::crypt::calculate_hash(Put("page", 4096).c_str(), md5));
  EXPECT_EQ(md5.updates - 2, 1);  // finish_ adds the padding and the length
  EXPECT_EQ(hex(md5.value()), "d105289f5617c241f52a191c6b2fc809");
}

TEST_F(HashFiles, LengthLimitsTheBytesHashed) {
  const std::string path = Put("big", 10000);
  // A limit of 0 means no limit, hence the same digest as for 20000. The 4096 case repeats the
  // digest of the one-page file, because both files begin with the same pattern.
  const std::pair<unsigned, const char*> cases[] = {
      {0, "941546d1c333e2f0d9efd902e5cb94b7"},
      {5000, "33d9712cc5eb0bf18a41ed54a908e412"},
      {4096, "d105289f5617c241f52a191c6b2fc809"},
      {100, "f85d474760cb48f459327ba2209c185d"},
      // More than the file holds: the whole file.
      {20000, "941546d1c333e2f0d9efd902e5cb94b7"},
  };
  for (const auto& c : cases) {
    quern::crypt::Md5 md5;
    EXPECT_TRUE(quern::crypt::calculate_hash(path.c_str(), md5, c.first)) << c.first;
    EXPECT_EQ(hex(md5.value()), c.second) << c.first;
  }
}

TEST_F(HashFiles, MissingFileThrowsWithThePath) {
  const std::string path = root_ + "/missing.bin";
  quern::crypt::Md5 md5;
  try {
    quern::crypt::calculate_hash(path.c_str(), md5);
    ADD_FAILURE() << "no exception";
  } catch (const quern::crypt::Exception&) {
    ADD_FAILURE() << "a file failure is a plain quern::Exception";
  } catch (const quern::Exception& e) {
    const std::string text = e.what();
    const std::string tail = " ('" + path + "')";
    // Without this check a shorter text would make the unsigned subtraction below wrap around.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(quern::last_throw_site.line, 88);
    EXPECT_STREQ(quern::last_throw_site.function, "quern::crypt::calculate_hash");
  }
}

TEST_F(HashFiles, ReadErrorIsNoSuccess) {
  // The first bytes of the process's own memory image are unmapped: reading them fails.
  quern::crypt::Md5 md5;
  EXPECT_FALSE(quern::crypt::calculate_hash("/proc/self/mem", md5));
  // The hash is finished even after the failed read, and as no byte reached it, it holds the
  // digest of the empty message.
  EXPECT_EQ(hex(md5.value()), "d41d8cd98f00b204e9800998ecf8427e");
  quern::crypt::Md5 limited;
  EXPECT_FALSE(quern::crypt::calculate_hash("/proc/self/mem", limited, 100));
}

}  // namespace
