// The module list page: its resources, its dialog procedure, and the list it fills, read back
// from a property sheet (Wine's comctl32, or the native layer's host).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "about/ModuleInventory.h"
#include "about/ModuleListCopy.h"
#include "about/ModuleListDraw.h"
#include "about/ModulePage.h"
#include "about/VersionLibrary.h"
#include "platform/testhooks.h"
#include "platform/win32.h"
#include "resources/resource.h"
#include "support/FaultSweep.h"
#include "support/Fixtures.h"
#include "support/LayerHooks.h"
#include "support/ListViewText.h"
#include "support/LoadedLibrary.h"
#include "support/NativeModules.h"
#include "support/Platform.h"
#include "support/ScratchFiles.h"
#include "support/ModelessSheet.h"

namespace {

// --- the resources ---

struct TemplateReader {
  const BYTE* at;
  WORD Word() {
    WORD value = static_cast<WORD>(at[0] | (at[1] << 8));
    at += 2;
    return value;
  }
  DWORD Dword() {
    DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  std::string Text() {
    std::string text;
    while (WORD c = Word()) text.push_back(static_cast<char>(c));
    return text;
  }
  // A name-or-ordinal field as text: "#n" for an ordinal.
  std::string NameOrOrdinal() {
    if (at[0] == 0xFF && at[1] == 0xFF) {
      at += 2;
      return "#" + std::to_string(Word());
    }
    return Text();
  }
};

const BYTE* Resource(HMODULE module, LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return nullptr;
  *size = SizeofResource(module, found);
  return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
}

TEST(ModulePageResources, DialogIsTheClassicTemplateOfThePage) {
  LoadedLibrary library;
  DWORD size = 0;
  const BYTE* bytes = Resource(library.handle(), MAKEINTRESOURCEA(IDD_MODULE_PAGE), RT_DIALOG, &size);
  ASSERT_NE(bytes, nullptr);
  TemplateReader reader{bytes};
  EXPECT_EQ(reader.Dword(), 0x40C800C0u);  // style
  EXPECT_EQ(reader.Dword(), 0u);           // extended style
  ASSERT_EQ(reader.Word(), 4);             // controls
  EXPECT_EQ(reader.Word(), 0);
  EXPECT_EQ(reader.Word(), 0);
  EXPECT_EQ(reader.Word(), 248);
  EXPECT_EQ(reader.Word(), 226);
  EXPECT_EQ(reader.NameOrOrdinal(), "");  // no menu
  EXPECT_EQ(reader.NameOrOrdinal(), "");  // the default dialog class
  EXPECT_EQ(reader.Text(), "Keldrun");
  EXPECT_EQ(reader.Word(), 8);
  EXPECT_EQ(reader.Text(), "MS Sans Serif");

  struct Control {
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    const char* className;
    const char* text;
  } controls[] = {
      {0x50818005, 7, 46, 234, 173, 201, "SysListView32", "List1"},
      {0x50020000, 44, 13, 76, 8, 0xFFFF, "#130", "Keldrun"},
      {0x50000003, 12, 14, 21, 20, 0xFFFF, "#130", "#202"},
      {0x50020000, 44, 26, 36, 8, 0xFFFF, "#130", "Version 1.0"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.text);
    while ((reader.at - bytes) % 4) ++reader.at;
    EXPECT_EQ(reader.Dword(), c.style) << c.text;
    EXPECT_EQ(reader.Dword(), 0u) << c.text;
    EXPECT_EQ(static_cast<short>(reader.Word()), c.x) << c.text;
    EXPECT_EQ(static_cast<short>(reader.Word()), c.y) << c.text;
    EXPECT_EQ(static_cast<short>(reader.Word()), c.cx) << c.text;
    EXPECT_EQ(static_cast<short>(reader.Word()), c.cy) << c.text;
    EXPECT_EQ(reader.Word(), c.id) << c.text;
    // The list view's class is stored exactly as written; the three static controls name their
    // class by the predefined ordinal 0x0082.
    EXPECT_EQ(reader.NameOrOrdinal(), c.className) << c.text;
    EXPECT_EQ(reader.NameOrOrdinal(), c.text);
    EXPECT_EQ(reader.Word(), 0) << c.text;  // no creation data
  }
  EXPECT_LE(static_cast<DWORD>(reader.at - bytes), size);
}

TEST(ModulePageResources, IconHasTwoSixteenColourImages) {
  LoadedLibrary library;
  DWORD size = 0;
  const BYTE* group = Resource(library.handle(), MAKEINTRESOURCEA(IDI_PRODUCT), RT_GROUP_ICON, &size);
  ASSERT_NE(group, nullptr);
  TemplateReader reader{group};
  EXPECT_EQ(reader.Word(), 0);
  EXPECT_EQ(reader.Word(), 1);  // icon
  ASSERT_EQ(reader.Word(), 2);
  const int sizes[] = {16, 32};
  for (int i = 0; i < 2; ++i) {
    const BYTE* entry = group + 6 + 14 * i;
    EXPECT_EQ(entry[0], sizes[i]);
    EXPECT_EQ(entry[1], sizes[i]);
    EXPECT_EQ(entry[2], 16);  // colours
    TemplateReader fields{entry + 4};
    EXPECT_EQ(fields.Word(), 1);  // planes
    EXPECT_EQ(fields.Word(), 4);  // bits per pixel
    fields.Dword();
    WORD imageId = fields.Word();
    EXPECT_EQ(imageId, i + 1);
    DWORD imageSize = 0;
    const BYTE* image = Resource(library.handle(), MAKEINTRESOURCEA(imageId), RT_ICON, &imageSize);
    ASSERT_NE(image, nullptr);
    TemplateReader header{image};
    EXPECT_EQ(header.Dword(), 40u);
    EXPECT_EQ(header.Dword(), static_cast<DWORD>(sizes[i]));
  }
}

TEST(ModulePageResources, ColumnTitles) {
  LoadedLibrary library;
  // The page's columns, left to right, with their widths.
  struct Case {
    UINT id;
    const char* text;
    int width;
  } cases[] = {{IDS_COLUMN_MODULE, "Module Name", kRestOfTheList}, {IDS_COLUMN_VERSION, "Version", 60},
               {IDS_COLUMN_SIZE, "Size", 60}};
  ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), static_cast<std::size_t>(kModulePageColumnCount));
  for (int i = 0; i < kModulePageColumnCount; ++i) {
    EXPECT_EQ(kModulePageColumns[i].titleId, cases[i].id) << "column " << i;
    EXPECT_EQ(kModulePageColumns[i].width, cases[i].width) << "column " << i;
  }
  for (const Case& c : cases) {
    char text[260] = {};
    LoadStringA(library.handle(), c.id, text, sizeof(text));
    EXPECT_STREQ(text, c.text) << c.id;
  }
}

// WM_INITDIALOG answers TRUE, so that the dialog manager sets the focus; here it fills no list,
// since there is no window. A context menu of a window that is not the page's list is not the
// page's to show; the page's notifications are tested on the page in a sheet below.
TEST(ModulePageProc, AnswersWmInitDialogAndLeavesOtherMessages) {
  LoadedLibrary library;
  const struct {
    UINT message;
    INT_PTR answer;
  } cases[] = {{WM_INITDIALOG, TRUE}, {WM_NULL, FALSE},  {WM_DESTROY, FALSE},
               {WM_COMMAND, FALSE},   {WM_CLOSE, FALSE}, {WM_CONTEXTMENU, FALSE},
               {0x0136 /* WM_CTLCOLORDLG */, FALSE}};
  for (const auto& c : cases) {
    EXPECT_EQ(ModulePageProc(nullptr, c.message, 0xDEAD, 0xBEEF), c.answer) << c.message;
  }
}

// --- the page in a property sheet ---

// An install directory with the library and some of the product's files; the others are missing.
class Install {
 public:
  explicit Install(const std::string& suffix = "") : files_(suffix) {
#ifdef _WIN32
    files_.Copy(ProductDllPath(), "ZAVAbout.dll");
#endif
    files_.Copy(FixturePath("versioned.exe"), "TEVMAIN.EXE");
    files_.Copy(FixturePath("plain.exe"), "TEVSVC.EXE");
    files_.Copy(FixturePath("rootless.exe"), "TevMeter.exe");
    files_.WriteSized("TEVNOTE.DLL", 999);
    files_.WriteSized("TEVJRNL.DLL", 1000);
    files_.Copy(FixturePath("versioned.exe"), "TEVCORE.SYS");
    files_.WriteSized("TEVCORE.VXD", 1000);
    files_.WriteSized("TEVNAME.SYS", (4ull << 32) + 1234567);
    files_.Copy(FixturePath("plain.exe"), "TEVLINK.SYS");
    files_.Copy(FixturePath("versioned.exe"), "TEVPKT.VXD");
  }
  std::string Lower(const std::string& name) const {
    std::string path = files_.PathOf(name);
    for (char& c : path) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return path;
  }
  std::string SizeOf(const std::string& fixture) const {
    std::string digits = std::to_string(std::filesystem::file_size(ScratchFiles::HostPath(FixturePath(fixture))));
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    return grouped;
  }
  const ScratchFiles& files() const { return files_; }

 private:
  ScratchFiles files_;
};

// A row of the list as the page shows it: one text per column, in the column table's order.
typedef std::vector<std::string> Row;

// The place of the column with this title in the column table.
constexpr std::size_t ColumnOf(UINT titleId) {
  std::size_t c = 0;
  while (c < kModulePageColumnCount && kModulePageColumns[c].titleId != titleId) ++c;
  return c;
}
constexpr std::size_t kPathColumn = ColumnOf(IDS_COLUMN_MODULE);
constexpr std::size_t kVersionColumn = ColumnOf(IDS_COLUMN_VERSION);
constexpr std::size_t kSizeColumn = ColumnOf(IDS_COLUMN_SIZE);

// The widths of the page's columns of a fixed width, which the first column leaves to them.
int FixedColumnsWidth() {
  int width = 0;
  for (const ModulePageColumn& column : kModulePageColumns) {
    if (column.width != kRestOfTheList) width += column.width;
  }
  return width;
}

// The page from dialog 201 in a modeless property sheet, as the About box shows it.
class PageInSheet {
 public:
  explicit PageInSheet(HMODULE library) {
    PROPSHEETPAGEA page = {};
    page.dwSize = PROPSHEETPAGEA_V2_SIZE;
    page.dwFlags = PSP_DEFAULT;
    page.hInstance = library;
    page.pszTemplate = MAKEINTRESOURCEA(IDD_MODULE_PAGE);
    page.pfnDlgProc = ModulePageProc;
    HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page);
    if (!handle) return;
    sheet_ = CreateModelessSheet(&handle);
    if (sheet_) page_ = reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page_) list_ = GetDlgItem(page_, IDC_MODULE_LIST);
  }
  ~PageInSheet() {
    if (sheet_) DestroyWindow(sheet_);
  }
  HWND page() const { return page_; }
  HWND list() const { return list_; }

  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    LRESULT count = SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      Row row;
      for (int c = 0; c < kModulePageColumnCount; ++c) row.push_back(Text(static_cast<int>(i), c));
      rows.push_back(row);
    }
    return rows;
  }

 private:
  std::string Text(int item, int subItem) const { return ItemText(list_, item, subItem, 300); }
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
  HWND list_ = nullptr;
};

void ExpectRows(const std::vector<Row>& seen, const std::vector<Row>& expected) {
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(expected[i].size(), static_cast<std::size_t>(kModulePageColumnCount)) << "expected row " << i;
    EXPECT_EQ(seen[i], expected[i]) << "row " << i;
  }
}

// The rows of an install's page on an NT system, each row's texts in the column table's order.
std::vector<Row> InstallRows(const Install& install) {
  return {
      {install.Lower("tevmain.exe"), "1.2.3.4", install.SizeOf("versioned.exe")},
      {install.Lower("tevsvc.exe"), "", install.SizeOf("plain.exe")},
      {install.Lower("tevmeter.exe"), "", install.SizeOf("rootless.exe")},
      {install.Lower("tevnote.dll"), "", "999"},
      {install.Lower("tevjrnl.dll"), "", "1,000"},
      {install.Lower("tevpass.dll"), "", "0"},
      {install.Lower("tevcore.sys"), "1.2.3.4", install.SizeOf("versioned.exe")},
      {install.Lower("tevwall.sys"), "", "0"},
      {install.Lower("tevname.sys"), "", "1,234,567"},
      {install.Lower("tevweb.sys"), "", "0"},
      {install.Lower("tevlink.sys"), "", install.SizeOf("plain.exe")},
      {install.Lower("tevpkt.sys"), "", "0"},
  };
}

TEST(ModuleListPage, ListsTheProductFilesWithVersionAndSize) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  ExpectRows(sheet.Rows(), InstallRows(install));
  if constexpr (testhooks::kPlatformHooks) {
    EXPECT_EQ(testhooks::ReadCounters().openHandles, 0);
    EXPECT_EQ(testhooks::ReadCounters().heapBlocks, 0);
  }
}

// UTF-8 as the ANSI code page: an install folder named in katakana letters of three bytes each
// gives every row its path, version and size.
TEST(ModuleListPage, AUtf8InstallFolderGivesEveryRow) {
  if (!UseCodePage(CP_UTF8)) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 65001";
  Install install("-\xE3\x82\xAD\xE3\x83\xAB\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xB3");
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  ExpectRows(sheet.Rows(), InstallRows(install));
}

// version.dll is asked for once, by its full path in the system directory, never by a bare name
// that a module of that name loaded from elsewhere would answer; the rows are the same.
TEST(ModuleListPage, VersionDllIsAskedForByItsFullPathInTheSystemDirectory) {
  NeedsLayerHooks("its loader's requests and a system without version.dll", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    testhooks::SetSystemDirectory("C:\\WinNT\\System32");
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    ExpectRows(sheet.Rows(), InstallRows(install));
    std::vector<std::string> asked;
    for (const testhooks::LibraryLoadRequest& request : testhooks::LibraryLoadRequests()) {
      std::string name = request.fileName.substr(request.fileName.find_last_of('\\') + 1);
      if (lstrcmpiA(name.c_str(), "version.dll") == 0) {
        asked.push_back(request.fileName + (request.flags == LOAD_LIBRARY_SEARCH_SYSTEM32 ? " system32" : " other"));
      }
    }
    EXPECT_EQ(asked, std::vector<std::string>{"C:\\WinNT\\System32\\version.dll system32"});
    char path[MAX_PATH] = {};
    GetModuleFileNameA(versionLibrary.module, path, MAX_PATH);
    EXPECT_STREQ(path, "C:\\WinNT\\System32\\version.dll");
  });
}

// Without a version.dll to bind, every row shows no version and its size as before; the next
// fill, with version.dll back, binds it.
TEST(ModuleListPage, WithoutVersionDllTheRowsHaveTheirSizesAndNoVersions) {
  NeedsLayerHooks("its loader's requests and a system without version.dll", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    std::vector<Row> expected = InstallRows(install);
    {
      WithoutVersionDll noVersionDll;
      PageInSheet sheet(library.handle());
      ASSERT_NE(sheet.list(), nullptr);
      std::vector<Row> unversioned = expected;
      for (Row& row : unversioned) row[kVersionColumn].clear();
      ExpectRows(sheet.Rows(), unversioned);
    }
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    ExpectRows(sheet.Rows(), expected);
  });
}

TEST(ModuleListPage, ColumnsFitTheListAndAreLeftAligned) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  RECT client = {};
  ASSERT_TRUE(GetClientRect(sheet.list(), &client));
  RecordProperty("listClientWidth", static_cast<int>(client.right));
  RecordProperty("thumbWidth", GetSystemMetrics(SM_CXHTHUMB));
  for (int i = 0; i < kModulePageColumnCount; ++i) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    const ModulePageColumn& expected = kModulePageColumns[i];
    const int width = expected.width == kRestOfTheList ? client.right - FixedColumnsWidth() - GetSystemMetrics(SM_CXHTHUMB)
                                                       : expected.width;
    EXPECT_EQ(SendMessageA(sheet.list(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0), width) << i;
    char titleText[64] = {};
    LoadStringA(library.handle(), expected.titleId, titleText, sizeof(titleText));
    char title[64] = {};
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = title;
    column.cchTextMax = sizeof(title);
    ASSERT_TRUE(SendMessageA(sheet.list(), LVM_GETCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(title, titleText);
    EXPECT_EQ(column.fmt & 3, LVCFMT_LEFT) << i;
  }
  LVCOLUMNA beyond = {};
  beyond.mask = LVCF_WIDTH;
  EXPECT_FALSE(SendMessageA(sheet.list(), LVM_GETCOLUMNA, kModulePageColumnCount, reinterpret_cast<LPARAM>(&beyond)));
}

// Several rows can be selected for a copy (the template's LVS_SINGLESEL is taken off), and a row
// whose path is cut shows it whole as its tip.
TEST(ModuleListPage, ListIsAReportWithoutSortingWithSeveralSelectionsAndTips) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  char className[64] = {};
  GetClassNameA(sheet.list(), className, sizeof(className));
  EXPECT_STREQ(className, "SysListView32");
  DWORD style = static_cast<DWORD>(GetWindowLongA(sheet.list(), GWL_STYLE));
  EXPECT_EQ(style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
  EXPECT_FALSE(style & LVS_SINGLESEL);
  EXPECT_TRUE(style & LVS_NOSORTHEADER);
  EXPECT_FALSE(style & (LVS_SORTASCENDING | LVS_SORTDESCENDING));
  EXPECT_EQ(SendMessageA(sheet.list(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_INFOTIP);
}

TEST(ModuleListPage, ShowsTheProductNameAndVersionAboveTheList) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.page(), nullptr);
  std::vector<std::string> texts;
  HWND icon = nullptr;
  for (HWND child = GetWindow(sheet.page(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char text[64] = {};
    GetWindowTextA(child, text, sizeof(text));
    texts.push_back(text);
    if ((GetWindowLongA(child, GWL_STYLE) & 0x1F) == SS_ICON) icon = child;
  }
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1], "Keldrun");
  EXPECT_EQ(texts[3], "Version 1.0");
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(SendMessageA(icon, STM_GETICON, 0, 0), 0);
}

TEST(ModuleListPage, FirstColumnFollowsClientWidthAndThumbMetric) {
  NeedsLayerHooks("its list width, metrics and faults", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    testhooks::SetListViewClientWidth(500);
    testhooks::SetSystemMetric(SM_CXHTHUMB, 25);
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    EXPECT_EQ(SendMessageA(sheet.list(), LVM_GETCOLUMNWIDTH, 0, 0), 500 - FixedColumnsWidth() - 25);
  });
}

// Whichever platform call or allocation fails, a page whose list came up has all its rows, and
// nothing that the page and its fill opened or allocated is left behind.
TEST(ModuleListPage, EveryFailureStillGivesEveryRowAndLeaksNothing) {
  NeedsLayerHooks("its list width, metrics and faults", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    // The first fill binds version.dll, which stays for the process: done once before the sweep.
    { PageInSheet first(library.handle()); }
    long rowsSeen = 0;
    int runs = SweepFaults(
        [&] {
          PageInSheet sheet(library.handle());
          rowsSeen = sheet.list() ? static_cast<long>(sheet.Rows().size()) : -1;
        },
        [&](const FaultRun& run) {
          if (run.clean() || rowsSeen >= 0) EXPECT_EQ(rowsSeen, kModuleCount) << "failed: " << run.failed;
        });
    RecordProperty("faultRuns", runs);
    EXPECT_GT(runs, 40);
  });
}

// The cut name ends inside a folder below the product's: the rows name the product's files, which
// are there, and still show neither version nor size, since the directory is not the library's.
TEST(ModuleListPage, LibraryNameTooLongForItsBufferGivesRowsWithoutVersionOrSize) {
  NeedsLayerHooks("its list width, metrics and faults", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf(std::string(255, 'm') + "\\ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    std::vector<Row> rows = sheet.Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kModuleCount));
    for (const Row& row : rows) {
      SCOPED_TRACE(row[kPathColumn]);
      EXPECT_LE(row[kPathColumn].size(), 259u);
      EXPECT_EQ(row[kVersionColumn], "") << row[kPathColumn];
      EXPECT_EQ(row[kSizeColumn], "0") << row[kPathColumn];
    }
    EXPECT_EQ(rows[0][kPathColumn], install.Lower("tevmain.exe"));
  });
}

// The drivers of a system outside the NT family: natively by the platform hook; under Wine the
// test program runs again under a name of its own that Wine's AppDefaults make a Windows 98.
#ifdef _WIN32
const char kNonNtTest[] = "ModuleListPage.DriverRowsEndInVxdOutsideNt";
#endif

bool RunsAsNonNt() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  return GetVersionExA(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT;
}

TEST(ModuleListPage, DriverRowsEndInVxdOutsideNt) {
#ifdef _WIN32
  if (!RunsAsNonNt()) {
    if (!RunningUnderWine()) GTEST_SKIP() << "needs a system outside the NT family";
    ScratchFiles runner("-runner");
    const std::string exeName = "about_page_tests_win98.exe";
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    runner.Copy(self, exeName);
    std::string key = "Software\\Wine\\AppDefaults\\" + exeName;
    HKEY appDefaults = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &appDefaults,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(appDefaults, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(appDefaults);
    std::string command = "\"" + runner.PathOf(exeName) + "\" --gtest_filter=" + kNonNtTest;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    EXPECT_EQ(exitCode, 0u) << "the run as Windows 98 failed";
    return;
  }
#else
  testhooks::SetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
#endif
  ASSERT_TRUE(RunsAsNonNt());
  Install install("-nonnt");
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  std::vector<Row> rows = sheet.Rows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kModuleCount));
  // Drivers get ".vxd"; programs and libraries keep their own extension.
  auto rowOf = [&](const std::string& name) -> const Row* {
    for (const Row& row : rows) {
      if (row[kPathColumn] == install.Lower(name)) return &row;
    }
    return nullptr;
  };
  for (int i = 0; i < kModuleCount; ++i) {
    const std::string name = std::string(ModuleInventory[i].baseName) + (ModuleInventory[i].isDriver ? ".vxd" : "");
    EXPECT_EQ(rows[i][kPathColumn], install.Lower(name)) << i;
  }
  // The install holds TEVCORE.VXD and TEVPKT.VXD beside the .SYS files: the rows measure those.
  const Row* core = rowOf("TEVCORE.VXD");
  const Row* packets = rowOf("TEVPKT.VXD");
  const Row* wall = rowOf("TEVWALL.VXD");
  ASSERT_TRUE(core && packets && wall);
  EXPECT_EQ((*core)[kVersionColumn], "");
  EXPECT_EQ((*core)[kSizeColumn], "1,000");
  EXPECT_EQ((*packets)[kVersionColumn], "1.2.3.4");
  EXPECT_EQ((*packets)[kSizeColumn], install.SizeOf("versioned.exe"));
  EXPECT_EQ((*wall)[kSizeColumn], "0");
}

// --- the list as support staff use it ---

// One line of the copy: the texts tab-separated, ended by CR LF.
std::string CopiedLine(const Row& texts) {
  std::string line;
  for (std::size_t c = 0; c < texts.size(); ++c) line += (c ? "\t" : "") + texts[c];
  return line + "\r\n";
}

// The columns' titles, in the column table's order, from the library's strings.
Row ColumnTitles(HMODULE library) {
  Row titles;
  for (const ModulePageColumn& column : kModulePageColumns) {
    char title[260] = {};
    LoadStringA(library, column.titleId, title, sizeof(title));
    titles.push_back(title);
  }
  return titles;
}

// The copy's text: the titles' line, then the rows.
std::string CopiedText(HMODULE library, const std::vector<Row>& rows) {
  std::string text = CopiedLine(ColumnTitles(library));
  for (const Row& row : rows) text += CopiedLine(row);
  return text;
}

// Both texts that the clipboard holds, the Unicode one converted back to the ANSI code page;
// "(none)" for a format that is not there.
struct ClipboardTexts {
  std::string ansi, unicode;
};
ClipboardTexts ReadClipboard() {
  ClipboardTexts texts{"(none)", "(none)"};
  if (!OpenClipboard(nullptr)) return texts;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    texts.ansi = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
  }
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    const WCHAR* wide = static_cast<const WCHAR*>(GlobalLock(block));
    char converted[8192] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, converted, sizeof(converted), nullptr, nullptr);
    texts.unicode = converted;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return texts;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

// A key pressed on the list with Ctrl held, as the keyboard sends it to the focused list.
void PressWithControl(HWND list, WPARAM key) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  BYTE held[256];
  std::memcpy(held, keys, sizeof(held));
  held[VK_CONTROL] = 0x80;
  SetKeyboardState(held);
  SendMessageA(list, WM_KEYDOWN, key, 0);
  SetKeyboardState(keys);
}

void Select(HWND list, int item) {
  LVITEMA state = {};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

TEST(ModuleListPage, CtrlCCopiesTheSelectedRowsOrAllRowsWhenNoneIsSelected) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  const std::vector<Row> rows = InstallRows(install);
  const struct {
    const char* what;
    std::vector<int> selected;
  } cases[] = {{"no selection", {}}, {"one row", {3}}, {"three rows", {0, 5, 11}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    std::vector<Row> copied;
    for (int item : c.selected) {
      Select(sheet.list(), item);
      copied.push_back(rows[static_cast<std::size_t>(item)]);
    }
    if (c.selected.empty()) copied = rows;
    EmptyTheClipboard();
    PressWithControl(sheet.list(), 'C');
    ClipboardTexts texts = ReadClipboard();
    EXPECT_EQ(texts.ansi, CopiedText(library.handle(), copied));
    EXPECT_EQ(texts.unicode, CopiedText(library.handle(), copied));
    // C alone copies nothing.
    EmptyTheClipboard();
    SendMessageA(sheet.list(), WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(ReadClipboard().ansi, "(none)");
  }
  if constexpr (testhooks::kPlatformHooks) EXPECT_EQ(testhooks::GlobalBlocks(), 0);
}

TEST(ModuleListPage, CtrlASelectsEveryRow) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  Select(sheet.list(), 2);
  SendMessageA(sheet.list(), WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(SendMessageA(sheet.list(), LVM_GETSELECTEDCOUNT, 0, 0), 1) << "A alone";
  PressWithControl(sheet.list(), 'A');
  EXPECT_EQ(SendMessageA(sheet.list(), LVM_GETSELECTEDCOUNT, 0, 0), kModuleCount);
  EmptyTheClipboard();
  PressWithControl(sheet.list(), 'C');
  EXPECT_EQ(ReadClipboard().ansi, CopiedText(library.handle(), InstallRows(install)));
}

// The context menu of the list (a right click, Shift+F10 or the menu key: WM_CONTEXTMENU from the
// list) has one item, "Copy", which copies as Ctrl+C does; dismissed, it copies nothing.
TEST(ModuleListPage, ContextMenuCopyCopiesTheRows) {
  NeedsLayerHooks("a choice in the pop-up menu", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    char copy[64] = {};
    LoadStringA(library.handle(), IDS_MENU_COPY, copy, sizeof(copy));
    EXPECT_STREQ(copy, "Copy");
    const LPARAM fromKeyboard = static_cast<LPARAM>(static_cast<DWORD>(0xFFFFFFFF));
    const WPARAM list = reinterpret_cast<WPARAM>(sheet.list());

    EmptyTheClipboard();
    SendMessageA(sheet.list(), WM_CONTEXTMENU, list, fromKeyboard);
    EXPECT_EQ(testhooks::LastPopupMenu().items, std::vector<std::string>{copy});
    EXPECT_EQ(testhooks::LastPopupMenu().owner, sheet.page());
    EXPECT_EQ(ReadClipboard().ansi, "(none)") << "the menu was dismissed";

    Select(sheet.list(), 4);
    testhooks::ChooseFromNextMenu(IDM_COPY_MODULES);
    SendMessageA(sheet.list(), WM_CONTEXTMENU, list, MAKELPARAM(40, 50));
    EXPECT_EQ(testhooks::LastPopupMenu().at.x, 40);
    EXPECT_EQ(testhooks::LastPopupMenu().at.y, 50);
    EXPECT_EQ(ReadClipboard().ansi, CopiedText(library.handle(), {InstallRows(install)[4]}));
    EXPECT_EQ(testhooks::OpenMenus(), 0);
  });
}

// Whatever call or allocation of the copy fails, the clipboard is closed again and no memory block
// is left that the clipboard does not hold.
TEST(ModuleListPage, AFailedCopyLeavesTheClipboardClosedAndNothingBehind) {
  NeedsLayerHooks("its faults and global memory", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    int runs = SweepFaults([&] { PressWithControl(sheet.list(), 'C'); },
                           [&](const FaultRun& run) {
                             ASSERT_TRUE(OpenClipboard(nullptr)) << "left open; failed: " << run.failed;
                             long held = (GetClipboardData(CF_TEXT) != nullptr) + (GetClipboardData(CF_UNICODETEXT) != nullptr);
                             EmptyClipboard();
                             CloseClipboard();
                             EXPECT_EQ(testhooks::LockedGlobalBlocks(), 0) << "failed: " << run.failed;
                             EXPECT_EQ(testhooks::GlobalBlocks(), 0) << "failed: " << run.failed << ", held " << held;
                           });
    EXPECT_GT(runs, 4);
  });
}

// The list's font on a device context of its own, as the list draws its rows.
class ListDc {
 public:
  explicit ListDc(HWND list) : dc_(CreateCompatibleDC(nullptr)) {
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
    if (font) old_ = SelectObject(dc_, font);
  }
  ~ListDc() {
    if (old_) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  HDC get() const { return dc_; }
  int Width(const std::string& text) const {
    SIZE size = {};
    GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A path too wide for its box keeps its file name whole: the ellipsis goes into the folder part.
TEST(ModuleListPage, APathTooWideForItsColumnIsDrawnWithTheFileNameWhole) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  ListDc dc(sheet.list());
  const std::string path = install.Lower("tevmain.exe");
  const int whole = dc.Width(path);
  const struct {
    const char* what;
    int width;
  } cases[] = {{"wide enough", whole + 4}, {"half as wide", whole / 2}, {"for the name and a little", dc.Width("c:...\\tevmain.exe") + 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RECT box = {0, 0, c.width, 20};
    char shown[kDrawnPathChars] = {};
    DrawPathText(dc.get(), path.c_str(), &box, shown);
    if (c.width > whole) {
      EXPECT_EQ(shown, path);
      continue;
    }
    EXPECT_TRUE(EndsWith(shown, "\\tevmain.exe")) << shown;
    EXPECT_NE(std::string(shown).find("..."), std::string::npos) << shown;
    EXPECT_LE(dc.Width(shown), c.width) << shown;
    EXPECT_EQ(std::string(shown).substr(0, 2), path.substr(0, 2)) << shown;
  }
}

// The page draws the path column's cells itself and leaves the other columns to the list.
TEST(ModuleListPage, CustomDrawDrawsThePathColumnOnly) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  ListDc dc(sheet.list());
  const struct {
    DWORD stage;
    int subItem;
    LRESULT answer;
  } cases[] = {{CDDS_PREPAINT, 0, CDRF_NOTIFYITEMDRAW},
               {CDDS_ITEMPREPAINT, 0, CDRF_NOTIFYSUBITEMDRAW},
               {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, CDRF_SKIPDEFAULT},
               {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1, CDRF_DODEFAULT},
               {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2, CDRF_DODEFAULT},
               {CDDS_POSTPAINT, 0, CDRF_DODEFAULT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage 0x" << std::hex << c.stage << " column " << c.subItem);
    NMLVCUSTOMDRAW draw = {};
    draw.nmcd.hdr.hwndFrom = sheet.list();
    draw.nmcd.hdr.idFrom = IDC_MODULE_LIST;
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = c.stage;
    draw.nmcd.hdc = dc.get();
    draw.nmcd.dwItemSpec = 0;
    draw.iSubItem = c.subItem;
    EXPECT_EQ(SendMessageA(sheet.page(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&draw)), c.answer);
  }
  if constexpr (testhooks::kPlatformHooks) {
    // Natively the path column is far too narrow for the scratch directory's path.
    std::vector<std::string> drawn = testhooks::TextsDrawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(EndsWith(drawn[0], "...\\tevmain.exe")) << drawn[0];
  }
}

// The tip of a row whose path is cut is the whole path; a row whose path fits has none.
TEST(ModuleListPage, InfoTipShowsTheWholePathOfACutRow) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  const std::string path = install.Lower("tevsvc.exe");
  const int whole = ListDc(sheet.list()).Width(path);
  const struct {
    const char* what;
    int columnWidth;
    std::string tip;
  } cases[] = {{"cut", whole / 2, path}, {"whole", whole + 40, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageA(sheet.list(), LVM_SETCOLUMNWIDTH, 0, c.columnWidth);
    char text[300] = "stale";
    NMLVGETINFOTIPA tip = {};
    tip.hdr.hwndFrom = sheet.list();
    tip.hdr.idFrom = IDC_MODULE_LIST;
    tip.hdr.code = LVN_GETINFOTIPA;
    tip.pszText = text;
    tip.cchTextMax = sizeof(text);
    tip.iItem = 1;
    SendMessageA(sheet.page(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(text, c.tip);
  }
  if constexpr (testhooks::kPlatformHooks) {
    // Each measurement released its device context, with the context's own font back in it.
    EXPECT_EQ(testhooks::OpenDeviceContexts(), 0);
    EXPECT_EQ(testhooks::DeviceContextsReleasedWithObjectSelected(), 0);
  }
}

// --- the page's answers, the copy's failures, and what the custom draw paints ---

// The text of a list fits a buffer with its terminator or not at all: a buffer too small holds an
// empty text, never a part that could be taken for the whole; no buffer or a size of 0 is left
// alone. The length that the text needs comes back either way.
TEST(ModuleListText, ABufferTooSmallForTheTextAndItsTerminatorGetsAnEmptyText) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  const std::string whole = CopiedText(library.handle(), InstallRows(install));
  const int length = static_cast<int>(whole.size());
  EXPECT_EQ(ModuleListText(sheet.list(), nullptr, 0), length);
  EXPECT_EQ(ModuleListText(sheet.list(), nullptr, length + 1), length);
  const struct {
    int size;
    std::string text;  // what the buffer reads as afterwards
  } cases[] = {{length + 8, whole}, {length + 1, whole}, {length, ""}, {length / 2, ""}, {1, ""}, {0, "untouched"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " of " << length + 1);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 16, 'x');
    std::memcpy(buffer.data(), "untouched", 10);
    EXPECT_EQ(ModuleListText(sheet.list(), buffer.data(), c.size), length);
    EXPECT_EQ(std::string(buffer.data()), c.text);
    EXPECT_EQ(buffer[static_cast<std::size_t>(length) + 8], 'x') << "written beyond the size";
  }
}

// A title that does not load is an empty text in the titles' line, whichever column it is.
TEST(ModuleListText, ATitleThatDoesNotLoadIsEmpty) {
  NeedsLayerHooks("its faults", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    const std::vector<Row> rows = InstallRows(install);
    for (int c = 0; c < kModulePageColumnCount; ++c) {
      SCOPED_TRACE(testing::Message() << "column " << c);
      Row titles = ColumnTitles(library.handle());
      titles[static_cast<std::size_t>(c)].clear();
      std::string expected = CopiedLine(titles);
      for (const Row& row : rows) expected += CopiedLine(row);
      std::vector<char> text(expected.size() + 1, 'x');
      testhooks::FailCall("LoadStringA", c + 1);
      EXPECT_EQ(ModuleListText(sheet.list(), text.data(), static_cast<int>(text.size())), static_cast<int>(expected.size()));
      testhooks::ClearFaults();
      EXPECT_EQ(std::string(text.data()), expected);
    }
  });
}

// A key pressed with Ctrl held down, for a call of the page's procedure itself.
class ControlHeld {
 public:
  ControlHeld() {
    GetKeyboardState(keys_);
    BYTE held[256];
    std::memcpy(held, keys_, sizeof(held));
    held[VK_CONTROL] = 0x80;
    SetKeyboardState(held);
  }
  ~ControlHeld() { SetKeyboardState(keys_); }

 private:
  BYTE keys_[256] = {};
};

// The page answers the notifications of its list that it handles with TRUE and their answer in
// DWLP_MSGRESULT; for keys it does not handle, other notifications, another control's and a
// context menu from elsewhere it returns FALSE and leaves DWLP_MSGRESULT as it was.
TEST(ModuleListPage, ThePageAnswersWhatItHandlesAndLeavesEverythingElse) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  const LONG_PTR kUnset = 0x5A5A;
  char tipText[300] = {};
  const struct {
    const char* what;
    UINT code;
    UINT_PTR from;
    WORD key;
    bool control;
    INT_PTR handled;
    LONG_PTR result;
  } cases[] = {
      {"Ctrl+C", LVN_KEYDOWN, IDC_MODULE_LIST, 'C', true, TRUE, 0},
      {"Ctrl+A", LVN_KEYDOWN, IDC_MODULE_LIST, 'A', true, TRUE, 0},
      {"C alone", LVN_KEYDOWN, IDC_MODULE_LIST, 'C', false, FALSE, kUnset},
      {"A alone", LVN_KEYDOWN, IDC_MODULE_LIST, 'A', false, FALSE, kUnset},
      {"Ctrl+X", LVN_KEYDOWN, IDC_MODULE_LIST, 'X', true, FALSE, kUnset},
      {"Ctrl+F5", LVN_KEYDOWN, IDC_MODULE_LIST, 0x74 /* VK_F5 */, true, FALSE, kUnset},
      {"Ctrl+C from another control", LVN_KEYDOWN, IDC_MODULE_LIST + 1, 'C', true, FALSE, kUnset},
      {"an info tip", LVN_GETINFOTIPA, IDC_MODULE_LIST, 0, false, TRUE, 0},
      {"a custom draw", NM_CUSTOMDRAW, IDC_MODULE_LIST, 0, false, TRUE, CDRF_NOTIFYITEMDRAW},
      {"a click", static_cast<UINT>(-2) /* NM_CLICK */, IDC_MODULE_LIST, 0, false, FALSE, kUnset},
      {"a selection change", static_cast<UINT>(-101) /* LVN_ITEMCHANGED */, IDC_MODULE_LIST, 0, false, FALSE, kUnset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Big enough for every notification's structure; the header comes first in each.
    union {
      NMHDR header;
      NMLVKEYDOWN key;
      NMLVGETINFOTIPA tip;
      NMLVCUSTOMDRAW draw;
    } notification;
    std::memset(&notification, 0, sizeof(notification));
    notification.header = {sheet.list(), c.from, c.code};
    if (c.code == LVN_KEYDOWN) notification.key.wVKey = c.key;
    if (c.code == NM_CUSTOMDRAW) notification.draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    if (c.code == LVN_GETINFOTIPA) {
      notification.tip.pszText = tipText;
      notification.tip.cchTextMax = sizeof(tipText);
    }
    SetWindowLongPtrA(sheet.page(), DWLP_MSGRESULT, kUnset);
    INT_PTR handled = FALSE;
    if (c.control) {
      ControlHeld control;
      handled = ModulePageProc(sheet.page(), WM_NOTIFY, c.from, reinterpret_cast<LPARAM>(&notification));
    } else {
      handled = ModulePageProc(sheet.page(), WM_NOTIFY, c.from, reinterpret_cast<LPARAM>(&notification));
    }
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(GetWindowLongPtrA(sheet.page(), DWLP_MSGRESULT), c.result);
  }
  // A context menu of the page itself, or of one of its other controls, is not the list's.
  for (HWND from : {sheet.page(), GetWindow(sheet.page(), GW_CHILD) == sheet.list()
                                      ? GetWindow(sheet.list(), GW_HWNDNEXT)
                                      : GetWindow(sheet.page(), GW_CHILD)}) {
    EXPECT_EQ(ModulePageProc(sheet.page(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(from), MAKELPARAM(10, 10)), FALSE);
  }
  if constexpr (testhooks::kPlatformHooks) {
    EXPECT_TRUE(testhooks::LastPopupMenu().items.empty()) << "a menu for a window that is not the list";
    EXPECT_EQ(ModulePageProc(sheet.page(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(sheet.list()), MAKELPARAM(10, 10)),
              TRUE);
    EXPECT_FALSE(testhooks::LastPopupMenu().items.empty());
  }
}

// From the keyboard (-1, -1) the menu opens below the focused row's label, or at the list's
// corner when no row has the focus; any other point, -1 in one of its coordinates included, is
// where the pointer was. The menu is tracked with the right button and returns its command, and
// it is destroyed again.
TEST(ModuleListPage, ContextMenuFromTheKeyboardOpensAtTheFocusedRow) {
  NeedsLayerHooks("where the pop-up menu was asked for", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    auto belowLabel = [&](int item) {
      RECT label = {};
      label.left = LVIR_LABEL;
      SendMessageA(sheet.list(), LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&label));
      POINT at = {label.left, label.bottom};
      ClientToScreen(sheet.list(), &at);
      return at;
    };
    POINT corner = {0, 0};
    ClientToScreen(sheet.list(), &corner);
    ASSERT_NE(corner.x, 0) << "the list lies at the screen's corner: the cases would not tell";
    const struct {
      const char* what;
      int focused;  // -1: none
      short x, y;
      POINT at;
    } cases[] = {
        {"keyboard, no row focused", -1, -1, -1, corner},
        {"keyboard, row 0 focused", 0, -1, -1, belowLabel(0)},
        {"keyboard, row 3 focused", 3, -1, -1, belowLabel(3)},
        {"pointer at the left edge", 3, -1, 50, {-1, 50}},
        {"pointer at the top edge", 3, 40, -1, {40, -1}},
        {"pointer", 3, 40, 50, {40, 50}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      LVITEMA state = {};
      state.stateMask = LVIS_FOCUSED;
      state.state = 0;
      SendMessageA(sheet.list(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
      if (c.focused >= 0) {
        state.state = LVIS_FOCUSED;
        SendMessageA(sheet.list(), LVM_SETITEMSTATE, static_cast<WPARAM>(c.focused), reinterpret_cast<LPARAM>(&state));
      }
      SendMessageA(sheet.list(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(sheet.list()), MAKELPARAM(c.x, c.y));
      const testhooks::PopupMenuShown menu = testhooks::LastPopupMenu();
      EXPECT_EQ(menu.at.x, c.at.x);
      EXPECT_EQ(menu.at.y, c.at.y);
      EXPECT_EQ(menu.flags, static_cast<UINT>(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD));
      EXPECT_EQ(testhooks::OpenMenus(), 0) << "the menu was not destroyed";
    }
  });
}

constexpr UINT kRiffFormat = 11;  // CF_RIFF: a format of plain global memory, never converted

// The clipboard as the copy finds it: another format put there before, which a copy takes away.
void PutOtherData() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  if (block && !SetClipboardData(kRiffFormat, block)) GlobalFree(block);
  CloseClipboard();
}

bool ClipboardHas(UINT format) {
  if (!OpenClipboard(nullptr)) return false;
  const bool has = GetClipboardData(format) != nullptr;
  CloseClipboard();
  return has;
}

// A copy reports whether the clipboard holds the list now: each failure of the calls and
// allocations that it makes gives false, leaves the clipboard closed and leaves neither a locked
// block nor one that the clipboard does not hold; a copy that succeeds empties the clipboard first.
TEST(ModuleListPage, ACopyReportsEachFailureAndLeavesNothingBehind) {
  NeedsLayerHooks("its faults and global memory", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    const std::string rows = CopiedText(library.handle(), InstallRows(install));

    PutOtherData();
    ASSERT_TRUE(ClipboardHas(kRiffFormat));
    EXPECT_TRUE(CopyModuleList(sheet.list(), sheet.page()));
    EXPECT_FALSE(ClipboardHas(kRiffFormat)) << "the clipboard was not emptied";
    EXPECT_EQ(ReadClipboard().ansi, rows);
    EXPECT_EQ(ReadClipboard().unicode, rows);
    EXPECT_EQ(testhooks::LockedGlobalBlocks(), 0);
    // The layer's blocks are as large as asked for: the texts and their terminators, no byte more.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GlobalSize(GetClipboardData(CF_TEXT)), rows.size() + 1);
    EXPECT_EQ(GlobalSize(GetClipboardData(CF_UNICODETEXT)), (rows.size() + 1) * sizeof(WCHAR));
    CloseClipboard();

    const struct {
      const char* function;  // null: an allocation
      int n;
      long held;  // blocks that the clipboard holds afterwards
    } cases[] = {{nullptr, 1, 0},          {nullptr, 2, 0},
                 {"MultiByteToWideChar", 1, 0}, {"MultiByteToWideChar", 2, 0},
                 {"OpenClipboard", 1, 0},  {"EmptyClipboard", 1, 0},
                 {"GlobalAlloc", 1, 1},    {"GlobalAlloc", 2, 1},
                 {"GlobalLock", 1, 1},     {"GlobalLock", 2, 1},
                 {"SetClipboardData", 1, 1}, {"SetClipboardData", 2, 1},
                 // the text's second reading, with a title that no longer loads
                 {"LoadStringA", kModulePageColumnCount + 2, 0}};
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (c.function ? c.function : "allocation") << " #" << c.n);
      EmptyTheClipboard();
      if (c.function) {
        testhooks::FailCall(c.function, c.n);
      } else {
        testhooks::FailAllocation(c.n);
      }
      EXPECT_FALSE(CopyModuleList(sheet.list(), sheet.page()));
      EXPECT_STRNE(testhooks::LastFailedOpportunity(), "") << "the fault was not reached";
      testhooks::ClearFaults();
      ASSERT_TRUE(OpenClipboard(nullptr)) << "left open";
      CloseClipboard();
      EXPECT_EQ(testhooks::GlobalBlocks(), c.held);
      EXPECT_EQ(testhooks::LockedGlobalBlocks(), 0);
    }
    EmptyTheClipboard();
    EXPECT_EQ(testhooks::GlobalBlocks(), 0);
  });
}

// A folder named in the ANSI code page beyond ASCII: CF_TEXT holds the path's bytes as they are,
// CF_UNICODETEXT the same text converted from the ANSI code page (not the OEM one, whose 0xE9 is
// another letter).
TEST(ModuleListPage, ACopyOfANonAsciiPathHoldsItInTheAnsiCodePageAndInUnicode) {
  if (!UseCodePage(1252)) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  Install install("-\xE9t\xE9");
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  const std::string rows = CopiedText(library.handle(), InstallRows(install));
  ASSERT_NE(rows.find('\xE9'), std::string::npos);
  std::wstring wide;
  for (char c : rows) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));  // 1252 is Latin-1 here
  EmptyTheClipboard();
  PressWithControl(sheet.list(), 'C');
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE ansi = GetClipboardData(CF_TEXT);
  HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
  std::string ansiText = ansi ? static_cast<const char*>(GlobalLock(ansi)) : "(none)";
  if (ansi) GlobalUnlock(ansi);
  std::wstring unicodeText;
  if (unicode) {
    for (const WCHAR* at = static_cast<const WCHAR*>(GlobalLock(unicode)); *at; ++at) unicodeText.push_back(static_cast<wchar_t>(*at));
    GlobalUnlock(unicode);
  }
  CloseClipboard();
  EXPECT_EQ(ansiText, rows);
  ASSERT_EQ(unicodeText.size(), wide.size()) << "CF_UNICODETEXT is not the rows converted from code page 1252";
  for (std::size_t i = 0; i < wide.size(); ++i) {
    ASSERT_EQ(static_cast<unsigned>(unicodeText[i]), static_cast<unsigned>(wide[i])) << "at " << i;
  }
}

// The info tip at the edge: a path exactly as wide as its label less the padding on either side
// is whole and has no tip; one pixel less and it is cut. A tip without a buffer, or with no room,
// writes nothing; with room for the terminator alone, an empty tip.
TEST(ModuleListPage, InfoTipAtTheEdgeOfCutAndWithoutRoom) {
  Install install;
  LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
  // Natively the edge is as wide as in Windows' standard metrics, so that the padding tells.
  if constexpr (testhooks::kPlatformHooks) testhooks::SetSystemMetric(SM_CXEDGE, 2);
  PageInSheet sheet(library.handle());
  ASSERT_NE(sheet.list(), nullptr);
  const std::string path = install.Lower("tevsvc.exe");
  const int textWidth = ListDc(sheet.list()).Width(path);
  const int padding = GetSystemMetrics(SM_CXEDGE);
  ASSERT_GT(padding, 0);
  // The label of a row's first column is the column less what the list keeps before it.
  auto labelWidth = [&] {
    RECT label = {};
    label.left = LVIR_LABEL;
    SendMessageA(sheet.list(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
    return static_cast<int>(label.right - label.left);
  };
  SendMessageA(sheet.list(), LVM_SETCOLUMNWIDTH, 0, textWidth + 100);
  const int kept = textWidth + 100 - labelWidth();
  auto tipWith = [&](int labelRoom, LPSTR text, int size) {
    SendMessageA(sheet.list(), LVM_SETCOLUMNWIDTH, 0, labelRoom + kept);
    EXPECT_EQ(labelWidth(), labelRoom);
    NMLVGETINFOTIPA tip = {};
    tip.hdr = {sheet.list(), IDC_MODULE_LIST, LVN_GETINFOTIPA};
    tip.pszText = text;
    tip.cchTextMax = size;
    tip.iItem = 1;
    SendMessageA(sheet.page(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&tip));
  };
  const int fits = textWidth + 2 * padding;
  const struct {
    const char* what;
    int labelRoom;
    int size;
    std::string tip;
  } cases[] = {
      {"just whole", fits, 300, ""},
      {"just cut", fits - 1, 300, path},
      {"whole, room for nothing", fits, 0, "stale"},
      {"cut, room for nothing", fits - 1, 0, "stale"},
      {"whole, room for the terminator", fits, 1, ""},
      {"cut, room for the terminator", fits - 1, 1, ""},
      {"cut, room for three", fits - 1, 4, path.substr(0, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char text[300] = "stale";
    tipWith(c.labelRoom, text, c.size);
    EXPECT_EQ(std::string(text), c.tip);
  }
  for (int room : {fits, fits - 1}) tipWith(room, nullptr, 300);  // nothing written, nothing broken
}

// The path column's cell as the page paints it: the label filled with the window's colour, or
// the highlight where the row is selected and the list has the focus; the text in the matching
// colour, on a transparent background, inside the label less the padding on either side, in one
// line, vertically centred, without prefixes, the folder part shortened. A row that the list does
// not have is left to the list.
TEST(ModuleListPage, CustomDrawPaintsTheCellInTheSystemColoursInsideItsPadding) {
  NeedsLayerHooks("what was drawn, where and in which colours", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    testhooks::SetSystemMetric(SM_CXEDGE, 3);
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    ListDc dc(sheet.list());
    RECT label = {};
    label.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageA(sheet.list(), LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&label)));
    Select(sheet.list(), 2);
    const struct {
      const char* what;
      bool selected, focused;
      int fill, text;
    } cases[] = {{"selected, list focused", true, true, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
                 {"selected, focus elsewhere", true, false, COLOR_WINDOW, COLOR_WINDOWTEXT},
                 {"not selected, list focused", false, true, COLOR_WINDOW, COLOR_WINDOWTEXT}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      LVITEMA state = {};
      state.stateMask = LVIS_SELECTED;
      state.state = c.selected ? LVIS_SELECTED : 0;
      SendMessageA(sheet.list(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
      SetFocus(c.focused ? sheet.list() : sheet.page());
      SetTextColor(dc.get(), 0x123456);
      SetBkMode(dc.get(), OPAQUE);
      NMLVCUSTOMDRAW draw = {};
      draw.nmcd.hdr = {sheet.list(), IDC_MODULE_LIST, NM_CUSTOMDRAW};
      draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
      draw.nmcd.hdc = dc.get();
      draw.nmcd.dwItemSpec = 2;
      EXPECT_EQ(SendMessageA(sheet.page(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&draw)), CDRF_SKIPDEFAULT);
      const std::vector<testhooks::RectFill> fills = testhooks::RectFills();
      const std::vector<testhooks::TextDrawing> drawings = testhooks::TextDrawings();
      ASSERT_FALSE(fills.empty());
      ASSERT_FALSE(drawings.empty());
      const testhooks::RectFill& fill = fills.back();
      EXPECT_EQ(fill.brush, GetSysColorBrush(c.fill));
      EXPECT_EQ(std::vector<LONG>({fill.box.left, fill.box.top, fill.box.right, fill.box.bottom}),
                std::vector<LONG>({label.left, label.top, label.right, label.bottom}));
      const testhooks::TextDrawing& drawn = drawings.back();
      EXPECT_EQ(drawn.textColor, GetSysColor(c.text));
      EXPECT_EQ(drawn.bkMode, TRANSPARENT);
      EXPECT_EQ(std::vector<LONG>({drawn.box.left, drawn.box.top, drawn.box.right, drawn.box.bottom}),
                std::vector<LONG>({label.left + 3, label.top, label.right - 3, label.bottom}));
      EXPECT_EQ(drawn.format,
                static_cast<UINT>(DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING));
    }
    const std::size_t drawnBefore = testhooks::TextDrawings().size();
    NMLVCUSTOMDRAW beyond = {};
    beyond.nmcd.hdr = {sheet.list(), IDC_MODULE_LIST, NM_CUSTOMDRAW};
    beyond.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    beyond.nmcd.hdc = dc.get();
    beyond.nmcd.dwItemSpec = kModuleCount;
    EXPECT_EQ(SendMessageA(sheet.page(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&beyond)), CDRF_DODEFAULT);
    EXPECT_EQ(testhooks::TextDrawings().size(), drawnBefore);
  });
}

// Whether a path is cut is measured on a device context of the list, with the list's font in it:
// the context is released and holds its own font again when it goes, also when there is none.
TEST(ModuleListPage, MeasuringAPathReleasesItsDeviceContextWithItsOwnFont) {
  NeedsLayerHooks("its device contexts and faults", [&](auto) {
    Install install;
    LoadedLibrary library(install.files().PathOf("ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    const long open = testhooks::OpenDeviceContexts();
    SendMessageA(sheet.list(), LVM_SETCOLUMNWIDTH, 0, 30);
    EXPECT_TRUE(ModulePathIsCut(sheet.list(), 0));
    EXPECT_EQ(testhooks::OpenDeviceContexts(), open);
    EXPECT_EQ(testhooks::DeviceContextsReleasedWithObjectSelected(), 0);
    testhooks::FailCall("GetDC", 1);
    EXPECT_FALSE(ModulePathIsCut(sheet.list(), 0)) << "without a device context nothing is known to be cut";
    testhooks::ClearFaults();
    EXPECT_EQ(testhooks::OpenDeviceContexts(), open);
  });
}

// A path of 259 characters, the longest a row holds: drawn whole where it fits, and with its file
// name whole where it does not.
TEST(ModuleListPage, APathOfTheLongestLengthIsDrawnWholeOrWithItsFileName) {
  NeedsLayerHooks("a library in a folder of any length", [&](auto) {
    Install install;
    const std::string name = "tevmain.exe";
    const std::size_t folder = kPathChars - 1 - install.files().directory().size() - 1 - name.size();
    LoadedLibrary library(install.files().PathOf(std::string(folder, 'm') + "\\ZAVAbout.dll"));
    PageInSheet sheet(library.handle());
    ASSERT_NE(sheet.list(), nullptr);
    const std::string path = ItemText(sheet.list(), 0, 0, 300);
    ASSERT_EQ(path.size(), static_cast<std::size_t>(kPathChars - 1));
    ASSERT_TRUE(EndsWith(path, "\\" + name)) << path;
    ListDc dc(sheet.list());
    for (int width : {ListDc(sheet.list()).Width(path) + 40, 120}) {
      SCOPED_TRACE(width);
      SendMessageA(sheet.list(), LVM_SETCOLUMNWIDTH, 0, width);
      NMLVCUSTOMDRAW draw = {};
      draw.nmcd.hdr = {sheet.list(), IDC_MODULE_LIST, NM_CUSTOMDRAW};
      draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
      draw.nmcd.hdc = dc.get();
      draw.nmcd.dwItemSpec = 0;
      SendMessageA(sheet.page(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&draw));
      const std::string shown = testhooks::TextsDrawn().back();
      if (width > 120) {
        EXPECT_EQ(shown, path);
      } else {
        EXPECT_TRUE(EndsWith(shown, "...\\" + name)) << shown;
      }
    }
  });
}

}  // namespace
