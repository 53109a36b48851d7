// The value types of the registry script and StoreValue, which writes a value of each type, on
// the real registry and the layer alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testhooks.h"
#include "registration/ValueTypes.h"
#include "support/HResult.h"
#include "support/Platform.h"
#include "support/ScratchKey.h"

namespace {

struct StoredValue {
  LONG rc;
  DWORD type;
  std::vector<BYTE> data;
};

StoredValue Read(HKEY key, const char* name) {
  StoredValue value{0, 0, std::vector<BYTE>(64, 0xCC)};
  DWORD size = static_cast<DWORD>(value.data.size());
  value.rc = RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size);
  value.data.resize(value.rc == ERROR_SUCCESS ? size : 0);
  return value;
}

TEST(ValueTypes, LettersInEitherCaseAndNothingLonger) {
  const struct {
    const char* token;
    DWORD type;
  } cases[] = {{"S", REG_SZ}, {"s", REG_SZ}, {"D", REG_DWORD}, {"d", REG_DWORD}, {"B", REG_BINARY},
               {"b", REG_BINARY}, {"SS", 0}, {"Sz", 0}, {"DW", 0}, {"X", 0}, {"", 0}, {"BB", 0}};
  for (const auto& c : cases) {
    const ValueType* type = ValueTypeFromLetter(c.token);
    if (c.type == 0) {
      EXPECT_EQ(type, nullptr) << c.token;
    } else {
      ASSERT_NE(type, nullptr) << c.token;
      EXPECT_EQ(type->registryType, c.type) << c.token;
    }
  }
  EXPECT_EQ(ValueTypeTable[0].variantType, VT_BSTR);
  EXPECT_EQ(ValueTypeTable[1].variantType, VT_UI4);
  EXPECT_EQ(ValueTypeTable[2].variantType, VT_UI1);
}

TEST(StoreValue, WritesEachTypeAsTheRegistryKeepsIt) {
  ScratchKey scratch;
  const struct {
    const char* letter;
    const char* text;
    HRESULT hr;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {"B", "0A1b", S_OK, REG_BINARY, {0x0A, 0x1B}},
      {"B", "", S_OK, REG_BINARY, {}},
      {"B", "zz", S_OK, REG_BINARY, {0x00}},
      {"B", "g1", S_OK, REG_BINARY, {0x01}},
      {"B", "fF00", S_OK, REG_BINARY, {0xFF, 0x00}},
      {"B", "0A1", E_FAIL, 0, {}},
      {"S", "", S_OK, REG_SZ, {0}},
      {"S", "Apartment", S_OK, REG_SZ, {'A', 'p', 'a', 'r', 't', 'm', 'e', 'n', 't', 0}},
      {"D", "4294967295", S_OK, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"D", "258", S_OK, REG_DWORD, {0x02, 0x01, 0x00, 0x00}},
      // Not a number: a defined 0, never what the conversion left behind.
      {"D", "twelve", S_OK, REG_DWORD, {0, 0, 0, 0}},
      // The conversion buffer of an empty text is one unit, its terminator.
      {"D", "", S_OK, REG_DWORD, {0, 0, 0, 0}},
      {"D", "4294967296", S_OK, REG_DWORD, {0, 0, 0, 0}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << " " << c.text);
    std::string name = "Value" + std::to_string(index++);
    const ValueType* type = ValueTypeFromLetter(c.letter);
    ASSERT_NE(type, nullptr);
    EXPECT_HR(StoreValue(scratch.key(), name.c_str(), *type, c.text), c.hr) << c.letter << " " << c.text;
    StoredValue stored = Read(scratch.key(), name.c_str());
    if (FAILED(c.hr)) {
      EXPECT_EQ(stored.rc, ERROR_FILE_NOT_FOUND) << "nothing is stored for " << c.text;
      continue;
    }
    ASSERT_EQ(stored.rc, ERROR_SUCCESS) << c.letter << " " << c.text;
    EXPECT_EQ(stored.type, c.type) << c.letter << " " << c.text;
    EXPECT_EQ(stored.data, c.data) << c.letter << " " << c.text;
  }
  if constexpr (testhooks::kPlatformHooks) {
    // A number is read in the neutral locale without flags, whatever the user's settings.
    EXPECT_EQ(testhooks::LastNumberConversion().locale, 0u);
    EXPECT_EQ(testhooks::LastNumberConversion().flags, 0u);
  }
}

// A number's text is converted in the ANSI code page without flags. In 1252, 0xA0 is the no-break
// space, which may stand around a number, and 0xFF a letter, which may not; the OEM code page
// beside it has them the other way round. A UTF-8 ANSI code page takes the conversion as well.
TEST(StoreValue, NumbersAreReadInTheAnsiCodePage) {
  ScratchKey scratch;
  const struct {
    UINT codePage;
    const char* text;
    DWORD number;
  } cases[] = {
      {1252, "\xA0" "258", 258},
      {1252, "258\xA0", 258},
      {1252, "\xFF" "258", 0},
      {CP_UTF8, "258", 258},
      {CP_UTF8, "\xC2\xA0" "4294967295", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    if (!UseCodePage(c.codePage)) continue;
    ASSERT_HR(StoreValue(scratch.key(), "Number", *ValueTypeFromLetter("D"), c.text), S_OK) << c.text;
    StoredValue stored = Read(scratch.key(), "Number");
    ASSERT_EQ(stored.rc, ERROR_SUCCESS) << c.text;
    DWORD number = 0xCCCCCCCC;
    ASSERT_EQ(stored.data.size(), sizeof(number)) << c.text;
    for (std::size_t i = 0; i < sizeof(number); ++i) reinterpret_cast<BYTE*>(&number)[i] = stored.data[i];
    EXPECT_EQ(number, c.number) << "code page " << c.codePage << ": " << c.text;
  }
}

TEST(StoreValue, NullNameIsTheDefaultValue) {
  ScratchKey scratch;
  ASSERT_HR(StoreValue(scratch.key(), nullptr, *ValueTypeFromLetter("S"), "default"), S_OK);
  StoredValue stored = Read(scratch.key(), "");
  ASSERT_EQ(stored.rc, ERROR_SUCCESS);
  EXPECT_EQ(stored.data.size(), 8u);
}

}  // namespace
