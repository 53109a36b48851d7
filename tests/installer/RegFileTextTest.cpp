// The registry editor's files: each value type's line in a version 5 and a REGEDIT4 file.
#include <gtest/gtest.h>

#include "CapturedEntries.h"
#include "RegFileText.h"

namespace {

// One value and the text expected for it in each format, without the line break that ends it. Data
// that runs over several lines holds its inner breaks itself.
struct ValueCase {
  CapturedValue value;
  const wchar_t* reg5;  // the value's line
  const wchar_t* reg4;
};

TEST(RegFileTextTest, EachValueTypeIsWrittenAsTheRegistryEditorWritesIt) {
  std::vector<BYTE> bytes;
  // Forty bytes are enough to need a second line: 22 fit on the first and 18 follow. From i = 37
  // on the product passes 255 and wraps, 259 becoming 03.
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<BYTE>(i * 7));
  // The two columns differ only for the string types written as hex: version 5 has two bytes for
  // each character, REGEDIT4 one. Plain strings, numbers and binary data read the same in both.
  const ValueCase cases[] = {
      {Text(L"", L"a \"quoted\" C:\\folder\\ [bracketed] & <tagged> text"),
       L"@=\"a \\\"quoted\\\" C:\\\\folder\\\\ [bracketed] & <tagged> text\"",
       L"@=\"a \\\"quoted\\\" C:\\\\folder\\\\ [bracketed] & <tagged> text\""},
      {Text(L"Na\"me", L"tab\there"), L"\"Na\\\"me\"=\"tab\there\"", L"\"Na\\\"me\"=\"tab\there\""},
      {Dword(L"Number", 0x8000002A), L"\"Number\"=dword:8000002a", L"\"Number\"=dword:8000002a"},
      {Bytes(L"Bytes", REG_BINARY, bytes),
       L"\"Bytes\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,93,\\\r\n"
       L"  9a,a1,a8,af,b6,bd,c4,cb,d2,d9,e0,e7,ee,f5,fc,03,0a,11",
       L"\"Bytes\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,93,\\\r\n"
       L"  9a,a1,a8,af,b6,bd,c4,cb,d2,d9,e0,e7,ee,f5,fc,03,0a,11"},
      {Text(L"Expand", L"%A%\\b", REG_EXPAND_SZ), L"\"Expand\"=hex(2):25,00,41,00,25,00,5c,00,62,00,00,00",
       L"\"Expand\"=hex(2):25,41,25,5c,62,00"},
      {Multi(L"Multi", {L"a", L"b"}), L"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00",
       L"\"Multi\"=hex(7):61,00,62,00,00"},
      // A string that is no plain text (a line break) keeps its bytes.
      {Text(L"Lines", L"a\nb"), L"\"Lines\"=hex(1):61,00,0a,00,62,00,00,00", L"\"Lines\"=hex(1):61,0a,62,00"},
      {Bytes(L"Empty", REG_BINARY, {}), L"\"Empty\"=hex:", L"\"Empty\"=hex:"},
      {Bytes(L"Odd", 0x20, {1, 2}), L"\"Odd\"=hex(20):01,02", L"\"Odd\"=hex(20):01,02"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "value \"" << c.value.name << "\" of type " << c.value.type);
    // The second key has no values, so every case also shows that an empty key is written as its
    // header and a blank line.
    CapturedTree tree = {Key(L"HKEY_CLASSES_ROOT\\K", {c.value}), Key(L"HKEY_CLASSES_ROOT\\K\\Empty")};
    std::wstring text, error;
    ASSERT_TRUE(RegFileText(tree, RegFileVersion::kRegedit5, &text, &error)) << error;
    // Compares the whole file, so the signature line, the CRLF endings and the blank line after
    // each key are checked along with the value.
    EXPECT_EQ(text, L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\K]\r\n" + std::wstring(c.reg5) +
                        L"\r\n\r\n[HKEY_CLASSES_ROOT\\K\\Empty]\r\n\r\n");
    ASSERT_TRUE(RegFileText(tree, RegFileVersion::kRegedit4, &text, &error)) << error;
    EXPECT_EQ(text, L"REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\K]\r\n" + std::wstring(c.reg4) +
                        L"\r\n\r\n[HKEY_CLASSES_ROOT\\K\\Empty]\r\n\r\n");
  }
}

TEST(RegFileTextTest, Reg5IsUtf16WithItsByteOrderMark) {
  std::string bytes;
  std::wstring error;
  // Both characters lie outside ASCII, one in the key's path and one in the data, so each has a
  // high byte that is not zero.
  ASSERT_TRUE(Reg5Output({Key(L"HKEY_CLASSES_ROOT\\\u0416", {Text(L"", L"\u20ac")})}, &bytes, &error));
  std::wstring text = L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\\u0416]\r\n@=\"\u20ac\"\r\n\r\n";
  std::string expected = "\xff\xfe";
  // Writes each UTF-16 unit low byte first, as the mark FF FE announces: U+0416 becomes 16 04 and
  // U+20AC becomes AC 20.
  for (wchar_t unit : text) {
    expected.push_back(static_cast<char>(unit & 0xff));
    expected.push_back(static_cast<char>(unit >> 8));
  }
  EXPECT_EQ(bytes, expected);
}

TEST(RegFileTextTest, Reg4RefusesWhatTheAnsiCodePageCannotHold) {
  // The expected bytes depend on the code page of the process, so the test is skipped under
  // another one instead of failing.
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are of code page 1252, this process runs in " << GetACP();
  std::string bytes;
  std::wstring error;
  // Code page 1252 does hold these two characters, as E9 and 80. Being outside ASCII is thus no
  // reason to refuse a text.
  ASSERT_TRUE(Reg4Output({Key(L"HKEY_CLASSES_ROOT\\K", {Text(L"", L"\u00e9\u20ac")})}, &bytes, &error)) << error;
  EXPECT_EQ(bytes, "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\K]\r\n@=\"\xe9\x80\"\r\n\r\n");
  // The character without a place in the code page stands in a key's path, in a plain string and
  // in a string written as hex. The last needs the conversion as well, because REGEDIT4 stores its
  // bytes in the code page.
  for (const CapturedTree& tree : {CapturedTree{Key(L"HKEY_CLASSES_ROOT\\\u0416")},
                                   CapturedTree{Key(L"HKEY_CLASSES_ROOT\\K", {Text(L"", L"\u0142")})},
                                   CapturedTree{Key(L"HKEY_CLASSES_ROOT\\K", {Text(L"E", L"\u0142", REG_EXPAND_SZ)})}}) {
    SCOPED_TRACE(testing::Message() << tree[0].path);
    // Emptied before each call, so that a message found afterwards comes from this call and not
    // from the tree before.
    error.clear();
    EXPECT_FALSE(Reg4Output(tree, &bytes, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
