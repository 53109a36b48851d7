// What the capture does to the entries before a writer sees them: the roots they go under, the
// install folder put in place of the DLL's, the file's name as the disk spells it.
#include <gtest/gtest.h>

#include "CapturedEntries.h"
#include "Capture.h"
#include "InstallPaths.h"
#include "ReadBack.h"
#include "RegFileText.h"
#include "support/ScratchFiles.h"

namespace {

// Gives the tree as one text, so that a single comparison covers keys, values and order. It
// returns a value and so cannot use ASSERT; a failure is recorded and the text comes back as it
// is.
std::wstring Reg5Text(const CapturedTree& tree) {
  std::wstring text, error;
  EXPECT_TRUE(RegFileText(tree, RegFileVersion::kRegedit5, &text, &error)) << error;
  return text;
}

// ZAVCaptureFixture occurs both directly under the classes root and under the machine's
// Software\Classes, with different contents, so the arrangement has to merge the two. The user's
// key lies outside the classes and has to stay where it is.
CaptureResult FixtureCapture() {
  CaptureResult capture;
  capture.hkcr = {Key(L"ZAVCaptureFixture", {}, true), Key(L"ZAVCaptureFixture\\Values", {Text(L"", L"v")})};
  capture.hklm = {Key(L"Software", {}, true), Key(L"Software\\Classes", {}, true),
                  Key(L"Software\\Classes\\ZAVCaptureFixture.Machine", {Text(L"", L"machine")}),
                  Key(L"Software\\Classes\\ZAVCaptureFixture", {Text(L"Machine", L"m")}, true)};
  capture.hkcu = {Key(L"Software", {}, true), Key(L"Software\\ZAVCaptureFixture", {Text(L"Setting", L"user")})};
  return capture;
}

TEST(TreeArrangementTest, MachineClassesJoinTheClassesRootOfEachScope) {
  struct {
    ClassesScope scope;
    const wchar_t* classes;
  } cases[] = {{ClassesScope::kMachine, L"HKEY_CLASSES_ROOT"}, {ClassesScope::kUser, L"HKEY_CURRENT_USER\\Software\\Classes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classes);
    std::wstring classes = c.classes;
    // The merged key appears once, with the value from the machine's side and the subkey from the
    // classes side. The machine's own Software and Software\Classes leave no header, while the
    // user's empty Software keeps its own.
    std::wstring expected = L"Windows Registry Editor Version 5.00\r\n\r\n"
                            L"[" + classes + L"\\ZAVCaptureFixture]\r\n\"Machine\"=\"m\"\r\n\r\n"
                            L"[" + classes + L"\\ZAVCaptureFixture\\Values]\r\n@=\"v\"\r\n\r\n"
                            L"[" + classes + L"\\ZAVCaptureFixture.Machine]\r\n@=\"machine\"\r\n\r\n"
                            L"[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                            L"[HKEY_CURRENT_USER\\Software\\ZAVCaptureFixture]\r\n\"Setting\"=\"user\"\r\n\r\n";
    // Here the classes lie in the same root as the user's other keys, so the order changes: they
    // come between Software and Software\ZAVCaptureFixture.
    if (c.scope == ClassesScope::kUser) {
      // The user's classes sort under HKEY_CURRENT_USER\Software, after its Software key.
      expected = L"Windows Registry Editor Version 5.00\r\n\r\n"
                 L"[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                 L"[" + classes + L"\\ZAVCaptureFixture]\r\n\"Machine\"=\"m\"\r\n\r\n"
                 L"[" + classes + L"\\ZAVCaptureFixture\\Values]\r\n@=\"v\"\r\n\r\n"
                 L"[" + classes + L"\\ZAVCaptureFixture.Machine]\r\n@=\"machine\"\r\n\r\n"
                 L"[HKEY_CURRENT_USER\\Software\\ZAVCaptureFixture]\r\n\"Setting\"=\"user\"\r\n\r\n";
    }
    EXPECT_EQ(Reg5Text(ArrangeUnderRoots(FixtureCapture(), c.scope)), expected);
  }
}

TEST(TreeArrangementTest, TheInstallFolderTakesThePlaceOfTheDllsFolderOnly) {
  // The folder is matched whatever its case, also behind a quote, and only where its name ends:
  // C:\Build/x is changed, C:\Builder is not.
  struct {
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {
      {L"C:\\Build\\ZAVAbout.dll", L"D:\\Keldrun\\ZAVAbout.dll"},
      {L"c:\\build\\ZAVAbout.dll", L"D:\\Keldrun\\ZAVAbout.dll"},
      {L"C:\\Build", L"D:\\Keldrun"},
      {L"C:\\Build/x", L"D:\\Keldrun/x"},
      {L"C:\\Builder\\ZAVAbout.dll", L"C:\\Builder\\ZAVAbout.dll"},
      {L"\"C:\\Build\\ZAVAbout.dll\",1", L"\"D:\\Keldrun\\ZAVAbout.dll\",1"},
      {L"none here", L"none here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before);
    // The new folder is given with and without a closing separator, and both have to give the same
    // text, neither doubling the separator nor losing it.
    for (const wchar_t* to : {L"D:\\Keldrun", L"D:\\Keldrun\\"}) {
      // The same text is stored as a plain and as an expandable string, next to a number that has
      // to keep its bytes.
      CapturedTree tree = {Key(L"HKEY_CLASSES_ROOT\\K", {Text(L"", c.before), Text(L"E", c.before, REG_EXPAND_SZ),
                                                         Dword(L"N", 7)})};
      ReplaceFolder(&tree, L"C:\\Build", to);
      std::wstring text;
      // ASSERT, because after a failed read `text` might still hold the result of an earlier
      // value.
      ASSERT_TRUE(ValueText(tree[0].values[0], &text));
      EXPECT_EQ(text, c.after);
      ASSERT_TRUE(ValueText(tree[0].values[1], &text));
      EXPECT_EQ(text, c.after);
      EXPECT_EQ(tree[0].values[2].data, Dword(L"N", 7).data);
    }
  }
}

TEST(TreeArrangementTest, TheFileNameIsTheOneOnDisk) {
  ScratchFiles folder;
  folder.Write("ZAVAbout.dll", "x");
  std::string path = folder.PathOf("ZAVAbout.dll");
  std::wstring wide(path.begin(), path.end());
  std::wstring lower = wide;
  // Lowers the whole path in place, folder and file name alike. The capitals expected below can
  // then come only from the disk.
  CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
  EXPECT_EQ(FileNameOnDisk(lower), L"ZAVAbout.dll");
  // With no file to ask, the name comes back as it was written in the path.
  EXPECT_EQ(FileNameOnDisk(L"C:\\no such folder\\Missing.DLL"), L"Missing.DLL");
}

}  // namespace
