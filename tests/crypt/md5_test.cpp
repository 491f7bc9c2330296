/*
 * Checks MD5 digests against known values, and the call order that the Hash base class enforces.
 * The normal path is init, any number of updates, finish, then value. Calls out of that order must
 * throw a crypt Exception with a fixed text and a recorded throw site. A small fake hash reaches
 * the checks in finish that a working MD5 does not trigger.
 */
#include "q/crypt/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const unsigned char* digest, int size) {
  std::string out;
  // Room for two hex digits and the terminating zero that snprintf writes.
  char two[3];
  for (int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    out += two;
  }
  return out;
}

// Runs the full sequence on a new object with the text in a single update, which makes it the
// reference for the split input below.
std::string md5_of(const std::string& text) {
  quern::crypt::Md5 md5;
  md5.init();
  md5.update(text.data(), static_cast<unsigned>(text.size()));
  md5.finish();
  return hex(md5.value(), md5.size());
}

TEST(Md5, Rfc1321Suite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : suite) EXPECT_EQ(md5_of(c.first), c.second) << '"' << c.first << '"';
}

TEST(Md5, PaddingBoundaries) {
  // MD5 works on 64-byte blocks and appends one marker byte and an 8-byte length. 55 + 1 + 8 fills
  // exactly one block, while 56 bytes already push the length into a second one. 63, 64 and 65
  // surround the block size itself.
  const std::pair<size_t, const char*> cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"}, {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5_of(std::string(c.first, 'a')), c.second) << c.first;
}

TEST(Md5, PiecesGiveTheSameDigest) {
  const std::string text(300, 'a');
  const std::string whole = md5_of(text);
  // The splits leave the first update short of a block, exactly on a block end, or just past it.
  // With 65, one block is complete and a single byte has to wait for the 235 that follow.
  for (size_t split : {1u, 7u, 63u, 64u, 65u, 128u, 299u}) {
    quern::crypt::Md5 md5;
    md5.init();
    md5.update(text.data(), static_cast<unsigned>(split));
    md5.update(text.data() + split, static_cast<unsigned>(text.size() - split));
    md5.finish();
    EXPECT_EQ(hex(md5.value(), 16), whole) << split;
  }
}

TEST(Md5, ReinitStartsAfresh) {
  quern::crypt::Md5 md5;
  md5.init();
  md5.update("junk", 4);
  md5.finish();
  // A second init must discard both the finished state and everything left from "junk"; otherwise
  // the digest would differ from that of "abc" alone.
  md5.init();
  md5.update("abc", 3);
  // finish returns the digest itself, so value() is not needed here.
  EXPECT_EQ(hex(md5.finish(), 16), "900150983cd24fb0d6963f7d28e17f72");
}

// Takes a plain function pointer, which a lambda without captures converts to. Each call gets a
// new Md5, so no state carries over from one guard to the next.
void expect_crypt_error(void (*call)(quern::crypt::Md5&), const char* text) {
  quern::crypt::Md5 md5;
  try {
    call(md5);
    ADD_FAILURE() << "no exception, expected " << text;
  } catch (const quern::crypt::Exception& e) {
    EXPECT_STREQ(e.what(), text);
  }
}

TEST(Md5, Guards) {
  expect_crypt_error([](quern::crypt::Md5& m) { m.update("x", 1); },
                     "Precondition failed: hash is not initialized.");
  expect_crypt_error([](quern::crypt::Md5& m) { m.finish(); },
                     "Precondition failed: hash is not initialized.");
  expect_crypt_error([](quern::crypt::Md5& m) { m.value(); }, "Hash processing is not finished.");
  // init alone is not enough for value(): the digest can be read only after finish.
  expect_crypt_error(
      [](quern::crypt::Md5& m) {
        m.init();
        m.value();
      },
      "Hash processing is not finished.");
  // finish also closes the hash for input, so another update needs a new init and fails with the
  // same text as one that never had it.
  expect_crypt_error(
      [](quern::crypt::Md5& m) {
        m.init();
        m.finish();
        m.update("x", 1);
      },
      "Precondition failed: hash is not initialized.");
  EXPECT_EQ(quern::crypt::Md5().size(), 16);
}

TEST(Md5, GuardsReportTheirSite) {
  quern::crypt::Md5 md5;
  EXPECT_THROW(md5.update("x", 1), quern::crypt::Exception);
  // The site is compared by number and function name, so a guard that records another position has
  // to be matched here.
  EXPECT_EQ(quern::last_throw_site.line, 31);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::crypt::Hash::update");
  EXPECT_THROW(md5.value(), quern::crypt::Exception);
  EXPECT_EQ(quern::last_throw_site.line, 30);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::crypt::Hash::value");
}

// A hash whose finish_ fails, and one without a size, reach the remaining checks.
class BrokenHash : public quern::crypt::Hash {
 public:
  // The base class takes the digest size from size_, so the constructor can set up a valid or a
  // missing size independently of whether finish_ succeeds.
  explicit BrokenHash(int size, bool finishes) : finishes_(finishes) { size_ = size; }

 protected:
  void init_() override {}
  void update_(const void*, unsigned) override {}
  // A null pointer is how finish_ reports failure to the base class.
  const unsigned char* finish_() override { return finishes_ ? digest_ : nullptr; }

 private:
  bool finishes_;
  unsigned char digest_[4] = {};
};

TEST(Md5, FinishChecksOfTheFramework) {
  // The size is valid here, so only the null result can make finish throw.
  BrokenHash failing(4, false);
  failing.init();
  try {
    failing.finish();
    ADD_FAILURE();
  } catch (const quern::crypt::Exception& e) {
    EXPECT_STREQ(e.what(), "Can not finish hash computation.");
    EXPECT_EQ(quern::last_throw_site.line, 47);
  }
  // Here finish_ does return a digest, which leaves the zero size as the only reason to throw.
  // size() refuses the same value on its own.
  BrokenHash sizeless(0, true);
  sizeless.init();
  try {
    sizeless.finish();
    ADD_FAILURE();
  } catch (const quern::crypt::Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid size.");
    EXPECT_EQ(quern::last_throw_site.line, 50);
  }
  EXPECT_THROW(sizeless.size(), quern::crypt::Exception);
}

}  // namespace
