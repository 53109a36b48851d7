// The WiX fragment: each value's element, the installer's escapes, the components and their GUIDs.
#include <gtest/gtest.h>

#include <set>

#include "CapturedEntries.h"
#include "NameBasedGuid.h"
#include "WixOutput.h"

namespace {

// Goes into the file component's GUID: another code with the same file gives another GUID, as the
// last test shows.
const wchar_t kUpgradeCode[] = L"{6A1D4E3F-85C3-4B7E-9F02-3C8D71A5B640}";

// The usual source, a 32-bit package for the machine. Tests that need another scope or platform
// pass it; the others change single fields of the result.
WixComponentSource Source(ClassesScope scope = ClassesScope::kMachine, bool win64 = false) {
  return {L"C:\\App\\ZAVAbout.dll", L"ZAVAbout.dll", kUpgradeCode, scope, win64};
}

// Records a failure but still returns, so callers that search the text print it with their own
// failure.
std::wstring Fragment(const CapturedTree& tree, const WixComponentSource& source) {
  std::string bytes;
  std::wstring error;
  EXPECT_TRUE(WixOutput(tree, source, &bytes, &error)) << error;
  return Wide(bytes);
}

// The Guid attributes of the fragment's components, in order.
std::vector<std::wstring> ComponentGuids(const std::wstring& fragment) {
  std::vector<std::wstring> guids;
  // The space in the search text keeps ComponentGroup and ComponentRef out, whose names begin the
  // same way.
  for (size_t at = fragment.find(L"<Component "); at != std::wstring::npos; at = fragment.find(L"<Component ", at + 1)) {
    // Skips the six characters of Guid=" to the GUID itself. The search starts at the component,
    // so it finds that component's own attribute, which each one has to have.
    size_t guid = fragment.find(L"Guid=\"", at) + 6;
    guids.push_back(fragment.substr(guid, fragment.find(L'"', guid) - guid));
  }
  return guids;
}

TEST(NameBasedGuidTest, IsVersion5OfRfc4122) {
  // RFC 4122's DNS namespace and the name "python.org", whose version 5 UUID is well known.
  const GUID dns = {0x6ba7b810, 0x9dad, 0x11d1, {0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
  std::wstring guid;
  ASSERT_TRUE(NameBasedGuid(dns, "python.org", &guid));
  EXPECT_EQ(guid, L"{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
  EXPECT_TRUE(IsBracedGuid(guid));
  // Each text breaks one rule: no braces, a digit short in the last group, a G that is no hex
  // digit, a plus in place of a hyphen.
  for (const wchar_t* text : {L"886313E1-3B8A-5372-9B90-0C9AEE199E5D", L"{886313E1-3B8A-5372-9B90-0C9AEE199E5}",
                              L"{886313E1-3B8A-5372-9B90-0C9AEE199E5G}", L"{886313E1+3B8A-5372-9B90-0C9AEE199E5D}"}) {
    EXPECT_FALSE(IsBracedGuid(text)) << text;
  }
}

TEST(WixOutputTest, EachValueIsOneRegistryValueInTheInstallersFormattedText) {
  // The value passes through two layers of escapes. Brackets and braces are escaped for the
  // installer, so that a literal [#x] is not read as a file reference, and markup characters and
  // the tab for XML. Paths turn into references whatever their case, and C:\Apps is not taken for
  // C:\App. [INSTALLDIR] already ends in a separator, so doc\x.chm follows it directly. The number
  // is written signed: 0x8000002A is -2147483606.
  struct {
    CapturedValue value;
    const wchar_t* element;
  } cases[] = {
      {Text(L"", L"a \"quoted\" [bracketed] & <tagged> text"),
       L"<RegistryValue Type=\"string\" Value=\"a &quot;quoted&quot; [\\[]bracketed[\\]] &amp; &lt;tagged&gt; text\" />"},
      {Text(L"Tab", L"a\tb"), L"<RegistryValue Name=\"Tab\" Type=\"string\" Value=\"a&#9;b\" />"},
      {Text(L"Braces", L"{[#x]} {{y}}"),
       L"<RegistryValue Name=\"Braces\" Type=\"string\" Value=\"[\\{][\\[]#x[\\]][\\}] [\\{][\\{]y[\\}][\\}]\" />"},
      {Text(L"", L"C:\\App\\ZAVAbout.dll"), L"<RegistryValue Type=\"string\" Value=\"[#ZAVAbout.dll]\" />"},
      {Text(L"", L"c:\\app\\zavabout.dll,1"), L"<RegistryValue Type=\"string\" Value=\"[#ZAVAbout.dll],1\" />"},
      {Text(L"Help", L"C:\\App"), L"<RegistryValue Name=\"Help\" Type=\"string\" Value=\"[INSTALLDIR]\" />"},
      {Text(L"Doc", L"C:\\App\\doc\\x.chm"), L"<RegistryValue Name=\"Doc\" Type=\"string\" Value=\"[INSTALLDIR]doc\\x.chm\" />"},
      {Text(L"Other", L"C:\\Apps\\x"), L"<RegistryValue Name=\"Other\" Type=\"string\" Value=\"C:\\Apps\\x\" />"},
      {Dword(L"N", 0x8000002A), L"<RegistryValue Name=\"N\" Type=\"integer\" Value=\"-2147483606\" />"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value \"" << c.value.name << "\"");
    // A key of the DLL's own view, whose first value is no key path.
    std::wstring fragment = Fragment({Key(L"HKEY_CLASSES_ROOT\\CLSID\\K{1}", {c.value})}, Source());
    // The closing tag directly after the element shows that the value gives one element and no
    // more. The braces in the key's path are escaped like those in values.
    EXPECT_NE(fragment.find(L"<RegistryKey Root=\"HKCR\" Key=\"CLSID\\K[\\{]1[\\}]\">\n          " + std::wstring(c.element) +
                            L"\n        </RegistryKey>"),
              std::wstring::npos)
        << fragment;
  }
}

TEST(WixOutputTest, RefusesWhatWixlCannotBuild) {
  // Values the fragment could not carry faithfully have to be refused, not changed silently. For
  // the first three the message names the formats that can hold them. The string with a line break
  // is an ordinary REG_SZ, refused for its contents, and the last case for its root alone.
  struct {
    CapturedKey key;
    const wchar_t* message;
  } cases[] = {
      {Key(L"HKEY_CLASSES_ROOT\\K", {Multi(L"M", {L"a", L"b"})}), L"is a multi-string (REG_MULTI_SZ), which wixl cannot build: use --format reg5 or reg4"},
      {Key(L"HKEY_CLASSES_ROOT\\K", {Text(L"E", L"%SystemRoot%\\x", REG_EXPAND_SZ)}),
       L"is an expandable string (REG_EXPAND_SZ), which wixl would install as a plain string: use --format reg5 or reg4"},
      {Key(L"HKEY_CLASSES_ROOT\\K", {Bytes(L"B", REG_BINARY, {0x00, 0x7f, 0xff})}),
       L"is binary (REG_BINARY), which wixl would install as a string of hex digits: use --format reg5 or reg4"},
      {Key(L"HKEY_CLASSES_ROOT\\K", {Text(L"L", L"a\nb")}), L"has type 1, which has no WiX form"},
      {Key(L"HKEY_PERFORMANCE_DATA\\K", {Text(L"", L"a")}), L"lies under no root an installer writes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.path);
    std::string bytes;
    std::wstring error;
    EXPECT_FALSE(WixOutput({c.key}, Source(), &bytes, &error));
    EXPECT_NE(error.find(c.message), std::wstring::npos) << error;
  }
}

// The entries are divided between two components: the file's own, with the class, the interface
// and the path of the type library, and a shared one with the ProgIDs and the rest of the type
// library.
TEST(WixOutputTest, PerMachineTheFileCarriesItsViewsEntries) {
  std::wstring fragment = Fragment(ZavAboutTree(), Source());
  std::vector<std::wstring> guids = ComponentGuids(fragment);
  ASSERT_EQ(guids.size(), 2u) << fragment;
  // The file is the key path of its component, and the class's key follows it directly, so no
  // registry value there needs to be one.
  size_t file = fragment.find(L"<Component Id=\"ZAVAbout.dll\" Guid=\"" + guids[0] + L"\">\n"
                              L"        <File Id=\"ZAVAbout.dll\" Name=\"ZAVAbout.dll\" Source=\"ZAVAbout.dll\" KeyPath=\"yes\" />\n"
                              L"        <RegistryKey Root=\"HKCR\" Key=\"CLSID\\[\\{]6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640[\\}]\">");
  EXPECT_NE(file, std::wstring::npos) << fragment;
  size_t shared = fragment.find(L"<Component Id=\"ZAVAbout.dll.shared\" Guid=\"" + guids[1] + L"\">");
  EXPECT_NE(shared, std::wstring::npos) << fragment;
  // An entry that is missing gives npos, which is greater than any position, so these two checks
  // fail for it as well.
  EXPECT_LT(fragment.find(L"Key=\"Interface\\"), shared);
  EXPECT_LT(fragment.find(L"\\win32\">"), shared);
  EXPECT_GT(fragment.find(L"Key=\"ZAVAbout.ZAVExtension\">"), shared);
  EXPECT_GT(fragment.find(L"\\HELPDIR\">"), shared);
  // The group refers to both components, so a package that takes the group gets the whole
  // registration.
  EXPECT_NE(fragment.find(L"<ComponentGroup Id=\"ZAVAbout.dll\">\n      <ComponentRef Id=\"ZAVAbout.dll\" />\n"
                          L"      <ComponentRef Id=\"ZAVAbout.dll.shared\" />\n    </ComponentGroup>"),
            std::wstring::npos)
      << fragment;
  // The attribute is left out for a 32-bit package, not written with the value no.
  EXPECT_EQ(fragment.find(L"Win64"), std::wstring::npos);
  // An empty key of its own is the Registry table's "*", and the key path of the shared part is its first value.
  EXPECT_NE(fragment.find(L"<RegistryValue Root=\"HKCR\" Key=\"CLSID\\[\\{]6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640[\\}]\\Programmable\" "
                          L"Name=\"*\" Type=\"string\" Value=\"\" />"),
            std::wstring::npos);
  // The type library's own key has no values, so the first value of the shared component is the
  // name beneath its 1.0 key.
  EXPECT_NE(fragment.find(L"<RegistryValue Type=\"string\" Value=\"ZAVAbout 1.0 Type Library\" KeyPath=\"yes\" />"),
            std::wstring::npos)
      << fragment;
}

// For one user the registry entries leave the file's component and get one of their own, so the
// fragment has three: the file, the classes and the shared entries.
TEST(WixOutputTest, PerUserTheHkcuEntriesAreAComponentWithAnHkcuKeyPath) {
  std::wstring fragment = Fragment(ZavAboutTree(L"HKEY_CURRENT_USER\\Software\\Classes"), Source(ClassesScope::kUser));
  ASSERT_EQ(ComponentGuids(fragment).size(), 3u) << fragment;
  size_t file = fragment.find(L"<Component Id=\"ZAVAbout.dll\"");
  size_t classes = fragment.find(L"<Component Id=\"ZAVAbout.dll.classes\"");
  size_t shared = fragment.find(L"<Component Id=\"ZAVAbout.dll.shared\"");
  // The positions are used to cut the text below. The test stops here if a component is missing or
  // out of order, as the pieces would then be the wrong ones.
  ASSERT_LT(file, classes);
  ASSERT_LT(classes, shared);
  // From the start of one component to the start of the next, so the search sees the file's
  // component alone.
  std::wstring fileComponent = fragment.substr(file, classes - file);
  EXPECT_EQ(fileComponent.find(L"<Registry"), std::wstring::npos) << fileComponent;
  std::wstring classesComponent = fragment.substr(classes, shared - classes);
  // The first value of the classes component is its key path, and it lies under HKCU.
  EXPECT_NE(classesComponent.find(L"<RegistryKey Root=\"HKCU\" Key=\"Software\\Classes\\CLSID\\[\\{]6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640[\\}]\">\n"
                                  L"          <RegistryValue Type=\"string\" Value=\"ZAVExtension Class\" KeyPath=\"yes\" />"),
            std::wstring::npos)
      << classesComponent;
  EXPECT_EQ(classesComponent.find(L"Root=\"HKCR\""), std::wstring::npos);
  EXPECT_NE(fragment.find(L"<ComponentRef Id=\"ZAVAbout.dll.classes\" />"), std::wstring::npos);
}

TEST(WixOutputTest, TheIdsAreTheFilesNameOnDiskWhateverCaseThePathWasGivenIn) {
  WixComponentSource source = Source();
  // Only the path is lowered; the file name keeps its spelling. The ids have to come from the
  // name, and the path must still match the tree's C:\App\ZAVAbout.dll.
  source.dllPath = L"c:\\app\\zavabout.dll";
  std::wstring fragment = Fragment(ZavAboutTree(), source);
  EXPECT_NE(fragment.find(L"<File Id=\"ZAVAbout.dll\" Name=\"ZAVAbout.dll\""), std::wstring::npos) << fragment;
  EXPECT_NE(fragment.find(L"<ComponentGroup Id=\"ZAVAbout.dll\">"), std::wstring::npos);
  EXPECT_NE(fragment.find(L"Value=\"[#ZAVAbout.dll]\""), std::wstring::npos);
  EXPECT_EQ(fragment.find(L"zavabout.dll"), std::wstring::npos) << fragment;
}

TEST(WixOutputTest, ComponentGuidsAreStableAndDistinctForEveryOtherComponent) {
  const wchar_t kOtherCode[] = L"{6A1D4E3E-85C3-4B7E-9F02-3C8D71A5B640}";
  struct Variant {
    const char* what;
    WixComponentSource source;
  };
  // Each variant differs from the first in one respect: the package, the file, the scope or the
  // platform. A GUID that changes or stays therefore shows what it depends on.
  std::vector<Variant> variants = {
      {"ours", Source()},
      {"another package", {L"C:\\App\\ZAVAbout.dll", L"ZAVAbout.dll", kOtherCode, ClassesScope::kMachine, false}},
      {"another file", {L"C:\\App\\AboutPanel.dll", L"AboutPanel.dll", kUpgradeCode, ClassesScope::kMachine, false}},
      {"per user", Source(ClassesScope::kUser)},
      {"x64", Source(ClassesScope::kMachine, true)},
  };
  std::set<std::wstring> fileGuids, sharedGuids;
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    // The tree's root has to agree with the scope, so the per-user variant gets the registration
    // under the user's classes.
    CapturedTree tree = ZavAboutTree(v.source.scope == ClassesScope::kUser ? L"HKEY_CURRENT_USER\\Software\\Classes"
                                                                            : L"HKEY_CLASSES_ROOT");
    std::vector<std::wstring> guids = ComponentGuids(Fragment(tree, v.source));
    ASSERT_GE(guids.size(), 2u);
    // Builds the fragment a second time from the same input; the GUIDs are derived from names and
    // have to come out alike.
    EXPECT_EQ(guids, ComponentGuids(Fragment(tree, v.source))) << "not stable";
    for (const std::wstring& guid : guids) {
      EXPECT_TRUE(IsBracedGuid(guid)) << guid;
      // Position 15 follows the brace, eight digits, a hyphen, four digits and another hyphen. It
      // is the first digit of the third group, which holds the UUID's version.
      EXPECT_EQ(guid[15], L'5') << guid;
    }
    fileGuids.insert(guids[0]);
    // The file's component is first and the shared one last, whether the fragment has two or three
    // components.
    sharedGuids.insert(guids.back());
  }
  // The file's component is another one for each variant, including another package and the other
  // platform.
  EXPECT_EQ(fileGuids.size(), variants.size());
  // The shared entries are one component of the x86 and the x64 package: another file or scope
  // alone gives another one.
  EXPECT_EQ(sharedGuids.size(), 3u);
  // Case does not make another component.
  WixComponentSource upper = Source();
  // Only the case of the file name and of the upgrade code differs from the usual source, so every
  // GUID has to stay the same.
  upper.fileName = L"ZAVABOUT.DLL";
  upper.upgradeCode = L"{6a1d4e3f-85c3-4b7e-9f02-3c8d71a5b640}";
  EXPECT_EQ(ComponentGuids(Fragment(ZavAboutTree(), upper)), ComponentGuids(Fragment(ZavAboutTree(), Source())));
  // The counterpart of the 32-bit check: a 64-bit package marks its component.
  EXPECT_NE(Fragment(ZavAboutTree(), Source(ClassesScope::kMachine, true)).find(L"Win64=\"yes\""), std::wstring::npos);
}

}  // namespace
