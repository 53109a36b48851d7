// The three formats of one capture hold the same entries: the reg4 file the reg5 file's, the WiX
// fragment (with the DLL's path and folder for its file id and INSTALLDIR) the same again, and a
// per-user file the machine's under the user's classes root.
#include <gtest/gtest.h>

#include <algorithm>

#include "CapturedEntries.h"
#include "FormatEntries.h"
#include "ReadBack.h"
#include "RegFileText.h"
#include "WixOutput.h"

namespace {

const wchar_t kDll[] = L"C:\\App\\ZAVAbout.dll";
const wchar_t kUpgradeCode[] = L"{6A1D4E3F-85C3-4B7E-9F02-3C8D71A5B640}";

// What the capture fixture's DllRegisterServer writes, as the capture reads it back from the three
// redirected roots; `packaged` leaves out the binary and the expandable value, as the fixture
// built for a package does.
CaptureResult FixtureCapture(bool packaged) {
  std::vector<BYTE> bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<BYTE>(i * 7));
  std::vector<CapturedValue> values = {Text(L"", L"a \"quoted\" C:\\folder\\ [bracketed] & <tagged> text"),
                                       Dword(L"Number", 0x8000002A)};
  if (!packaged) {
    values.push_back(Bytes(L"Bytes", REG_BINARY, bytes));
    values.push_back(Text(L"Expand", L"%SystemRoot%\\system32", REG_EXPAND_SZ));
  }
  CaptureResult capture;
  capture.hkcr = {Key(L"ZAVCaptureFixture", {}, true), Key(L"ZAVCaptureFixture\\Empty"),
                  Key(L"ZAVCaptureFixture\\Formatted",
                      {Text(L"Braces", L"{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640} a {b} c {{d}} } e {"),
                       Text(L"Tab", L"a\tb"), Text(L"{Name}", L"x")}),
                  Key(L"ZAVCaptureFixture\\Values", values)};
  capture.hklm = {Key(L"Software", {}, true), Key(L"Software\\Classes", {}, true),
                  Key(L"Software\\Classes\\ZAVCaptureFixture.Machine", {Text(L"", L"machine")})};
  capture.hkcu = {Key(L"Software", {}, true), Key(L"Software\\ZAVCaptureFixture", {Text(L"Setting", L"user")})};
  return capture;
}

// ZAVAbout.dll's registration in C:\App as the capture reads it back: all of it beneath HKCR, the
// help folder with its closing separator as oleaut32 writes it (the installer's [INSTALLDIR] has
// one, so only that form comes back from a package as it went in).
CaptureResult ZavAboutCapture() {
  CaptureResult capture;
  for (CapturedKey key : ZavAboutTree()) {
    key.path.erase(0, std::wstring(L"HKEY_CLASSES_ROOT\\").size());
    if (key.path.find(L"\\HELPDIR") != std::wstring::npos) key.values = {Text(L"", L"C:\\App\\")};
    capture.hkcr.push_back(key);
  }
  return capture;
}

std::vector<std::wstring> Reg5Entries(const CapturedTree& tree) {
  std::wstring text, error;
  EXPECT_TRUE(RegFileText(tree, RegFileVersion::kRegedit5, &text, &error)) << error;
  return RegEntries(text);
}

std::wstring Listed(const std::vector<std::wstring>& entries) {
  std::wstring listed;
  for (const std::wstring& entry : entries) listed += entry + L"\n";
  return listed;
}

TEST(FormatAgreementTest, Reg4AndWixHoldTheEntriesOfReg5) {
  struct {
    const char* what;
    CaptureResult capture;
    bool wix;  // a fragment can be made of it
  } cases[] = {
      {"ZAVAbout.dll", ZavAboutCapture(), true},
      {"the capture fixture", FixtureCapture(false), false},
      {"the capture fixture for a package", FixtureCapture(true), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CapturedTree tree = ArrangeUnderRoots(c.capture, ClassesScope::kMachine);
    std::vector<std::wstring> reg5 = Reg5Entries(tree);
    ASSERT_GT(reg5.size(), 5u) << Listed(reg5);
    std::string bytes;
    std::wstring error;
    ASSERT_TRUE(Reg4Output(tree, &bytes, &error)) << error;
    EXPECT_EQ(Listed(RegEntries(std::wstring(bytes.begin(), bytes.end()))), Listed(reg5)) << "reg4";
    if (!c.wix) continue;
    ASSERT_TRUE(WixOutput(tree, {kDll, L"ZAVAbout.dll", kUpgradeCode, ClassesScope::kMachine, false}, &bytes, &error))
        << error;
    EXPECT_EQ(Listed(WixEntries(bytes, L"ZAVAbout.dll", kDll)), Listed(reg5)) << "wix";
  }
}

TEST(FormatAgreementTest, PerUserTheMachinesEntriesLieUnderTheUsersClasses) {
  const std::wstring classes = L"HKEY_CURRENT_USER\\Software\\Classes\\";
  for (const CaptureResult& capture : {ZavAboutCapture(), FixtureCapture(false)}) {
    SCOPED_TRACE(testing::Message() << capture.hkcr[0].path);
    std::vector<std::wstring> asMachine;
    for (std::wstring entry : Reg5Entries(ArrangeUnderRoots(capture, ClassesScope::kUser))) {
      if (entry.compare(2, classes.size(), classes) == 0) entry.replace(2, classes.size(), L"HKEY_CLASSES_ROOT\\");
      asMachine.push_back(entry);
    }
    std::sort(asMachine.begin(), asMachine.end());
    EXPECT_EQ(Listed(asMachine), Listed(Reg5Entries(ArrangeUnderRoots(capture, ClassesScope::kMachine))));
  }
}

}  // namespace
