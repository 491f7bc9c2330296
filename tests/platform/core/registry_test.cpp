/*
 * Exercises the Win32 registry calls against the in-memory store, so nothing here reads or writes
 * a settings file. Tests create keys under the current user, write values as raw bytes and read
 * them back through the sized queries, checking types, lengths and error codes. Names ignore case
 * throughout, and bytes must come back exactly as given, terminator or not. Handles opened in a
 * test are closed by it, and the store is reset around each test because some results depend on a
 * key not existing yet.
 */
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

const char kGameKey[] = "SOFTWARE\\Stonebrook\\FernHollow";
// Spells the first part in another case than the game key, and has enough levels for the tests to
// find parent keys that were created only on the way.
const char kPosKey[] = "Software\\Stonebrook\\CommonParam\\AppPos\\3x4";

// Selecting the memory store before each test has to give an empty registry: several tests create
// the same game key, and one of them expects it to be reported as new.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::registry::use_memory_store(); }
  void TearDown() override { platform::registry::use_memory_store(); }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // The caller owns the handle and closes it.
  static HKEY create(const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, "Key", REG_OPTION_NON_VOLATILE, access,
                              nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
  }

  // The size is passed on untouched, so it decides whether a string's terminator is stored:
  // "abc\0" with 4 keeps it, "no terminator" with 13 does not.
  static void set(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }

  static void set_dword(HKEY key, const char* name, DWORD v) { set(key, name, REG_DWORD, &v, 4); }

  // The value's type and bytes through the narrow query, or the error.
  static LONG query(HKEY key, const char* name, DWORD* type, std::string* bytes) {
    // Asks twice, as Win32 callers do: a null buffer yields the size, then a second call fetches
    // the bytes.
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    // One spare byte, filled with 0xCC, stands behind the value while size still names only the
    // value's length, so an added terminator or overrun is caught. It also keeps data() usable for
    // an empty value.
    std::vector<BYTE> buf(size + 1, 0xCC);
    rc = RegQueryValueExA(key, name, nullptr, type, buf.data(), &size);
    // Assigned by length, since values may hold zero bytes.
    bytes->assign(reinterpret_cast<const char*>(buf.data()), size);
    EXPECT_EQ(buf[size], 0xCC) << "wrote past the value";
    return rc;
  }
};

TEST_F(RegistryTest, ValuesRoundTripByteExactWithNamesIgnoringCase) {
  DWORD disposition = 0;
  HKEY w = create(kGameKey, KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  set_dword(w, "MusicVolume", 85);
  set(w, "RuntimeError", REG_SZ, "no terminator", 13);
  set(w, "WithZero", REG_SZ, "abc\0", 4);
  set(w, "Cyrillic", REG_SZ, "\xCF\xF0\xE8\xE2\xE5\xF2", 6);
  set(w, "Empty", REG_SZ, "", 0);
  set(w, nullptr, REG_BINARY, "\x01\x00\xFF", 3);
  EXPECT_EQ(RegCloseKey(w), ERROR_SUCCESS);

  // The same path in another case must open the existing key; a second key would be reported as
  // created.
  HKEY again = create("software\\STONEBROOK\\fernhollow", KEY_READ, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);

  HKEY r = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\STONEBROOK\\fernhollow", 0, KEY_READ, &r),
            ERROR_SUCCESS);
  // The empty name in the last row must reach the value that was stored under a null name, as both
  // mean the key's default value.
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"musicvolume", REG_DWORD, std::string("\x55\0\0\0", 4)},
      {"RUNTIMEERROR", REG_SZ, "no terminator"},
      {"WithZero", REG_SZ, std::string("abc\0", 4)},
      {"cyrillic", REG_SZ, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {"Empty", REG_SZ, ""},
      {"", REG_BINARY, std::string("\x01\x00\xFF", 3)},
  };
  for (const Case& c : cases) {
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(query(r, c.name, &type, &bytes), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }

  // The wide query sees the same string as UTF-16, as Windows keeps it.
  BYTE wide[16];
  // The size counts bytes, not characters: three letters and the stored zero are 4 UTF-16 units,
  // so 8 bytes.
  DWORD size = sizeof wide;
  ASSERT_EQ(RegQueryValueExW(r, u"withzero", nullptr, nullptr, wide, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::memcmp(wide, u"abc\0", 8), 0);
  EXPECT_EQ(RegCloseKey(r), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ShortBufferGetsMoreDataAndTheSizeNeeded) {
  HKEY k = create(kGameKey);
  set(k, "DemoJumpTime", REG_SZ, "1:30", 4);
  char buf[8] = "xxxxxxx";
  // Offers 3 bytes for a 4-byte value. The call must fail, yet still fill in the type and raise
  // size to 4 so the caller can retry.
  DWORD type = 0, size = 3;
  EXPECT_EQ(RegQueryValueExA(k, "DemoJumpTime", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  size = 4;
  // Exactly the stored length is enough, because no terminator is demanded or added; the x at
  // index 4 has to survive.
  EXPECT_EQ(RegQueryValueExA(k, "DemoJumpTime", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(buf, 5), std::string("1:30x"));
  // A buffer without a size has no known limit, so the call is refused.
  EXPECT_EQ(RegQueryValueExA(k, "DemoJumpTime", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
}

TEST_F(RegistryTest, DefaultValueThroughSetValueAndQueryValue) {
  // The size argument of 0 is not used for the length: the 7 characters are stored with their
  // terminator, 8 bytes in all. The call also creates the missing keys along the path.
  EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, kPosKey, REG_SZ, "120; 80", 0), ERROR_SUCCESS);
  char text[255];
  LONG size = sizeof text;
  ASSERT_EQ(RegQueryValueA(HKEY_CURRENT_USER, kPosKey, text, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8);
  EXPECT_STREQ(text, "120; 80");

  // The same value as the key's unnamed value, terminator included.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPosKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0;
  std::string bytes;
  ASSERT_EQ(query(k, nullptr, &type, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(bytes, std::string("120; 80\0", 8));
  RegCloseKey(k);

  size = 4;
  // The size needed includes the terminator, the same 8 that the successful query reported.
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, kPosKey, text, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8);
  // A parent key exists but has no default value: an empty string.
  size = sizeof text;
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Stonebrook", text, &size), ERROR_SUCCESS);
  // The 1 is the terminator alone. The next query shows the difference from a key that does not
  // exist, which is an error and not an empty string.
  EXPECT_EQ(size, 1);
  EXPECT_STREQ(text, "");
  size = sizeof text;
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Stonebrook\\CommonParam\\AppPos\\widescreen",
                           text, &size),
            ERROR_FILE_NOT_FOUND);
  // This older call takes REG_SZ only.
  EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, kPosKey, REG_DWORD, "1", 0), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, FailuresAnswerWindowsCodes) {
  HKEY game = create(kGameKey);
  set_dword(game, "Muted", 0);
  HKEY read_only = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &read_only), ERROR_SUCCESS);
  HKEY out = nullptr;
  DWORD v = 1;
  char text[8];
  LONG text_size = sizeof text;
  // The calls run while the table is being filled, from top to bottom, so the handles must be open
  // before it. Rows that pass out expect failure, which is why no handle from them is closed
  // afterwards.
  struct Case {
    const char* what;
    LONG got;
    LONG want;
  } cases[] = {
      {"open missing key", RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &out),
       ERROR_FILE_NOT_FOUND},
      {"machine key reads empty", RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &out),
       ERROR_FILE_NOT_FOUND},
      {"machine key refuses writes",
       RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_ACCESS_DENIED},
      {"machine sub-key default value",
       RegQueryValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Stonebrook", text, &text_size), ERROR_FILE_NOT_FOUND},
      {"missing value", RegQueryValueExA(game, "Nothing", nullptr, nullptr, nullptr, nullptr),
       ERROR_FILE_NOT_FOUND},
      {"write through a read handle",
       RegSetValueExA(read_only, "Muted", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED},
      {"create under a read handle",
       RegCreateKeyExA(read_only, "Sub", 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_ACCESS_DENIED},
      {"leading separator",
       RegCreateKeyExA(HKEY_CURRENT_USER, "\\Software", 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_BAD_PATHNAME},
      {"delete a key with sub-keys", RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Stonebrook"),
       ERROR_ACCESS_DENIED},
      {"delete missing value", RegDeleteValueA(game, "Nothing"), ERROR_FILE_NOT_FOUND},
      {"close a stranger", RegCloseKey(reinterpret_cast<HKEY>(&v)), ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // Deleting the key behind open handles leaves them pointing at nothing.
  EXPECT_EQ(RegDeleteValueA(game, "MUTED"), ERROR_SUCCESS);
  // This key has no sub-keys, so it can go although its parent was refused above; the two open
  // handles do not hold it back.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\stonebrook\\fernhollow"), ERROR_SUCCESS);
  // The value was deleted as well, but the deleted key is reported first, not a missing value.
  EXPECT_EQ(RegQueryValueExA(read_only, "Muted", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // A write through a stale handle must fail too and must not bring the key back.
  EXPECT_EQ(RegSetValueExA(game, "Muted", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  // The handles outlive their key and still have to be closed.
  RegCloseKey(read_only);
  RegCloseKey(game);
}

}  // namespace
