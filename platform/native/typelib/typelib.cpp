// Type libraries of the native layer, loaded from a module's TYPELIB resource or a .tlb file,
// found through HKCR\TypeLib, and registered under HKCR\TypeLib and HKCR\Interface.
#include "../include/typelib.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../testhooks.h"
#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../loader/loader.h"
#include "../include/registry.h"
#include "typemodel.h"

using native::LibraryModel;
using native::Text;
using native::TypeModel;

namespace {

// The proxies of automation interfaces: dual or oleautomation, and pure dispinterfaces.
const char kOleAutomationProxy[] = "{00020424-0000-0000-C000-000000000046}";
const char kDispatchProxy[] = "{00020420-0000-0000-C000-000000000046}";

std::string Ansi(const OLECHAR* text) {
  if (!text) return std::string();
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], bytes, nullptr, nullptr);
  ansi.resize(std::strlen(ansi.c_str()));
  return ansi;
}

std::string Ansi(const Text& text) { return Ansi(reinterpret_cast<const OLECHAR*>(text.c_str())); }

std::string GuidText(REFGUID guid) {
  WCHAR wide[40];
  StringFromGUID2(guid, wide, 40);
  return Ansi(wide);
}

// TYPELIB resource 1 of a module of the layer, else the bytes of a file.
bool ReadLibraryBytes(const std::string& fileName, std::vector<BYTE>& bytes) {
  HMODULE module = LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module) {
    DWORD size = 0;
    const BYTE* data = native::ResourceData(module, MAKEINTRESOURCEA(1), "TYPELIB", &size);
    if (data) bytes.assign(data, data + size);
    FreeLibrary(module);
    return data != nullptr;
  }
  std::ifstream file(testhooks::NativePathFromWindows(fileName.c_str()), std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// Opens HKCR\<path> for reading; null when it is missing.
HKEY OpenClassesKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

bool ReadDefaultValue(const std::string& path, std::string& value) {
  HKEY key = OpenClassesKey(path);
  if (!key) return false;
  char buffer[MAX_PATH * 2] = {};
  DWORD bytes = sizeof(buffer) - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  buffer[bytes] = '\0';
  value = buffer;
  return true;
}

bool SetDefaultValue(const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool HasSubkeys(const std::string& path) {
  HKEY key = OpenClassesKey(path);
  if (!key) return false;
  DWORD subkeys = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return subkeys > 0;
}

// True when a version key holds a locale subkey, anything besides FLAGS and HELPDIR.
bool HasLocales(const std::string& path) {
  HKEY key = OpenClassesKey(path);
  if (!key) return false;
  bool found = false;
  char name[64];
  for (DWORD index = 0; !found; ++index) {
    DWORD chars = sizeof(name);
    if (RegEnumKeyExA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    found = native::CompareNoCase(name, "FLAGS") != 0 && native::CompareNoCase(name, "HELPDIR") != 0;
  }
  RegCloseKey(key);
  return found;
}

void DeleteClassesKey(const std::string& path) { RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str()); }

std::string VersionText(WORD major, WORD minor) {
  char text[16];
  std::snprintf(text, sizeof(text), "%x.%x", major, minor);
  return text;
}

std::string LcidText(LCID lcid) {
  char text[16];
  std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(lcid));
  return text;
}

// The registered version key of libid with this major and the highest minor not below `minor`.
bool FindVersionKey(REFGUID libId, WORD major, WORD minor, std::string& versionKey) {
  std::string libraryKey = "TypeLib\\" + GuidText(libId);
  HKEY key = OpenClassesKey(libraryKey);
  if (!key) return false;
  int best = -1;
  char name[64];
  for (DWORD index = 0;; ++index) {
    DWORD chars = sizeof(name);
    if (RegEnumKeyExA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    unsigned foundMajor = 0, foundMinor = 0;
    if (std::sscanf(name, "%x.%x", &foundMajor, &foundMinor) != 2) continue;
    if (foundMajor == major && foundMinor >= minor && static_cast<int>(foundMinor) > best)
      best = static_cast<int>(foundMinor);
  }
  RegCloseKey(key);
  if (best < 0) return false;
  versionKey = libraryKey + "\\" + VersionText(major, static_cast<WORD>(best));
  return true;
}

}  // namespace

extern "C" {

HRESULT WINAPI LoadTypeLib(LPCOLESTR fileName, ITypeLib** typeLib) {
  if (!fileName || !typeLib) return E_INVALIDARG;
  *typeLib = nullptr;
  if (native::AllocationFails("LoadTypeLib")) return E_OUTOFMEMORY;
  std::vector<BYTE> bytes;
  if (!ReadLibraryBytes(Ansi(fileName), bytes)) return TYPE_E_CANTLOADLIBRARY;
  LibraryModel model;
  HRESULT hr = native::ReadMsftLibrary(bytes, model);
  if (FAILED(hr)) return hr;
  *typeLib = native::NewTypeLib(std::move(model));
  return S_OK;
}

HRESULT WINAPI QueryPathOfRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, BSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  std::string versionKey;
  if (!FindVersionKey(libId, major, minor, versionKey)) return TYPE_E_LIBNOTREGISTERED;
  // The exact locale, then its primary language, then the neutral locale.
  const LCID candidates[] = {lcid, lcid & 0x3FF, 0};
  std::string file;
  bool found = false;
  for (LCID candidate : candidates) {
    if (ReadDefaultValue(versionKey + "\\" + LcidText(candidate) + "\\win32", file)) {
      found = true;
      break;
    }
  }
  if (!found) return TYPE_E_LIBNOTREGISTERED;
  int chars = MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, nullptr, 0);
  std::vector<WCHAR> wide(static_cast<std::size_t>(chars));
  MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide.data(), chars);
  *path = SysAllocString(wide.data());
  return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI LoadRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, ITypeLib** typeLib) {
  if (!typeLib) return E_INVALIDARG;
  *typeLib = nullptr;
  BSTR path = nullptr;
  HRESULT hr = QueryPathOfRegTypeLib(libId, major, minor, lcid, &path);
  if (FAILED(hr)) return hr;
  hr = LoadTypeLib(path, typeLib);
  SysFreeString(path);
  return hr;
}

HRESULT WINAPI RegisterTypeLib(ITypeLib* typeLib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
  if (!typeLib || !fullPath) return E_INVALIDARG;
  if (native::CallFails("RegisterTypeLib")) return TYPE_E_REGISTRYACCESS;
  TLIBATTR* attributes = nullptr;
  HRESULT hr = typeLib->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  TLIBATTR attr = *attributes;
  typeLib->ReleaseTLibAttr(attributes);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  hr = typeLib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  std::string title = Ansi(doc && *doc ? doc : name);
  SysFreeString(name);
  SysFreeString(doc);

  std::string path = Ansi(fullPath);
  std::string directory = path.substr(0, path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\'));
  std::string libraryId = GuidText(attr.guid);
  std::string versionKey = "TypeLib\\" + libraryId + "\\" + VersionText(attr.wMajorVerNum, attr.wMinorVerNum);
  char flags[16];
  std::snprintf(flags, sizeof(flags), "%u", attr.wLibFlags);
  const char* platform = attr.syskind == SYS_WIN64 ? "win64" : attr.syskind == SYS_WIN16 ? "win16" : "win32";
  bool written = SetDefaultValue(versionKey, nullptr, title) &&
                 SetDefaultValue(versionKey + "\\" + LcidText(attr.lcid) + "\\" + platform, nullptr, path) &&
                 SetDefaultValue(versionKey + "\\FLAGS", nullptr, flags) &&
                 SetDefaultValue(versionKey + "\\HELPDIR", nullptr, helpDir ? Ansi(helpDir) : directory);

  // Dispinterfaces and dual or automation interfaces are marshalled by the automation proxies.
  const LibraryModel& model = native::ModelOf(typeLib);
  for (const TypeModel& type : model.types) {
    bool dispatch = type.kind == TKIND_DISPATCH;
    bool automation = type.kind == TKIND_INTERFACE && (type.flags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));
    if (!written || !(dispatch || automation)) continue;
    std::string key = "Interface\\" + GuidText(type.guid);
    const char* proxy = dispatch && !(type.flags & TYPEFLAG_FDUAL) ? kDispatchProxy : kOleAutomationProxy;
    written = SetDefaultValue(key, nullptr, Ansi(type.name)) && SetDefaultValue(key + "\\ProxyStubClsid", nullptr, proxy) &&
              SetDefaultValue(key + "\\ProxyStubClsid32", nullptr, proxy) &&
              SetDefaultValue(key + "\\TypeLib", nullptr, libraryId) &&
              SetDefaultValue(key + "\\TypeLib", "Version", VersionText(attr.wMajorVerNum, attr.wMinorVerNum));
  }
  return written ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT WINAPI UnRegisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, SYSKIND sysKind) {
  std::string libraryId = GuidText(libId);
  std::string libraryKey = "TypeLib\\" + libraryId;
  std::string versionKey = libraryKey + "\\" + VersionText(major, minor);
  std::string localeKey = versionKey + "\\" + LcidText(lcid);
  const char* platform = sysKind == SYS_WIN64 ? "win64" : sysKind == SYS_WIN16 ? "win16" : "win32";
  std::string path;
  // A library that is not registered is an invalid argument, as the platform answers.
  if (!ReadDefaultValue(localeKey + "\\" + platform, path)) return E_INVALIDARG;

  // The interfaces that this library registered, as far as they still name it.
  int chars = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::vector<WCHAR> wide(static_cast<std::size_t>(chars));
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), chars);
  ITypeLib* library = nullptr;
  if (SUCCEEDED(LoadTypeLib(wide.data(), &library))) {
    for (const TypeModel& type : native::ModelOf(library).types) {
      std::string key = "Interface\\" + GuidText(type.guid);
      std::string owner;
      if (!ReadDefaultValue(key + "\\TypeLib", owner) || native::CompareNoCase(owner.c_str(), libraryId.c_str()) != 0) continue;
      for (const char* subkey : {"\\ProxyStubClsid", "\\ProxyStubClsid32", "\\TypeLib"}) DeleteClassesKey(key + subkey);
      DeleteClassesKey(key);
    }
    library->Release();
  }
  DeleteClassesKey(localeKey + "\\" + platform);
  if (!HasSubkeys(localeKey)) DeleteClassesKey(localeKey);
  // The version key goes with FLAGS and HELPDIR once no locale is left beneath it.
  if (!HasLocales(versionKey)) {
    DeleteClassesKey(versionKey + "\\FLAGS");
    DeleteClassesKey(versionKey + "\\HELPDIR");
    DeleteClassesKey(versionKey);
  }
  if (!HasSubkeys(libraryKey)) DeleteClassesKey(libraryKey);
  return S_OK;
}

}  // extern "C"
