// The About box end to end under Wine: the stand-in component registered with regsvr32, the
// product's host program opening it from its main window in a process of its own, and what the
// component showed read back from its report.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "about/ModuleInventory.h"
#include "about/ModulePage.h"
#include "platform/win32.h"
#include "support/ChildProcess.h"
#include "support/HResult.h"
#include "support/LoadedLibrary.h"
#include "support/ProductKey.h"
#include "support/ScratchFiles.h"
#include "support/ScratchKey.h"

namespace {

std::string ProductFile(const char* name) { return WindowsPath(std::string(ZAV_PRODUCT_DIR) + "/" + name); }

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines) {
    if (line == wanted) return true;
  }
  return false;
}

bool StartsWith(const std::string& line, const std::string& head) { return line.compare(0, head.size(), head) == 0; }

std::string Joined(const std::vector<std::string>& lines) {
  std::ostringstream text;
  for (const std::string& line : lines) text << line << "\n";
  return text.str();
}

class AboutBox : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunAndWait("regsvr32.exe /s \"" + ProductFile("AboutPanel.dll") + "\""), 0) << "regsvr32 AboutPanel.dll";
    RemoveProductKey();
    report_ = files_.PathOf("report.txt");
    SetEnvironmentVariableA("ZAV_ABOUTPANEL_REPORT", report_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("ZAV_ABOUTPANEL_REPORT", nullptr);
    RemoveProductKey();
    EXPECT_EQ(RunAndWait("regsvr32.exe /s /u \"" + ProductFile("AboutPanel.dll") + "\""), 0) << "regsvr32 /u";
  }
  void InstallSkuFile(const std::string& content) {
    files_.Write("ZAVSESS.TXT", content);
    WriteInstallDir(files_.directory());
  }
  // The host in a process of its own, opening the box at start; the report of what the box showed.
  std::vector<std::string> RunHost() {
    EXPECT_EQ(RunAndWait("\"" + ProductFile("KeldrunHost.exe") + "\" /about \"" + ProductDllPath() + "\""), 0)
        << "KeldrunHost.exe";
    return ReadLines(report_);
  }

  ScratchFiles files_;
  std::string report_;
};

TEST_F(AboutBox, HostDrivesTheComponentAndTheGeneralPageShowsTheProductsTexts) {
  InstallSkuFile("USER=demo\r\nPRODUCT_SKU=21-07-55310\r\n");
  std::vector<std::string> report = RunHost();
  const std::vector<std::string> calls = {
      "call SetProperty SKU = 21-07-55310",
      "call SetBitmap bitmap 0",
      "call SetProperty Name = Keldrun",
      "call SetProperty Support.PhoneNum = (800) 555-0142",
      "call SetProperty Support.WebSite = http://www.varnholt.com/techsupp/",
      "call SetProperty DisplayVersion = 2000",
      "call AddExtension {6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}",
      "call AddExtension {7C05E3B8-29FA-4E61-B3D9-5A4F80C21E97}",
      "call Show window 0",
  };
  ASSERT_GE(report.size(), calls.size()) << Joined(report);
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(report[i], calls[i]) << "line " << i;
  for (const char* line : {"caption \"About Keldrun\"", "page 0 \"General\"", "  bitmap 64x207",
                           "  text \"Keldrun\"", "  text \"Version 2000\"", "  text \"SKU: 21-07-55310\"",
                           "  text \"Telephone: (800) 555-0142\"",
                           "  text \"Web: http://www.varnholt.com/techsupp/\""}) {
    EXPECT_TRUE(Contains(report, line)) << line << "\n" << Joined(report);
  }
  // The maker's second extension is not installed here, and the box goes on without it.
  EXPECT_TRUE(Contains(report, "extension {7C05E3B8-29FA-4E61-B3D9-5A4F80C21E97}: not installed (0x80040154)"))
      << Joined(report);
}

TEST_F(AboutBox, WithoutSkuFileTheDefaultSkuIsShown) {
  std::vector<std::string> report = RunHost();
  EXPECT_TRUE(Contains(report, "call SetProperty SKU = 05-13-40917")) << Joined(report);
  EXPECT_TRUE(Contains(report, "  text \"SKU: 05-13-40917\"")) << Joined(report);
}

// The real DLL in this process, on its main thread: a null parent reaches the component as null.
TEST_F(AboutBox, InProcessCallPassesANullParentOn) {
  InstallSkuFile("PRODUCT_SKU=33-44-55555\n");
  LoadedLibrary library;
  auto display = library.Export<int(WINAPI*)(HWND)>("DisplayAboutBox");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display(nullptr), 1);
  std::vector<std::string> report = ReadLines(report_);
  EXPECT_TRUE(Contains(report, "call Show null 0")) << Joined(report);
  EXPECT_TRUE(Contains(report, "  text \"SKU: 33-44-55555\"")) << Joined(report);
}

// ZAVAbout.dll registered by regsvr32 for the length of a test, and unregistered again.
class ExtensionRegistration {
 public:
  ExtensionRegistration() {
    EXPECT_EQ(RunAndWait("regsvr32.exe /s \"" + ProductDllPath() + "\""), 0) << "regsvr32 ZAVAbout.dll";
  }
  ~ExtensionRegistration() {
    EXPECT_EQ(RunAndWait("regsvr32.exe /s /u \"" + ProductDllPath() + "\""), 0) << "regsvr32 /u ZAVAbout.dll";
  }
};

// The component creates ZAVExtension through COM and shows the one page it adds: the module list.
TEST_F(AboutBox, ExtensionAddsTheModuleListPage) {
  ExtensionRegistration registration;
  InstallSkuFile("PRODUCT_SKU=21-07-55310\r\n");
  std::vector<std::string> report = RunHost();
  // The columns' titles as the library's strings give them, in the page's column table's order.
  std::string columns = "  columns ";
  {
    LoadedLibrary library;
    for (int c = 0; c < kModulePageColumnCount; ++c) {
      char title[260] = {};
      LoadStringA(library.handle(), kModulePageColumns[c].titleId, title, sizeof(title));
      columns += std::string(c ? " | " : "") + "\"" + title + "\"";
    }
  }
  for (const std::string& line : {std::string("extension {6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}: 1 page(s), AddPages 0x00000000"),
                                  std::string("page 1 \"Keldrun\""), columns}) {
    EXPECT_TRUE(Contains(report, line)) << line << "\n" << Joined(report);
  }
  int rows = 0;
  for (const std::string& line : report) rows += line.compare(0, 6, "  row ") == 0;
  EXPECT_EQ(rows, kModuleCount) << Joined(report);
}

// Every page of the report ends with what of it is cut off: "clipped: none" or one line per text.
TEST_F(AboutBox, EachPageIsMeasuredForTextsCutOffByTheirControls) {
  ExtensionRegistration registration;
  InstallSkuFile("PRODUCT_SKU=21-07-55310\r\n");
  std::vector<std::string> report = RunHost();
  std::vector<int> measuredPages;
  int page = -1;
  for (const std::string& line : report) {
    if (StartsWith(line, "page ")) page = std::stoi(line.substr(5));
    if (StartsWith(line, "clipped: ") && page >= 0 &&
        (measuredPages.empty() || measuredPages.back() != page)) {
      measuredPages.push_back(page);
    }
  }
  EXPECT_EQ(measuredPages, (std::vector<int>{0, 1})) << Joined(report);
  for (const std::string& line : report) {
    if (!StartsWith(line, "clipped: ") || line == "clipped: none") continue;
    EXPECT_TRUE(StartsWith(line, "clipped: static \"") || StartsWith(line, "clipped: list row ")) << line;
  }
}

typedef int(WINAPI* DisplayAboutBoxFunction)(HWND);

struct MtaOutcome {
  DisplayAboutBoxFunction display = nullptr;
  int result = -1;
  HRESULT again = E_FAIL;
};

DWORD WINAPI CallInMultithreadedApartment(LPVOID context) {
  MtaOutcome* outcome = static_cast<MtaOutcome*>(context);
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  outcome->result = outcome->display(nullptr);
  outcome->again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // S_FALSE while still in the MTA
  if (SUCCEEDED(outcome->again)) CoUninitialize();
  CoUninitialize();
  return 0;
}

// In this process, on a thread of the multithreaded apartment: CoInitialize fails there with
// RPC_E_CHANGED_MODE, so the launcher must not call CoUninitialize. The component is registered
// for the Apartment model, so COM would hand this thread a proxy, and IAboutPanel has no
// marshaller: creation fails and the result is 0, with the caller's apartment left as it was.
TEST_F(AboutBox, InsideAMultithreadedApartmentTheCallersApartmentIsLeftAsItWas) {
  LoadedLibrary library;
  MtaOutcome outcome;
  outcome.display = library.Export<DisplayAboutBoxFunction>("DisplayAboutBox");
  ASSERT_NE(outcome.display, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, CallInMultithreadedApartment, &outcome, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_HR(outcome.again, S_FALSE) << "the launcher closed the caller's apartment";
}

}  // namespace
