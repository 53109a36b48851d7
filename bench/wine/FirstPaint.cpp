#include "bench/wine/FirstPaint.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "about/ModuleInventory.h"
#include "bench/BenchLibrary.h"
#include "bench/wine/Harness.h"
#include "bench/wine/PaintWatch.h"
#include "launcher/AboutPanel.h"
#include "launcher/ProductSku.h"
#include "module/Holders.h"
#include "product/Identifiers.h"
#include "resources/resource.h"

namespace {

typedef int(WINAPI* DisplayAboutBoxFunction)(HWND);
typedef HRESULT(STDAPICALLTYPE* ServerFunction)();

constexpr char kProductKey[] = "Software\\Varnholt\\TEV";

[[noreturn]] void Fail(const char* what, long code) {
  std::fprintf(stderr, "%s failed: 0x%lx\n", what, static_cast<unsigned long>(code));
  std::exit(2);
}

std::string g_install;
bool g_createdProductKey = false;

HRESULT CallServer(const std::string& path, const char* name) {
  LibraryModule module(LoadLibraryA(path.c_str()));
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  auto function = reinterpret_cast<ServerFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module.get(), name)));
  return function ? function() : E_NOTIMPL;
}

// The prefix as the product leaves it, for this run only: both COM servers registered and the
// install directory named where the SKU lookup reads it.
void Uninstall() {
  CallServer(g_install + "ZAVAbout.dll", "DllUnregisterServer");
  CallServer(g_install + "AboutPanel.dll", "DllUnregisterServer");
  if (g_createdProductKey) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
}

void Install() {
  HRESULT hr = CallServer(g_install + "AboutPanel.dll", "DllRegisterServer");
  if (hr != S_OK) Fail("registering AboutPanel.dll", hr);
  std::atexit(Uninstall);
  hr = CallServer(g_install + "ZAVAbout.dll", "DllRegisterServer");
  if (hr != S_OK) Fail("registering ZAVAbout.dll", hr);
  RegistryKey key;
  DWORD disposition = 0;
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                            &disposition);
  if (rc != ERROR_SUCCESS) Fail("creating the product's key", rc);
  g_createdProductKey = disposition == REG_CREATED_NEW_KEY;
  rc = RegSetValueExA(key.get(), "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(g_install.c_str()),
                      static_cast<DWORD>(g_install.size() + 1));
  if (rc != ERROR_SUCCESS) Fail("writing InstallDir", rc);
}

// --- the bare sheet: the same two templates, the same texts, fixed ---

struct BareSheet {
  SheetTexts texts;
  const DLGTEMPLATE* general = nullptr;
  const DLGTEMPLATE* modules = nullptr;
  HBITMAP banner = nullptr;
  std::vector<HFONT> fonts;  // per control of the first page: its own font, or null
};

const BareSheet& SheetOf(LPARAM initDialog) {
  return *reinterpret_cast<const BareSheet*>(reinterpret_cast<const PROPSHEETPAGEA*>(initDialog)->lParam);
}

INT_PTR CALLBACK BareGeneralProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  const BareSheet& sheet = SheetOf(lParam);
  for (std::size_t i = 0; i < sheet.texts.firstPage.size(); ++i) {
    const SheetTexts::Control& control = sheet.texts.firstPage[i];
    SetDlgItemTextA(page, control.id, control.text.c_str());
    if (sheet.fonts[i]) SendDlgItemMessageA(page, control.id, WM_SETFONT, reinterpret_cast<WPARAM>(sheet.fonts[i]), FALSE);
  }
  if (sheet.texts.bitmapId >= 0) {
    SendDlgItemMessageA(page, sheet.texts.bitmapId, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(sheet.banner));
  }
  return TRUE;
}

INT_PTR CALLBACK BareModuleProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  const SheetTexts& texts = SheetOf(lParam).texts;
  HWND list = GetDlgItem(page, IDC_MODULE_LIST);
  for (std::size_t c = 0; c < texts.columns.size(); ++c) {
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = texts.columns[c].width;
    column.pszText = const_cast<char*>(texts.columns[c].title.c_str());
    SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
  }
  for (std::size_t r = 0; r < texts.rows.size(); ++r) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(r);
    item.pszText = const_cast<char*>(texts.rows[r][0].c_str());
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    for (std::size_t c = 1; c < texts.rows[r].size(); ++c) {
      item.iSubItem = static_cast<int>(c);
      item.pszText = const_cast<char*>(texts.rows[r][c].c_str());
      SendMessageA(list, LVM_SETITEMTEXTA, r, reinterpret_cast<LPARAM>(&item));
    }
  }
  return TRUE;
}

HPROPSHEETPAGE CreateBarePage(const BareSheet& sheet, const DLGTEMPLATE* dialog, DLGPROC procedure) {
  PROPSHEETPAGEA page = {};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DLGINDIRECT;
  page.hInstance = GetModuleHandleA(nullptr);
  page.pResource = dialog;
  page.pfnDlgProc = procedure;
  page.lParam = reinterpret_cast<LPARAM>(&sheet);
  return CreatePropertySheetPageA(&page);
}

void ShowBareSheet(const BareSheet& sheet) {
  HPROPSHEETPAGE pages[] = {CreateBarePage(sheet, sheet.general, BareGeneralProc),
                            CreateBarePage(sheet, sheet.modules, BareModuleProc)};
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof(header);
  header.dwFlags = PSH_NOAPPLYNOW;
  header.pszCaption = sheet.texts.caption.c_str();
  header.nPages = 2;
  header.phpage = pages;
  if (PropertySheetA(&header) < 0) Fail("PropertySheetA", GetLastError());
}

BOOL CALLBACK TakeFirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  *reinterpret_cast<LPCSTR*>(found) = name;
  return FALSE;
}

// A dialog template of a module mapped as data: the one named `id`, or its only dialog when null.
const DLGTEMPLATE* DialogTemplate(HMODULE module, LPCSTR id) {
  if (!id) EnumResourceNamesA(module, RT_DIALOG, TakeFirstName, reinterpret_cast<LONG_PTR>(&id));
  HRSRC found = id ? FindResourceA(module, id, RT_DIALOG) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) Fail("finding a page's dialog template", GetLastError());
  return static_cast<const DLGTEMPLATE*>(LockResource(loaded));
}

// --- the library's own work, piece by piece ---

double Microseconds(double seconds) { return seconds * 1e6; }

void ReportShare(const std::string& what, double seconds, double bare) {
  char text[256];
  std::snprintf(text, sizeof(text), "share: %s: %.0f us, %.1f %% of the bare sheet", what.c_str(),
                Microseconds(seconds), 100 * seconds / bare);
  ReportNote(text);
}

HRESULT Create(REFCLSID clsid, REFIID iid) {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr) && object) object->Release();
  return hr;
}

BOOL CALLBACK DestroyAddedPage(HPROPSHEETPAGE page, LPARAM) {
  DestroyPropertySheetPage(page);
  return TRUE;
}

void MeasureShares(HMODULE library, const SheetTexts& texts, double bare) {
  std::vector<double> seconds = MedianSeconds(
      {{"the SKU lookup (ReadProductSku)",
        [] {
          char sku[kSkuChars];
          if (!ReadProductSku(sku)) Fail("ReadProductSku", 0);
        },
        {}},
       {"the box's four texts and its banner (LoadStringA, LoadBitmapA)",
        [library] {
          char text[260];
          const UINT ids[] = {IDS_PRODUCT_NAME, IDS_SUPPORT_PHONE, IDS_SUPPORT_WEBSITE, IDS_DISPLAY_VERSION};
          for (UINT id : ids) LoadStringA(library, id, text, sizeof(text));
          DeleteObject(LoadBitmapA(library, MAKEINTRESOURCEA(IDB_BANNER)));
        },
        {}}},
      41, 20);
  ReportShare("SKU lookup", seconds[0], bare);
  ReportValue("  of which the SKU lookup (ms)", seconds[0] * 1e3);
  ReportShare("texts and banner", seconds[1], bare);

  // COM as DisplayAboutBox uses it in a thread that had not initialised it (the product's host):
  // the apartment alone, with the component created in it, and with the two page classes that
  // the component then creates (the library's, whose page it adds, and the maker's, not installed).
  auto apartment = [](auto inside) {
    if (FAILED(CoInitialize(nullptr))) Fail("CoInitialize", 0);
    inside();
    CoUninitialize();
  };
  seconds = MedianSeconds(
      {{"CoInitialize, CoUninitialize", [&] { apartment([] {}); }, {}},
       {"... with the component created and released",
        [&] { apartment([] { if (FAILED(Create(CLSID_AboutPanel, IID_IAboutPanel))) Fail("creating the component", 0); }); },
        {}},
       {"... and the two page classes: ZAVExtension with its page, the maker's (not installed)",
        [&] {
          apartment([] {
            if (FAILED(Create(CLSID_AboutPanel, IID_IAboutPanel))) Fail("creating the component", 0);
            IShellPropSheetExt* extension = nullptr;
            HRESULT hr = CoCreateInstance(CLSID_ZAVExtension, nullptr, CLSCTX_INPROC_SERVER, IID_IShellPropSheetExt,
                                          reinterpret_cast<void**>(&extension));
            if (FAILED(hr)) Fail("creating ZAVExtension", hr);
            extension->AddPages(DestroyAddedPage, 0);
            extension->Release();
            Create(CLSID_MakerPageExtension, IID_IShellPropSheetExt);
          });
        },
        {}}},
      41, 5);
  ReportShare("COM apartment (CoInitialize, CoUninitialize)", seconds[0], bare);
  ReportShare("component creation", seconds[1] - seconds[0], bare);
  ReportShare("page classes (ZAVExtension and its page, the maker's class looked up)", seconds[2] - seconds[1], bare);
  ReportValue("  of which COM, the component and the page classes created (ms)", seconds[2] * 1e3);

  // The module list's file reads (the version block and the size of each row's file), interleaved
  // with the platform calls they are made of, each alone for every row.
  BenchLibrary linked(g_install + "ZAVAbout.dll");
  auto eachFile = [&texts](auto call) {
    return [&texts, call] {
      for (const std::vector<std::string>& row : texts.rows) call(row[0].c_str());
    };
  };
  static BYTE block[64 * 1024];
  seconds = MedianSeconds(
      {{"the module list's file reads, " + std::to_string(texts.rows.size()) + " rows", eachFile([](const char* path) {
          char version[kTextChars], size[kNumberChars];
          FormatFileVersion(path, version);
          FormatFileSize(path, size);
        }),
        {}},
       {"GetFileVersionInfoSizeA", eachFile([](const char* path) {
          DWORD ignored = 0;
          GetFileVersionInfoSizeA(path, &ignored);
        }),
        {}},
       {"GetFileVersionInfoA", eachFile([](const char* path) { GetFileVersionInfoA(path, 0, sizeof(block), block); }),
        {}},
       {"CreateFileA, GetFileSize, CloseHandle", eachFile([](const char* path) {
          HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
          if (file == INVALID_HANDLE_VALUE) return;
          GetFileSize(file, nullptr);
          CloseHandle(file);
        }),
        {}},
       // For comparison, not a call the page makes: the version resource found in one mapping of
       // the file, where the two version calls map it once each.
       {"one mapping: LoadLibraryExA as data file, FindResourceA, LoadResource, FreeLibrary",
        eachFile([](const char* path) {
          LibraryModule data(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
          HRSRC found = data ? FindResourceA(data.get(), MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION) : nullptr;
          if (found) LoadResource(data.get(), found);
        }),
        {}}},
      41, 5);
  ReportShare("module list's file reads", seconds[0], bare);
  ReportValue("  of which the module list's file reads (ms)", seconds[0] * 1e3);
  ReportShare("  of them GetFileVersionInfoSizeA", seconds[1], bare);
  ReportShare("  of them GetFileVersionInfoA", seconds[2], bare);
  ReportShare("  of them CreateFileA, GetFileSize, CloseHandle", seconds[3], bare);
  ReportShare("the version resource found in one mapping of each file instead (not done)", seconds[4], bare);
}

}  // namespace

int FirstPaintBench(const std::string& install) {
  g_install = install;
  Install();
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);

  // The product's host loads the library and calls its export; so does this program.
  LibraryModule library(LoadLibraryA((install + "ZAVAbout.dll").c_str()));
  if (!library) Fail("LoadLibraryA(ZAVAbout.dll)", GetLastError());
  auto display = reinterpret_cast<DisplayAboutBoxFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "DisplayAboutBox")));
  if (!display) Fail("GetProcAddress(DisplayAboutBox)", GetLastError());

  PaintWatch watch;
  // One box first, untimed: what it shows is what the bare sheet shows.
  BareSheet bare;
  watch.Start(&bare.texts);
  if (display(nullptr) != 1) Fail("DisplayAboutBox", 0);
  watch.Seconds();
  if (static_cast<int>(bare.texts.rows.size()) != kModuleCount) Fail("reading the module list", 0);

  LibraryModule panelData(LoadLibraryExA((install + "AboutPanel.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  LibraryModule libraryData(LoadLibraryExA((install + "ZAVAbout.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!panelData || !libraryData) Fail("mapping the templates' modules", GetLastError());
  bare.general = DialogTemplate(panelData.get(), nullptr);
  bare.modules = DialogTemplate(libraryData.get(), MAKEINTRESOURCEA(IDD_MODULE_PAGE));
  bare.banner = LoadBitmapA(library.get(), MAKEINTRESOURCEA(IDB_BANNER));
  for (const SheetTexts::Control& control : bare.texts.firstPage) {
    bare.fonts.push_back(control.ownFont ? CreateFontIndirectA(&control.font) : nullptr);
  }
  ReportNote("the box: \"" + bare.texts.caption + "\", " + std::to_string(bare.texts.firstPage.size()) +
             " texts on its first page, " + std::to_string(bare.texts.rows.size()) + " rows; first row " +
             bare.texts.rows[0][0] + " " + bare.texts.rows[0][1] + " " + bare.texts.rows[0][2]);

  std::vector<double> seconds = MedianSeconds(
      {{"DisplayAboutBox until both pages have painted", {}, {},
        [&] {
          watch.Start();
          if (display(nullptr) != 1) Fail("DisplayAboutBox", 0);
          return watch.Seconds();
        }},
       {"bare PropertySheetA of the same templates and texts until both pages have painted", {}, {},
        [&] {
          watch.Start();
          ShowBareSheet(bare);
          return watch.Seconds();
        }}},
      41, 1);
  double ratio = seconds[0] / seconds[1];
  ReportFigure("first paint, Wine (DisplayAboutBox / bare PropertySheetA), both pages", ratio, "<= 1.25",
               ratio <= 1.25);
  ReportShare("the box over the bare sheet", seconds[0] - seconds[1], seconds[1]);
  ReportValue("  bare PropertySheetA until both pages have painted (ms)", seconds[1] * 1e3);
  ReportValue("  DisplayAboutBox over it (ms)", (seconds[0] - seconds[1]) * 1e3);
  MeasureShares(library.get(), bare.texts, seconds[1]);

  for (HFONT font : bare.fonts) {
    if (font) DeleteObject(font);
  }
  DeleteObject(bare.banner);
  return 0;
}
