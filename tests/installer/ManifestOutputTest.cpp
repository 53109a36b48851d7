// The assembly manifest: the classes the DLL serves, their ProgIDs and its type library.
#include <gtest/gtest.h>

#include "CapturedEntries.h"
#include "ManifestOutput.h"

namespace {

// The flag chooses the processor architecture the tests expect in the identity: x86 by default,
// amd64 when it is true. The version is the one that appears there too.
AssemblySource Source(bool win64 = false) { return {L"C:\\App\\ZAVAbout.dll", L"ZAVAbout.dll", L"1.0.146.0", win64}; }

TEST(ManifestOutputTest, ListsTheClassItsProgIdsTheTypeLibraryAndItsInterface) {
  // The same registration under the machine's and under the user's classes root has to give the
  // same manifest, so no root may show in it.
  for (const wchar_t* root : {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER\\Software\\Classes"}) {
    SCOPED_TRACE(testing::Message() << root);
    std::string bytes;
    std::wstring error;
    ASSERT_TRUE(ManifestOutput(ZavAboutTree(root), Source(), &bytes, &error)) << error;
    // The whole text is compared, which fixes the order of elements and attributes and the
    // indentation. The versioned ProgID is the class's attribute and the version-independent one a
    // child element. The help folder is the DLL's own and so comes out empty, and FLAGS of 0 gives
    // no flags attribute.
    EXPECT_EQ(Wide(bytes),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              L"<!-- The side-by-side assembly of ZAVAbout.dll, made by ZAVRegCapture.exe from what its DllRegisterServer writes. -->\n"
              L"<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
              L"  <assemblyIdentity type=\"win32\" name=\"ZAVAbout\" version=\"1.0.146.0\" processorArchitecture=\"x86\" />\n"
              L"  <file name=\"ZAVAbout.dll\">\n"
              L"    <comClass clsid=\"{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}\" threadingModel=\"Apartment\" "
              L"progid=\"ZAVAbout.ZAVExtension.1\" tlbid=\"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\" description=\"ZAVExtension Class\">\n"
              L"      <progid>ZAVAbout.ZAVExtension</progid>\n"
              L"    </comClass>\n"
              L"    <typelib tlbid=\"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\" version=\"1.0\" helpdir=\"\" />\n"
              L"  </file>\n"
              L"  <comInterfaceExternalProxyStub name=\"IZAVExtension\" iid=\"{6A1D4E21-85C3-4B7E-9F02-3C8D71A5B640}\" "
              L"proxyStubClsid32=\"{00020424-0000-0000-C000-000000000046}\" tlbid=\"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\" />\n"
              L"</assembly>\n");
  }
}

// Adds foreign and further entries to the full registration and then looks for single pieces of
// the manifest, since the test above already fixes the text as a whole.
TEST(ManifestOutputTest, TakesOnlyWhatTheDllServes) {
  CapturedTree tree = ZavAboutTree();
  // Another DLL's class and type library, a third ProgID of ours, flags and a help folder beneath the DLL's.
  tree.push_back(Key(L"HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
                     {Text(L"", L"C:\\Other\\Other.dll"), Text(L"ThreadingModel", L"Both")}));
  tree.push_back(Key(L"HKEY_CLASSES_ROOT\\TypeLib\\{11111111-2222-3333-4444-666666666666}\\2.0\\0\\win32",
                     {Text(L"", L"C:\\Other\\Other.dll")}));
  // Only this key's CLSID links the ProgID to the class; nothing beneath the class key names it.
  // It is therefore found only by going from the ProgIDs to the class.
  tree.push_back(Key(L"HKEY_CLASSES_ROOT\\Keldrun.About\\CLSID", {Text(L"", L"{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")}));
  for (CapturedKey& key : tree) {
    if (key.path.size() > 8 && key.path.compare(key.path.size() - 8, 8, L"\\1.0\\0\\win32") == 0) {
      key.values = {Text(L"", L"c:\\app\\zavabout.dll\\2")};
    } else if (key.path.find(L"\\FLAGS") != std::wstring::npos) {
      // 6 is 2 + 4, the type library flags for a control and for hidden, expected below as
      // CONTROL,HIDDEN.
      key.values = {Text(L"", L"6")};
    } else if (key.path.find(L"\\HELPDIR") != std::wstring::npos) {
      // A folder beneath the DLL's is expected relative to it: C:\App\help becomes help.
      key.values = {Text(L"", L"C:\\App\\help")};
    }
  }
  std::string bytes;
  std::wstring error;
  ASSERT_TRUE(ManifestOutput(tree, Source(true), &bytes, &error)) << error;
  std::wstring manifest = Wide(bytes);
  EXPECT_NE(manifest.find(L"processorArchitecture=\"amd64\""), std::wstring::npos) << manifest;
  EXPECT_EQ(manifest.find(L"Other"), std::wstring::npos) << manifest;
  // Both foreign GUIDs begin with these digits, so one search covers the class and the type
  // library.
  EXPECT_EQ(manifest.find(L"11111111"), std::wstring::npos) << manifest;
  // The order counts: the version-independent ProgID comes first, the further one after it.
  EXPECT_NE(manifest.find(L"      <progid>ZAVAbout.ZAVExtension</progid>\n      <progid>Keldrun.About</progid>\n"),
            std::wstring::npos)
      << manifest;
  EXPECT_NE(manifest.find(L"<typelib tlbid=\"{6A1D4E20-85C3-4B7E-9F02-3C8D71A5B640}\" version=\"1.0\" helpdir=\"help\" "
                          L"flags=\"CONTROL,HIDDEN\" />"),
            std::wstring::npos)
      << manifest;
}

// The tree holds a class, but its server is another DLL. The writer has to fail with a message
// instead of making a manifest without classes.
TEST(ManifestOutputTest, RefusesARegistrationThatServesNoClassFromTheDll) {
  CapturedTree tree = {Key(L"HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
                           {Text(L"", L"C:\\Other\\Other.dll")})};
  std::string bytes;
  std::wstring error;
  EXPECT_FALSE(ManifestOutput(tree, Source(), &bytes, &error));
  // Only this part of the message is fixed; the text around it may change.
  EXPECT_NE(error.find(L"names no class that the DLL serves"), std::wstring::npos) << error;
}

}  // namespace
