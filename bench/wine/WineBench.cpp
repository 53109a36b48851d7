// The benchmarks under Wine, each against a floor measured in the same process:
//   registry   the library's script (register, then unregister) against a replay of the
//              registry calls it made, recorded through this program's import table
//   namecache  GetIDsOfNames in the type library's case against another case
//   page       FillModuleList against the bare platform calls it makes for the product's rows
//   load       load, class object, instance, release, free against load and free of an empty DLL
//   firstpaint DisplayAboutBox until both pages have painted against a bare sheet of the same
//              pages, and the library's own work in it (needs a display)
// Usage: zav_bench_wine <mode> <install directory, Windows path, ending with a backslash>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "about/ModuleInventory.h"
#include "about/ModulePage.h"
#include "bench/BenchLibrary.h"
#include "bench/RegistryCalls.h"
#include "bench/Scripts.h"
#include "bench/wine/FirstPaint.h"
#include "bench/wine/Harness.h"
#include "bench/wine/ImportPatch.h"
#include "product/Identifiers.h"
#include "registration/KeyOperations.h"
#include "registration/RegistryScript.h"
#include "registration/ReplacementMap.h"
#include "resources/resource.h"

namespace {

std::string g_install;

[[noreturn]] void Fail(const char* what, long code) {
  std::fprintf(stderr, "%s failed: 0x%lx\n", what, static_cast<unsigned long>(code));
  std::exit(2);
}

std::wstring Wide(const std::string& text) {
  WCHAR buffer[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, MAX_PATH);
  return buffer;
}

// --- registry: the interpreter against its own registry calls ---

RegistryFunctions g_real;
RegistryCallLog* g_log = nullptr;

LONG WINAPI RecordOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  LONG rc = g_real.openKeyEx(key, subKey, options, access, result);
  g_log->Add(RegistryFunction::OpenKeyEx, key, subKey, access, nullptr, 0, 0, rc == ERROR_SUCCESS ? *result : nullptr);
  return rc;
}
LONG WINAPI RecordCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                              LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  LONG rc = g_real.createKeyEx(key, subKey, reserved, keyClass, options, access, security, result, disposition);
  g_log->Add(RegistryFunction::CreateKeyEx, key, subKey, access, nullptr, 0, disposition ? 1 : 0,
             rc == ERROR_SUCCESS ? *result : nullptr);
  return rc;
}
LONG WINAPI RecordCloseKey(HKEY key) {
  LONG rc = g_real.closeKey(key);
  g_log->Add(RegistryFunction::CloseKey, key, nullptr, 0, nullptr, 0, 0, nullptr);
  return rc;
}
LONG WINAPI RecordDeleteKey(HKEY key, LPCSTR subKey) {
  LONG rc = g_real.deleteKey(key, subKey);
  g_log->Add(RegistryFunction::DeleteKey, key, subKey, 0, nullptr, 0, 0, nullptr);
  return rc;
}
LONG WINAPI RecordDeleteValue(HKEY key, LPCSTR name) {
  LONG rc = g_real.deleteValue(key, name);
  g_log->Add(RegistryFunction::DeleteValue, key, name, 0, nullptr, 0, 0, nullptr);
  return rc;
}
LONG WINAPI RecordQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  DWORD given = size ? *size : 0;
  LONG rc = g_real.queryValueEx(key, name, reserved, type, data, size);
  DWORD outputs = (reserved ? 1 : 0) | (type ? 2 : 0) | (data ? 4 : 0) | (size ? 8 : 0);
  g_log->Add(RegistryFunction::QueryValueEx, key, name, 0, nullptr, given, outputs, nullptr);
  return rc;
}
LONG WINAPI RecordSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  LONG rc = g_real.setValueEx(key, name, reserved, type, data, size);
  g_log->Add(RegistryFunction::SetValueEx, key, name, type, data, size, 0, nullptr);
  return rc;
}
LONG WINAPI RecordEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPSTR keyClass,
                            LPDWORD classChars, PFILETIME lastWrite) {
  DWORD given = nameChars ? *nameChars : 0;
  LONG rc = g_real.enumKeyEx(key, index, name, nameChars, reserved, keyClass, classChars, lastWrite);
  DWORD outputs = 3 | (keyClass ? 8 : 0) | (classChars ? 16 : 0) | (lastWrite ? 32 : 0);
  g_log->Add(RegistryFunction::EnumKeyEx, key, nullptr, index, nullptr, given, outputs, nullptr);
  return rc;
}
LONG WINAPI RecordEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                            LPBYTE data, LPDWORD dataSize) {
  DWORD given = nameChars ? *nameChars : 0;
  LONG rc = g_real.enumValue(key, index, name, nameChars, reserved, type, data, dataSize);
  DWORD outputs = 3 | (type ? 8 : 0) | (data ? 16 : 0) | (dataSize ? 32 : 0);
  g_log->Add(RegistryFunction::EnumValue, key, nullptr, index, nullptr, given, outputs, nullptr);
  return rc;
}
LONG WINAPI RecordQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                               LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                               LPDWORD maxValueBytes, LPDWORD securityBytes, PFILETIME lastWrite) {
  LONG rc = g_real.queryInfoKey(key, keyClass, classChars, reserved, subKeys, maxSubKeyChars, maxClassChars, values,
                                maxValueNameChars, maxValueBytes, securityBytes, lastWrite);
  const void* pointers[] = {keyClass, classChars, nullptr, subKeys, maxSubKeyChars, maxClassChars,
                            values, maxValueNameChars, maxValueBytes, securityBytes, lastWrite};
  DWORD outputs = 0;
  for (int i = 0; i < 11; ++i) outputs |= pointers[i] ? 1u << i : 0u;
  g_log->Add(RegistryFunction::QueryInfoKey, key, nullptr, 0, nullptr, 0, outputs, nullptr);
  return rc;
}

struct Redirection {
  const char* name;
  void* wrapper;
  void* original;
};

int RegistryBench() {
  BenchLibrary library(g_install + "ZAVAbout.dll");
  std::string script = RootedInScratchKey(LibraryScript(library.handle()));
  if (script.empty()) Fail("reading the registry script", 0);
  ReplacementMap map;
  map.Add(L"Module", Wide(g_install + "ZAVAbout.dll").c_str());
  std::string scratchPath = std::string("Software\\") + kScratchKey;
  HKEY scratch = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, scratchPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scratch,
                      nullptr) != ERROR_SUCCESS)
    Fail("creating the scratch key", 0);
  RegCloseKey(scratch);

  RegistryScript interpreter(&map);
  auto registerThenUnregister = [&] {
    HRESULT hr = interpreter.Run(script.c_str(), TRUE);
    if (hr != S_OK) Fail("registering", hr);
    hr = interpreter.Run(script.c_str(), FALSE);
    if (hr != S_OK) Fail("unregistering", hr);
  };

  g_real = CurrentRegistryFunctions();
  RegistryCallLog log;
  g_log = &log;
  Redirection redirections[] = {
      {"RegOpenKeyExA", reinterpret_cast<void*>(&RecordOpenKeyEx), nullptr},
      {"RegCreateKeyExA", reinterpret_cast<void*>(&RecordCreateKeyEx), nullptr},
      {"RegCloseKey", reinterpret_cast<void*>(&RecordCloseKey), nullptr},
      {"RegDeleteKeyA", reinterpret_cast<void*>(&RecordDeleteKey), nullptr},
      {"RegDeleteValueA", reinterpret_cast<void*>(&RecordDeleteValue), nullptr},
      {"RegQueryValueExA", reinterpret_cast<void*>(&RecordQueryValueEx), nullptr},
      {"RegSetValueExA", reinterpret_cast<void*>(&RecordSetValueEx), nullptr},
      {"RegEnumKeyExA", reinterpret_cast<void*>(&RecordEnumKeyEx), nullptr},
      {"RegEnumValueA", reinterpret_cast<void*>(&RecordEnumValue), nullptr},
      {"RegQueryInfoKeyA", reinterpret_cast<void*>(&RecordQueryInfoKey), nullptr},
  };
  for (Redirection& r : redirections) r.original = PatchImport("advapi32.dll", r.name, r.wrapper);
  registerThenUnregister();
  for (Redirection& r : redirections) {
    if (r.original) PatchImport("advapi32.dll", r.name, r.original);
  }
  g_log = nullptr;
  if (log.calls().empty()) Fail("recording the registry calls", 0);
  ReportNote("registry calls of one register and unregister: " + std::to_string(log.calls().size()) + " (" +
             log.Summary() + ")");

  std::vector<double> seconds = MedianSeconds(
      {{"RegistryScript::Run, register then unregister", registerThenUnregister, {}},
       {"replay of its registry calls", [&] { ReplayRegistryCalls(log, g_real); }, {}}},
      41, 5);
  double ratio = seconds[0] / seconds[1];
  ReportFigure("interpreter overhead, Wine registry (Run / replay)", ratio, "<= 1.05", ratio <= 1.05);
  DeleteKeyTree(HKEY_CURRENT_USER, scratchPath.c_str());
  return 0;
}

// --- namecache: the name table against the type information ---

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(REFCLSID, REFIID, LPVOID*);

IUnknown* CreateExtension(HMODULE module, REFIID iid) {
  auto getClassObject =
      reinterpret_cast<GetClassObjectFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
  if (!getClassObject) Fail("GetProcAddress(DllGetClassObject)", GetLastError());
  void* out = nullptr;
  HRESULT hr = getClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out);
  if (FAILED(hr)) Fail("DllGetClassObject", hr);
  IClassFactory* factory = static_cast<IClassFactory*>(out);
  hr = factory->CreateInstance(nullptr, iid, &out);
  factory->Release();
  if (FAILED(hr)) Fail("CreateInstance", hr);
  return static_cast<IUnknown*>(out);
}

int NameCacheBench() {
  std::string path = g_install + "ZAVAbout.dll";
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) Fail("LoadLibraryA", GetLastError());
  ITypeLib* typeLib = nullptr;
  HRESULT hr = LoadTypeLib(Wide(path).c_str(), &typeLib);
  if (FAILED(hr)) Fail("LoadTypeLib", hr);
  std::wstring widePath = Wide(path);
  hr = RegisterTypeLib(typeLib, &widePath[0], nullptr);
  typeLib->Release();
  if (FAILED(hr)) Fail("RegisterTypeLib", hr);
  IDispatch* dispatch = static_cast<IDispatch*>(CreateExtension(module, IID_IDispatch));
  auto idOf = [dispatch](const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id);
    if (hr != S_OK) Fail("GetIDsOfNames", hr);
  };
  std::vector<double> seconds =
      MedianSeconds({{"GetIDsOfNames(\"Invoke\"), the name table", [&] { idOf(L"Invoke"); }, {}},
                     {"GetIDsOfNames(\"INVOKE\"), the type information", [&] { idOf(L"INVOKE"); }, {}}},
                    41, 2000);
  double ratio = seconds[1] / seconds[0];
  ReportFigure("name cache, Wine (other case / exact case)", ratio, ">= 10", ratio >= 10);
  dispatch->Release();
  // The type library is built for the platform of this program (x86: win32, x64: win64).
  UnRegisterTypeLib(LIBID_ZAVABOUTLib, 1, 0, 0, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
  FreeLibrary(module);
  return 0;
}

// --- page: FillModuleList against its platform calls ---

INT_PTR CALLBACK QuietPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::string ItemText(HWND list, int item, int subItem) {
  char buffer[MAX_PATH] = {};
  LVITEMA request = {};
  request.iSubItem = subItem;
  request.pszText = buffer;
  request.cchTextMax = sizeof(buffer);
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
  return buffer;
}

int PageBench() {
  BenchLibrary library(g_install + "ZAVAbout.dll");
  PROPSHEETPAGEA pageSheet = {};
  pageSheet.dwSize = PROPSHEETPAGEA_V2_SIZE;
  pageSheet.dwFlags = PSP_DEFAULT;
  pageSheet.hInstance = library.handle();
  pageSheet.pszTemplate = MAKEINTRESOURCEA(IDD_MODULE_PAGE);
  pageSheet.pfnDlgProc = QuietPageProc;
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&pageSheet);
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof(header);
  header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW;
  header.pszCaption = "About";
  header.nPages = 1;
  header.phpage = &handle;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
  HWND page = sheet ? reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  HWND list = page ? GetDlgItem(page, IDC_MODULE_LIST) : nullptr;
  if (!list) {
    std::fprintf(stderr, "page %p, sheet %p, its page window %p, list %p\n", static_cast<void*>(handle),
                 static_cast<void*>(sheet), static_cast<void*>(page), static_cast<void*>(list));
    Fail("creating the page", GetLastError());
  }
  auto emptyList = [list] {
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
    }
  };

  // The texts that the page shows, read back once, so that the floor sends the same ones.
  FillModuleList(page);
  struct Row {
    std::string path, version, size;
  } rows[kModuleCount];
  int versioned = 0;
  for (int i = 0; i < kModuleCount; ++i) {
    rows[i] = {ItemText(list, i, 0), ItemText(list, i, 1), ItemText(list, i, 2)};
    if (!rows[i].version.empty()) ++versioned;
  }
  ReportNote("page rows with a version: " + std::to_string(versioned) + " of " + std::to_string(kModuleCount) + "; first row " + rows[0].path + " " +
             rows[0].version + " " + rows[0].size);

  static BYTE block[64 * 1024];
  HMODULE instance = library.handle();
  auto floor = [&] {
    HWND target = GetDlgItem(page, IDC_MODULE_LIST);
    RECT client = {};
    GetClientRect(target, &client);
    int width = client.right - 120 - GetSystemMetrics(SM_CXHTHUMB);
    const UINT titles[] = {IDS_COLUMN_MODULE, IDS_COLUMN_VERSION, IDS_COLUMN_SIZE};
    for (int c = 0; c < 3; ++c) {
      char title[MAX_PATH];
      LoadStringA(instance, titles[c], title, MAX_PATH);
      LVCOLUMNA column = {};
      column.mask = LVCF_WIDTH | LVCF_TEXT;
      column.cx = c == 0 ? width : 60;
      column.pszText = title;
      SendMessageA(target, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    char directory[MAX_PATH];
    GetModuleFileNameA(instance, directory, MAX_PATH);
    for (int i = 0; i < kModuleCount; ++i) {
      const char* path = rows[i].path.c_str();
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<char*>(path);
      SendMessageA(target, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      DWORD ignored = 0;
      DWORD size = GetFileVersionInfoSizeA(path, &ignored);
      if (size && size <= sizeof(block) && GetFileVersionInfoA(path, 0, size, block)) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedSize = 0;
        VerQueryValueA(block, "\\", reinterpret_cast<LPVOID*>(&fixed), &fixedSize);
      }
      LVITEMA text = {};
      text.iSubItem = 1;
      text.pszText = const_cast<char*>(rows[i].version.c_str());
      SendMessageA(target, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&text));
      HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        GetFileSize(file, nullptr);
        CloseHandle(file);
      }
      text.iSubItem = 2;
      text.pszText = const_cast<char*>(rows[i].size.c_str());
      SendMessageA(target, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&text));
    }
  };
  const std::string pageFill = "FillModuleList, " + std::to_string(kModuleCount) + " rows";
  std::vector<double> seconds = MedianSeconds({{pageFill, [&] { FillModuleList(page); }, emptyList},
                                               {"its platform calls issued directly", floor, emptyList}},
                                              41, 5);
  double ratio = seconds[0] / seconds[1];
  ReportFigure("page fill, Wine (FillModuleList / its platform calls)", ratio, "<= 1.10", ratio <= 1.10);
  DestroyWindow(sheet);
  return 0;
}

// --- load: the library's first object against an empty DLL ---

int LoadBench() {
  std::string libraryPath = g_install + "ZAVAbout.dll";
  std::string emptyPath = g_install + "ZAVEmpty.dll";
  auto library = [&] {
    HMODULE module = LoadLibraryA(libraryPath.c_str());
    if (!module) Fail("LoadLibraryA(ZAVAbout.dll)", GetLastError());
    CreateExtension(module, IID_IUnknown)->Release();
    FreeLibrary(module);
  };
  auto empty = [&] {
    HMODULE module = LoadLibraryA(emptyPath.c_str());
    if (!module) Fail("LoadLibraryA(ZAVEmpty.dll)", GetLastError());
    FreeLibrary(module);
  };
  std::vector<double> seconds = MedianSeconds({{"ZAVAbout.dll: load, class object, instance, release, free", library, {}},
                                               {"empty DLL: load, free", empty, {}}},
                                              41, 20);
  double ratio = seconds[0] / seconds[1];
  ReportFigure("load overhead, Wine (ZAVAbout.dll / empty DLL)", ratio, "<= 1.20", ratio <= 1.2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zav_bench_wine registry|namecache|page|load|firstpaint <install directory>\n");
    return 2;
  }
  std::string mode = argv[1];
  g_install = argv[2];
  if (!g_install.empty() && g_install.back() != '\\') g_install += '\\';
  if (mode == "registry") return RegistryBench();
  if (mode == "namecache") return NameCacheBench();
  if (mode == "page") return PageBench();
  if (mode == "load") return LoadBench();
  if (mode == "firstpaint") return FirstPaintBench(g_install);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
