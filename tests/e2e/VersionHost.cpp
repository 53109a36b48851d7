// A host that loads ZAVAbout.dll by its full path from an install folder, run from a folder of
// its own that holds someone else's version.dll. It reads the version of the install's
// TEVMAIN.EXE twice: from the real DLL's module list page, and through the library's binding
// linked into this program, whose bound module it names. Under native-first loading of VERSION
// the planted copy is in this process whatever the library does (this program and Wine's user32
// import version.dll), so the library is judged by what it bound to, not by what is loaded.
//   VersionHost PATH\ZAVAbout.dll
// Exit code 0 when both reads give the file's version from the system directory's version.dll
// and the planted copy answered no narrow call; 1 otherwise, each failure printed.
#include <cstdio>
#include <string>

#include "about/ModuleInventory.h"
#include "about/VersionLibrary.h"
#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "platform/win32.h"
#include "resources/resource.h"
#include "tests/support/ModelessSheet.h"

namespace {

constexpr char kVersion[] = "1.2.3.4";  // the file version of the fixture installed as TEVMAIN.EXE

int failures = 0;

void Check(bool holds, const std::string& what) {
  std::printf("%s: %s\n", holds ? "ok" : "FAILED", what.c_str());
  if (!holds) ++failures;
}

BOOL CALLBACK TakePage(HPROPSHEETPAGE page, LPARAM context) {
  *reinterpret_cast<HPROPSHEETPAGE*>(context) = page;
  return TRUE;
}

// The first row's version text on the real DLL's page, in a modeless property sheet.
std::string PageVersionOfFirstRow(HMODULE library) {
  typedef HRESULT(WINAPI * GetClassObject)(REFCLSID, REFIID, void**);
  GetClassObject getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void (*)()>(GetProcAddress(library, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  if (!getClassObject || FAILED(getClassObject(CLSID_ZAVExtension, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return "<no class object>";
  IShellPropSheetExt* extension = nullptr;
  HRESULT hr = factory->CreateInstance(nullptr, IID_IShellPropSheetExt, reinterpret_cast<void**>(&extension));
  factory->Release();
  if (FAILED(hr)) return "<no instance>";
  HPROPSHEETPAGE page = nullptr;
  extension->AddPages(TakePage, reinterpret_cast<LPARAM>(&page));
  extension->Release();
  if (!page) return "<no page>";
  HWND sheet = CreateModelessSheet(&page);
  if (!sheet) return "<no sheet>";
  HWND pageWindow = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  char text[300] = "<no list>";
  HWND list = pageWindow ? GetDlgItem(pageWindow, IDC_MODULE_LIST) : nullptr;
  if (list) {
    LVITEMA item = {};
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
  }
  DestroyWindow(sheet);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char ownPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, ownPath, MAX_PATH);
  std::string planted = ownPath;
  planted = planted.substr(0, planted.find_last_of('\\') + 1) + "version.dll";
  HMODULE plantedModule = GetModuleHandleA(planted.c_str());
  Check(plantedModule != nullptr, "the planted " + planted + " is in the process");

  HMODULE library = LoadLibraryA(argv[1]);
  if (!library) {
    std::printf("FAILED: LoadLibraryA(%s), error %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::string pageVersion = PageVersionOfFirstRow(library);
  Check(pageVersion == kVersion, "the real DLL's page shows \"" + pageVersion + "\" for TEVMAIN.EXE");

  // The linked copy, started on the real DLL's handle so that it looks in the install folder.
  DllMain(library, DLL_PROCESS_ATTACH, nullptr);
  std::string file = argv[1];
  file = file.substr(0, file.find_last_of('\\') + 1) + "TEVMAIN.EXE";
  char version[kTextChars] = {};
  FormatFileVersion(file.c_str(), version);
  Check(std::string(version) == kVersion, "the library's binding reads \"" + std::string(version) + "\"");
  char bound[MAX_PATH] = {};
  GetModuleFileNameA(versionLibrary.module, bound, MAX_PATH);
  char expected[MAX_PATH] = {};
  GetSystemDirectoryA(expected, MAX_PATH);
  lstrcatA(expected, "\\version.dll");
  Check(versionLibrary.module && lstrcmpiA(bound, expected) == 0, std::string("bound to ") + bound);
  Check(versionLibrary.module != plantedModule, "the bound module is not the planted one");
  DllMain(library, DLL_PROCESS_DETACH, nullptr);

  typedef LONG(WINAPI * NarrowCalls)();
  NarrowCalls narrowCalls = plantedModule ? reinterpret_cast<NarrowCalls>(reinterpret_cast<void (*)()>(
                                                GetProcAddress(plantedModule, "PlantedNarrowCalls")))
                                          : nullptr;
  LONG calls = narrowCalls ? narrowCalls() : -1;
  Check(calls == 0, "the planted copy answered " + std::to_string(calls) + " narrow calls");
  FreeLibrary(library);
  return failures ? 1 : 0;
}
