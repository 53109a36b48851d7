// The registry behaviours that the library relies on, pinned on the real registry under Wine and
// on the native layer alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "platform/win32.h"
#include "support/LayerHooks.h"
#include "support/Platform.h"
#include "support/ScratchKey.h"

namespace {

// Checks what the Win32 registry calls return, and what they leave behind in keys, values and
// buffers. Most tests work below a ScratchKey of their own, with helpers that create, set and
// count and that check their own calls. For access rights, RightsKey builds a key of known shape,
// and ExpectRightNeeded runs one call through a handle without the right and one with it alone.
// Some tests switch the native layer to a standard user or inject a failure. Create hands its open
// handle to the caller, who closes it.
HKEY Create(HKEY parent, const char* name, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  DWORD ignored = 0;
  // An ASSERT cannot stand in a function that returns a value, so a failed create is only recorded
  // and the test goes on with the handle as it is.
  EXPECT_EQ(RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            disposition ? disposition : &ignored),
            ERROR_SUCCESS)
      << name;
  return key;
}

void CreateAndClose(HKEY parent, const char* name) { RegCloseKey(Create(parent, name)); }

// The size counts the terminator, so "x" is stored as 2 bytes. A null name sets the key's default
// value. A failing ASSERT leaves this helper only; the calling test goes on.
void SetString(HKEY key, const char* name, const char* text) {
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text) + 1),
            ERROR_SUCCESS);
}

// Asks for one of the two counts and passes null for the other. The 99 shows up if the call does
// not write the count. The handle needs KEY_QUERY_VALUE.
DWORD CountOf(HKEY key, bool subkeys) {
  DWORD count = 99;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, subkeys ? &count : nullptr, nullptr, nullptr,
                             subkeys ? nullptr : &count, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  return count;
}

TEST(Registry, CreateReportsNewThenExistingKey) {
  ScratchKey scratch;
  DWORD disposition = 0;
  HKEY key = Create(scratch.key(), "Child", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  // The same name in another case must find the first key and not make a second; the disposition
  // is what tells the two apart.
  key = Create(scratch.key(), "child", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST(Registry, CreateMakesEveryMissingLevelOfAPath) {
  ScratchKey scratch;
  // One call has to make A, then B in it, then C; the open below, spelled in lower case, finds the
  // last level only if all of them exist.
  CreateAndClose(scratch.key(), "A\\B\\C");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "a\\b\\c", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(Registry, OpenOfAMissingKeyIsFileNotFoundAndClearsTheResult) {
  ScratchKey scratch;
  // A value that is not null, so that the check below proves that the failed open cleared it.
  HKEY key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(RegOpenKeyExA(scratch.key(), "Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST(Registry, NamesCompareWithoutCase) {
  ScratchKey scratch;
  HKEY key = Create(scratch.key(), "MixedCase");
  SetString(key, "ValueName", "x");
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "MIXEDCASE", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  // With no data pointer the call succeeds and gives only the size: "x" and its terminator make 2.
  EXPECT_EQ(RegQueryValueExA(key, "valuename", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  RegCloseKey(key);
}

// Code page 932: the trail bytes of 0x83 0x41 and 0x83 0x61 (two katakana) have the values of "A"
// and "a", and that of 0x83 0x5C is "\\"; a name is one character of each, not letters or a path.
TEST(Registry, DoubleByteNamesAreWholeCharacters) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  ScratchKey scratch;
  // A case conversion byte by byte would turn 0x61 into 0x41 and make the open below find this
  // key.
  RegCloseKey(Create(scratch.key(), "\x83\x41"));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(scratch.key(), "\x83\x61", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
      << "a different character, not the same letter in another case";
  EXPECT_NE(lstrcmpiA("\x83\x41", "\x83\x61"), 0);
  // Read byte by byte, this would be a path: a key named by the byte 0x83 and a separator. The
  // enumeration below would then give a name of one byte.
  RegCloseKey(Create(scratch.key(), "\x83\x5C"));
  std::vector<std::string> names;
  char name[16];
  for (DWORD i = 0;; ++i) {
    // Set anew in each round, because the call replaces the size of the buffer with the length of
    // the name.
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(scratch.key(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  // Sorted by the test itself, so the order in which these names are enumerated is not part of the
  // check.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"\x83\x41", "\x83\x5C"})) << "0x83 0x5C is one name, not a path";
}

// The registry limits a key's name to 255 characters, whatever bytes they take in the ANSI code
// page: 255 katakana (0x83 0x41) are 510 bytes, and enumerate back whole into 511.
TEST(Registry, DoubleByteKeyNamesAreLimitedByCharactersNotBytes) {
  if (!UseDoubleByteCodePage()) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
  // 129 katakana take 258 bytes, so a limit of 255 counted in bytes would refuse them, while 256
  // letters are one character too many at just 256 bytes. The rows lie on both sides of the two
  // ways of counting.
  const struct {
    const char* what;
    std::string name;
    LONG created;
    bool wineTakesIt;  // refused by Windows, created by Wine anyway: the row is not run under Wine
  } rows[] = {
      {"255 letters", std::string(255, 'k'), ERROR_SUCCESS, false},
      {"256 letters", std::string(256, 'k'), ERROR_INVALID_PARAMETER, true},
      {"129 katakana", KatakanaName(129), ERROR_SUCCESS, false},
      {"130 katakana", KatakanaName(130), ERROR_SUCCESS, false},
      {"255 katakana", KatakanaName(255), ERROR_SUCCESS, false},
      {"256 katakana", KatakanaName(256), ERROR_INVALID_PARAMETER, true},
  };
  for (const auto& row : rows) {
    if (row.wineTakesIt && RunningUnderWine()) continue;
    // A new key for each row, so the created name is found at index 0 and a refused one leaves a
    // count of 0.
    ScratchKey scratch;
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(scratch.key(), row.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              row.created)
        << row.what;
    if (key) RegCloseKey(key);
    if (row.created != ERROR_SUCCESS) {
      // The refusal must come before anything is made; a shortened name left behind would be
      // counted here.
      EXPECT_EQ(CountOf(scratch.key(), true), 0u) << row.what;
      continue;
    }
    char name[511];
    DWORD size = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS)
        << row.what;
    // The size comes back without the terminator, so it is the length of the name in bytes: 258
    // for the 129 katakana.
    EXPECT_EQ(std::string(name, size), row.name) << row.what;
  }
}

TEST(Registry, DeleteRefusesAKeyWithSubkeysAndTakesAnEmptyOne) {
  ScratchKey scratch;
  CreateAndClose(scratch.key(), "Parent\\Child");
  // The order matters: the parent is refused while it has a child, goes once the child is gone,
  // and is then reported as missing.
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent\\Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "Parent"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeleteTakesAKeyThatHoldsValues) {
  ScratchKey scratch;
  HKEY key = Create(scratch.key(), "WithValues");
  // The null name sets the default value, so the key holds both kinds of value; neither keeps it
  // from being deleted.
  SetString(key, nullptr, "default");
  SetString(key, "Named", "named");
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteKeyA(scratch.key(), "WithValues"), ERROR_SUCCESS);
}

// After each delete the remaining keys move up, so index 0 is the next one. A loop that counted
// upwards would take "alpha" at 0, then find "Charlie" at 1 and pass over "Bravo".
TEST(Registry, EnumeratingIndexZeroWhileDeletingVisitsEverySubkey) {
  ScratchKey scratch;
  for (const char* name : {"Charlie", "alpha", "Bravo"}) CreateAndClose(scratch.key(), name);
  std::vector<std::string> seen;
  char name[256];
  for (;;) {
    DWORD size = sizeof(name);
    LONG rc = RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    // The size given back leaves out the terminator, as strlen does.
    EXPECT_EQ(size, std::strlen(name));
    seen.push_back(name);
    // ASSERT, because a delete that failed would leave the same key at index 0 and the loop would
    // not end.
    ASSERT_EQ(RegDeleteKeyA(scratch.key(), name), ERROR_SUCCESS);
  }
  // Made as Charlie, alpha, Bravo, but enumerated in alphabetical order without regard to case; a
  // comparison by byte value would put "alpha" last.
  EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "Bravo", "Charlie"}));
}

TEST(Registry, EnumerationIntoAShortNameBufferIsMoreData) {
  ScratchKey scratch;
  CreateAndClose(scratch.key(), "LongerName");
  char name[4];
  DWORD size = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(scratch.key(), 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // Restores the buffer's size, which the failed call may have changed. Index 1 lies past the only
  // key, and that is reported even though the buffer is still short.
  size = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(scratch.key(), 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST(Registry, DefaultValueCountsAsAValueWithAnEmptyName) {
  ScratchKey scratch;
  HKEY key = scratch.key();
  EXPECT_EQ(CountOf(key, false), 0u);
  SetString(key, nullptr, "default");
  EXPECT_EQ(CountOf(key, false), 1u);
  // Holds text beforehand, so that the empty name below must have been written by the call.
  char name[16] = "sentinel";
  DWORD size = sizeof(name);
  ASSERT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(size, 0u);
  SetString(key, "Named", "named");
  EXPECT_EQ(CountOf(key, false), 2u);
  size = sizeof(name);
  // Two values sit at the indexes 0 and 1, so 2 is the first index past the end. The default value
  // has an index like any other.
  EXPECT_EQ(RegEnumValueA(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST(Registry, SubkeyCountIgnoresValues) {
  ScratchKey scratch;
  // The value comes first, so that a count which mixed values with subkeys would give 1 here.
  SetString(scratch.key(), "Named", "named");
  EXPECT_EQ(CountOf(scratch.key(), true), 0u);
  CreateAndClose(scratch.key(), "One");
  CreateAndClose(scratch.key(), "Two");
  EXPECT_EQ(CountOf(scratch.key(), true), 2u);
}

// Windows documents the buffer's content as undefined then. Wine leaves it as it was; the layer
// changes it, so that no caller can rely on either.
TEST(Registry, QueryIntoAShortBufferIsMoreDataWithTheSizeNeeded) {
  ScratchKey scratch;
  SetString(scratch.key(), "Text", "0123456789");
  char buffer[4] = {'a', 'b', 'c', 'd'};
  DWORD size = sizeof(buffer);
  EXPECT_EQ(RegQueryValueExA(scratch.key(), "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  // Ten digits and the terminator: the size needed in full, and not the 4 bytes that the buffer
  // has.
  EXPECT_EQ(size, 11u);
  if (!RunningUnderWine()) EXPECT_NE(std::string(buffer, 4), "abcd") << "the layer left the buffer untouched";
}

TEST(Registry, QueryOfAMissingValueIsFileNotFound) {
  ScratchKey scratch;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(scratch.key(), "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The null name asks for the default value, which is just as missing until someone sets it.
  EXPECT_EQ(RegQueryValueExA(scratch.key(), nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

// Windows documents that a string may come back without a terminator when it was stored
// without one. Wine instead appends one and asks for a buffer one byte larger.
TEST(Registry, StringStoredWithoutTerminatorComesBackWithout) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine terminates the string and reports 4 bytes";
  ScratchKey scratch;
  // The length of 3 leaves out the terminator of "abc", so the stored string has none.
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  // Exactly the stored size: a query that wanted room for a terminator would answer
  // ERROR_MORE_DATA.
  DWORD size = 3;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Bare", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 3u);
  // The fourth byte is still the fill character, so no terminator was written behind the 3 bytes.
  EXPECT_EQ(std::string(buffer, 4), "abcx");
}

TEST(Registry, DwordAndBinaryValuesKeepTheirBytes) {
  ScratchKey scratch;
  DWORD number = 0xFFFFFFFF;
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  const BYTE bytes[] = {0x0A, 0x1B};
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Bytes", 0, REG_BINARY, bytes, 2), ERROR_SUCCESS);
  // A valid pointer with a length of 0 stores a value that exists but has no bytes, and the query
  // below must succeed with a size of 0.
  ASSERT_EQ(RegSetValueExA(scratch.key(), "Empty", 0, REG_BINARY, bytes, 0), ERROR_SUCCESS);
  BYTE data[8] = {};
  DWORD type = 0, size = sizeof(data);
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Number", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(data, &number, 4), 0);
  // The size is both input and output: it now says 4, from the DWORD, and has to name the whole
  // buffer again before the next query.
  size = sizeof(data);
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Bytes", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(data[0], 0x0A);
  EXPECT_EQ(data[1], 0x1B);
  size = sizeof(data);
  ASSERT_EQ(RegQueryValueExA(scratch.key(), "Empty", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
}

TEST(Registry, DeleteValueTakesOnlyThatValue) {
  ScratchKey scratch;
  SetString(scratch.key(), "Keep", "k");
  SetString(scratch.key(), "Drop", "d");
  // Deletes "Drop" under another spelling; the second delete, with the exact name, then finds
  // nothing, and "Keep" is the one value left.
  EXPECT_EQ(RegDeleteValueA(scratch.key(), "drop"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(scratch.key(), "Drop"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CountOf(scratch.key(), false), 1u);
}

// Windows documents the open's options as 0 or REG_OPTION_OPEN_LINK and the reserved arguments as 0;
// Wine refuses only the create's reserved argument and takes the others whatever they are.
TEST(Registry, UndocumentedOptionsAndReservedArgumentsAreInvalidParameter) {
  ScratchKey scratch;
  HKEY key = nullptr;
  // The 1 is the reserved argument. The scratch key allows a create otherwise, so the refusal
  // comes from this argument alone.
  EXPECT_EQ(RegCreateKeyExA(scratch.key(), "Child", 1, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key, nullptr);
  CreateAndClose(scratch.key(), "Child");
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "Child", REG_OPTION_OPEN_LINK, KEY_READ, &key), ERROR_SUCCESS)
      << "a key that is no link opens as it is";
  RegCloseKey(key);
  if (RunningUnderWine()) GTEST_SKIP() << "Wine opens a key whatever the options and stores a value whatever the reserved argument";
  for (DWORD options : {0x1ul, 0x4ul, 0xFFFFFFFFul}) {
    // Not null, so that each refused open has to clear the result itself.
    key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(scratch.key(), "Child", options, KEY_READ, &key), ERROR_INVALID_PARAMETER) << options;
    EXPECT_EQ(key, nullptr);
  }
  for (DWORD reserved : {0x1ul, 0xFFFFFFFFul}) {
    EXPECT_EQ(RegSetValueExA(scratch.key(), "V", reserved, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2),
              ERROR_INVALID_PARAMETER)
        << reserved;
  }
  // The refused sets must not have stored their value in spite of the error.
  EXPECT_EQ(CountOf(scratch.key(), false), 0u);
}

TEST(Registry, ReadOnlyHandleCannotWrite) {
  ScratchKey scratch;
  CreateAndClose(scratch.key(), "ReadOnly");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(scratch.key(), "ReadOnly", 0, KEY_READ, &key), ERROR_SUCCESS);
  // KEY_READ does not include KEY_SET_VALUE. The handle's rights are fixed when it is opened, even
  // if the user could write to the key.
  EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

// A key holding one subkey and one value, for the calls that need a right of the handle.
class RightsKey {
 public:
  // Removes a key left over under the same name before it builds a new one, so every test starts
  // from the shape "1/1". The name is fixed, so two objects under one parent would take each
  // other's key away.
  explicit RightsKey(HKEY parent) : parent_(parent) {
    RemoveTreeForTest(parent_, kName);
    HKEY key = Create(parent_, kName);
    SetString(key, "Present", "p");
    CreateAndClose(key, "Child");
    RegCloseKey(key);
  }
  // Takes the whole tree, since tests add subkeys to it. It works through parent_, so the parent's
  // handle must stay open longer than this object.
  ~RightsKey() { RemoveTreeForTest(parent_, kName); }
  RightsKey(const RightsKey&) = delete;
  RightsKey& operator=(const RightsKey&) = delete;

  // The caller closes the handle. The open itself must succeed, so that a later refusal belongs to
  // the call under test and not to the open.
  HKEY Open(REGSAM access) const {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(parent_, kName, 0, access, &key), ERROR_SUCCESS) << std::hex << access;
    return key;
  }
  // "subkeys/values", read through a handle of its own.
  std::string Shape() const {
    // KEY_READ covers both counts, so the shape can be read even when the handle under test lacks
    // the rights for it.
    HKEY key = Open(KEY_READ);
    std::string shape = std::to_string(CountOf(key, true)) + "/" + std::to_string(CountOf(key, false));
    RegCloseKey(key);
    return shape;
  }

 private:
  static constexpr const char* kName = "Rights";
  // Borrowed from the caller and not closed here.
  HKEY parent_;
};

struct RightCase {
  const char* call;
  REGSAM right;  // the one right that the call needs on its handle
  // A plain function pointer, so the lambdas in the tables cannot capture anything; they work on
  // the key they are given and on its fixed names.
  LONG (*run)(HKEY key);
  const char* shapeAfter;  // subkeys/values after the call went through
};

// Each row starts from one subkey and one value. Setting "New" makes "1/2", deleting "Present"
// makes "1/0", and the calls that only read leave "1/1".
const RightCase kRightCases[] = {
    {"RegSetValueExA", KEY_SET_VALUE,
     [](HKEY key) { return RegSetValueExA(key, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 2); }, "1/2"},
    {"RegDeleteValueA", KEY_SET_VALUE, [](HKEY key) { return RegDeleteValueA(key, "Present"); }, "1/0"},
    {"RegQueryValueExA", KEY_QUERY_VALUE,
     [](HKEY key) {
       DWORD size = 0;
       return RegQueryValueExA(key, "Present", nullptr, nullptr, nullptr, &size);
     },
     "1/1"},
    {"RegEnumValueA", KEY_QUERY_VALUE,
     [](HKEY key) {
       char name[16];
       DWORD size = sizeof(name);
       return RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
     },
     "1/1"},
    {"RegEnumKeyExA", KEY_ENUMERATE_SUB_KEYS,
     [](HKEY key) {
       char name[16];
       DWORD size = sizeof(name);
       return RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
     },
     "1/1"},
};

// Without its right (every other right granted) a call is ERROR_ACCESS_DENIED and changes
// nothing; with that right alone it goes through.
void ExpectRightNeeded(HKEY parent, const RightCase& c) {
  // A fresh key for each case, so that what one call changes does not reach the next.
  RightsKey rights(parent);
  // All rights but one: if the call is refused, this one must be the reason.
  HKEY without = rights.Open(KEY_ALL_ACCESS & ~c.right);
  EXPECT_EQ(c.run(without), ERROR_ACCESS_DENIED) << c.call << " without the right";
  RegCloseKey(without);
  EXPECT_EQ(rights.Shape(), "1/1") << c.call << " changed the key without the right";
  // The opposite test: nothing but this right, so a call that needed a second one would fail here.
  HKEY with = rights.Open(c.right);
  EXPECT_EQ(c.run(with), ERROR_SUCCESS) << c.call << " with the right alone";
  RegCloseKey(with);
  EXPECT_EQ(rights.Shape(), c.shapeAfter) << c.call;
}

TEST(Registry, EachCallNeedsItsRightOnTheHandle) {
  ScratchKey scratch;
  for (const RightCase& c : kRightCases) ExpectRightNeeded(scratch.key(), c);
}

// Kept out of kRightCases, so that skipping it under Wine does not skip the other calls.
TEST(Registry, QueryInfoKeyNeedsQueryValue) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine answers RegQueryInfoKeyA through a handle opened with no rights at all";
  ScratchKey scratch;
  ExpectRightNeeded(scratch.key(), {"RegQueryInfoKeyA", KEY_QUERY_VALUE,
                                    [](HKEY key) {
                                      DWORD values = 0;
                                      return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                              nullptr, &values, nullptr, nullptr, nullptr, nullptr);
                                    },
                                    "1/1"});
}

// Creates or opens parent\name and closes it again; a failure leaves no handle.
LONG CreateWith(HKEY parent, const char* name, REGSAM access, DWORD* disposition = nullptr) {
  // Returns the result code instead of checking it, because its callers expect refusals too.
  HKEY key = nullptr;
  DWORD ignored = 0;
  LONG rc = RegCreateKeyExA(parent, name, 0, nullptr, 0, access, nullptr, &key, disposition ? disposition : &ignored);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  // Checks both directions: a success must give a handle and a failure must leave the null.
  EXPECT_EQ(rc == ERROR_SUCCESS, key != nullptr) << name;
  return rc;
}

// Creating a subkey needs KEY_CREATE_SUB_KEY on the parent; opening one that exists does not.
TEST(Registry, CreatingASubkeyNeedsCreateSubKeyOnTheParent) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine creates the subkey through a parent handle opened with no rights at all";
  ScratchKey scratch;
  RightsKey rights(scratch.key());
  HKEY parent = rights.Open(KEY_ALL_ACCESS & ~KEY_CREATE_SUB_KEY);
  DWORD disposition = 0;
  EXPECT_EQ(CreateWith(parent, "New", KEY_READ), ERROR_ACCESS_DENIED);
  EXPECT_EQ(rights.Shape(), "1/1");
  // The same handle that was just refused a new subkey may open the existing one through the
  // create call.
  EXPECT_EQ(CreateWith(parent, "Child", KEY_READ, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(parent);
  parent = rights.Open(KEY_CREATE_SUB_KEY);
  EXPECT_EQ(CreateWith(parent, "New", KEY_READ, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(parent);
  // "New" has joined "Child". The earlier refused attempt left the shape at "1/1", so this key
  // comes from the second handle.
  EXPECT_EQ(rights.Shape(), "2/1");
}

// The rights of the handle that RegDeleteKeyA is given do not matter; the subkey goes.
TEST(Registry, DeleteKeyIgnoresTheRightsOfTheParentHandle) {
  ScratchKey scratch;
  RightsKey rights(scratch.key());
  // Has neither DELETE nor KEY_CREATE_SUB_KEY, yet the delete below goes through.
  HKEY parent = rights.Open(KEY_QUERY_VALUE);
  EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_SUCCESS);
  RegCloseKey(parent);
  EXPECT_EQ(rights.Shape(), "0/1");
}

// Whatever makes a query fail but a short buffer, the caller's buffer keeps what it held.
TEST(Registry, FailedQueryLeavesTheBuffer) {
  ScratchKey scratch;
  RightsKey rights(scratch.key());
  HKEY readable = rights.Open(KEY_READ);
  HKEY unreadable = rights.Open(KEY_ALL_ACCESS & ~KEY_QUERY_VALUE);
  HKEY deleted = nullptr;
  // Opened before the key is deleted: the handle stays open afterwards, but queries through it
  // give ERROR_KEY_DELETED.
  ASSERT_EQ(RegOpenKeyExA(readable, "Child", 0, KEY_READ, &deleted), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(readable, "Child"), ERROR_SUCCESS);
  HKEY closed = rights.Open(KEY_READ);  // the last handle opened, so that no later one reuses it
  RegCloseKey(closed);
  // Each row has a single reason to fail. The size of 8 is more than the 2 bytes of "Present", so
  // a short buffer is not one of them.
  struct Case {
    const char* what;
    HKEY key;
    const char* name;
    DWORD size;
    LONG error;
  } cases[] = {
      {"missing value", readable, "Missing", 8, ERROR_FILE_NOT_FOUND},
      {"handle without KEY_QUERY_VALUE", unreadable, "Present", 8, ERROR_ACCESS_DENIED},
      {"deleted key", deleted, nullptr, 8, ERROR_KEY_DELETED},
      {"closed handle", closed, "Present", 8, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    char buffer[8] = {'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'};
    DWORD size = c.size;
    EXPECT_EQ(RegQueryValueExA(c.key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), c.error)
        << c.what;
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "sentinel") << c.what;
  }
  // The key is gone but its handle is still open and has to be closed like the others.
  RegCloseKey(deleted);
  RegCloseKey(unreadable);
  RegCloseKey(readable);
}

TEST(Registry, ClosingTwiceIsInvalidHandleAndRootsCloseQuietly) {
  ScratchKey scratch;
  HKEY key = Create(scratch.key(), "Closed");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // No handle is opened in between; a new one could take over the same value and be closed here by
  // mistake.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  // The predefined roots are not handles that a program opened; closing one succeeds, and later
  // tests go on using it.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST(Registry, ClassesRootIsTheMachineClassesKey) {
  const char* name = "ZAVAboutTests.ClassesRoot";
  // This key lies outside a ScratchKey, so a leftover from a run that was cut short has to be
  // removed here.
  RemoveTreeForTest(HKEY_CLASSES_ROOT, name);
  CreateAndClose(HKEY_CLASSES_ROOT, name);
  HKEY key = nullptr;
  std::string machinePath = std::string("Software\\Classes\\") + name;
  // Made through HKEY_CLASSES_ROOT and looked up below HKEY_LOCAL_MACHINE: finding it shows that
  // both paths lead to one key.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, machinePath.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key) RegCloseKey(key);
  // Also the test's clean-up, done after the handle from the other path is closed.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, name), ERROR_SUCCESS);
}

// Gives back the result of the open and keeps no handle, so a table can compare refusals and
// successes alike.
LONG OpenAndClose(HKEY parent, const char* name, REGSAM access) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(parent, name, 0, access, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc;
}

LONG SetOf(HKEY key) { return RegSetValueExA(key, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 2); }

// The layer's standard user, which a Windows test program under Wine cannot be: the user of a
// Wine prefix is an administrator. The machine's keys are read and never changed.
TEST(Registry, StandardUserReadsTheMachineButChangesNothingOfIt) {
  NeedsLayerHooks("a standard user and failing calls", [&](auto) {
    // The machine's keys are made before the switch, since the standard user could not make them.
    HKEY vendor = Create(HKEY_LOCAL_MACHINE, "Software\\Vendor");
    SetString(vendor, "Value", "v");
    CreateAndClose(vendor, "Child");
    RegCloseKey(vendor);
    CreateAndClose(HKEY_CLASSES_ROOT, "Vendor.Class");
    testhooks::SetStandardUser(true);
    // What decides is the access asked for. Reading passes, even through the create call when the
    // key exists; an open that asks to set values or to delete is refused as a whole. The last two
    // rows show that the same user may write below HKEY_CURRENT_USER.
    struct Case {
      const char* what;
      LONG (*run)();
      LONG result;
    } cases[] = {
        {"open for reading", [] { return OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_READ); }, ERROR_SUCCESS},
        {"read a value",
         [] {
           HKEY key = nullptr;
           // The result of the open is not looked at: if it fails, the key stays null and the
           // query below does not return the expected success.
           RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vendor", 0, KEY_QUERY_VALUE, &key);
           DWORD size = 0;
           LONG rc = RegQueryValueExA(key, "Value", nullptr, nullptr, nullptr, &size);
           RegCloseKey(key);
           return rc;
         },
         ERROR_SUCCESS},
        {"open with KEY_SET_VALUE", [] { return OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_SET_VALUE); },
         ERROR_ACCESS_DENIED},
        {"open with DELETE", [] { return OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Vendor", DELETE); },
         ERROR_ACCESS_DENIED},
        {"open with KEY_ALL_ACCESS", [] { return OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_ALL_ACCESS); },
         ERROR_ACCESS_DENIED},
        {"open a class key with KEY_WRITE", [] { return OpenAndClose(HKEY_CLASSES_ROOT, "Vendor.Class", KEY_WRITE); },
         ERROR_ACCESS_DENIED},
        {"create an existing key for reading", [] { return CreateWith(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_READ); },
         ERROR_SUCCESS},
        {"create an existing key with KEY_ALL_ACCESS",
         [] { return CreateWith(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_ALL_ACCESS); }, ERROR_ACCESS_DENIED},
        {"create a new key", [] { return CreateWith(HKEY_LOCAL_MACHINE, "Software\\Vendor\\New\\Deeper", KEY_READ); },
         ERROR_ACCESS_DENIED},
        {"create a new class key", [] { return CreateWith(HKEY_CLASSES_ROOT, "New.Class", KEY_READ); },
         ERROR_ACCESS_DENIED},
        {"set a value of HKEY_LOCAL_MACHINE", [] { return SetOf(HKEY_LOCAL_MACHINE); }, ERROR_ACCESS_DENIED},
        {"set a value of HKEY_CLASSES_ROOT", [] { return SetOf(HKEY_CLASSES_ROOT); }, ERROR_ACCESS_DENIED},
        {"delete a key", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Child"); },
         ERROR_ACCESS_DENIED},
        {"delete a class key", [] { return RegDeleteKeyA(HKEY_CLASSES_ROOT, "Vendor.Class"); }, ERROR_ACCESS_DENIED},
        {"create a key of the user's own", [] { return CreateWith(HKEY_CURRENT_USER, "Software\\Own", KEY_ALL_ACCESS); },
         ERROR_SUCCESS},
        {"set a value of the user's own", [] { return SetOf(HKEY_CURRENT_USER); }, ERROR_SUCCESS},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.result) << c.what;
    // Back to the administrator before the checks, so that what they find does not depend on the
    // user's rights.
    testhooks::SetStandardUser(false);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vendor", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Still one subkey: "Child" was not deleted and "New" was not created on the way to "Deeper".
    EXPECT_EQ(CountOf(key, true), 1u);
    EXPECT_EQ(CountOf(key, false), 1u);
    RegCloseKey(key);
    // A value set directly on either root would be counted here.
    EXPECT_EQ(CountOf(HKEY_LOCAL_MACHINE, false), 0u);
    EXPECT_EQ(CountOf(HKEY_CLASSES_ROOT, false), 0u);
    EXPECT_EQ(OpenAndClose(HKEY_CLASSES_ROOT, "Vendor.Class", KEY_READ), ERROR_SUCCESS);
    // The refused create must leave no key behind, while the refused delete left "Vendor.Class" in
    // place.
    EXPECT_EQ(OpenAndClose(HKEY_CLASSES_ROOT, "New.Class", KEY_READ), ERROR_FILE_NOT_FOUND);
  });
}

// The layer's injected failure of a query leaves the buffer like a real one.
TEST(Registry, InjectedQueryFailureLeavesTheBuffer) {
  NeedsLayerHooks("a standard user and failing calls", [&](auto) {
    ScratchKey scratch;
    SetString(scratch.key(), "Present", "p");
    char buffer[8] = {'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'};
    DWORD size = sizeof(buffer);
    // The value exists and its 2 bytes fit the buffer, so the query can fail only through the
    // injected fault.
    testhooks::FailCall("RegQueryValueExA", 1);
    // Any error will do; the test is about the buffer and not about the code.
    EXPECT_NE(RegQueryValueExA(scratch.key(), "Present", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    // Cleared at once, before the scratch key's own clean-up can run into the fault.
    testhooks::ClearFaults();
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "sentinel");
  });
}

}  // namespace
