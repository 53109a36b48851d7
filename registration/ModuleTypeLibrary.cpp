#include "ModuleTypeLibrary.h"

#include "../module/Holders.h"
#include "../module/OleAut.h"
#include "KeyOperations.h"
#include "RegistryViews.h"

namespace {

// GetModuleFileNameA fills at most 260 characters; the rest leaves room for ".tlb" after them.
constexpr int kPathBufferSize = 272;

// The UTF-16 form of an ANSI path, as LoadTypeLib takes it.
void WidenPath(LPCSTR file, LPWSTR wide) {
  wide[0] = L'\0';
  MultiByteToWideChar(CP_ACP, 0, file, -1, wide, kPathBufferSize);
  wide[kPathBufferSize - 1] = L'\0';
}

// Hands out a BSTR copy of the path of a library that loaded, with LoadTypeLib's result.
// Registration records this path and its directory, so without the copy the library is given
// up: E_OUTOFMEMORY.
HRESULT KeepPath(LPCWSTR wide, HRESULT loaded, BSTR* path, ITypeLib** typeLib) {
  *path = oleaut::SysAllocString(wide);
  if (*path) return loaded;
  (*typeLib)->Release();
  *typeLib = nullptr;
  return E_OUTOFMEMORY;
}

// The platform subkey under which oleaut32 records the library's file.
LPCSTR PlatformKeyName(SYSKIND sysKind) {
  if (sysKind == SYS_WIN64) return "win64";
  if (sysKind == SYS_WIN16) return "win16";
  return "win32";
}

// Removes Interface\{iid} of this view when its TypeLib value names `libraryId`: an interface
// that another library registered is not this library's to remove.
void RemoveInterfaceKey(REFGUID interfaceId, LPCSTR libraryId) {
  char guid[kGuidTextSize];
  if (!GuidText(interfaceId, guid)) return;
  char name[64];
  wsprintfA(name, "Interface\\%s\\TypeLib", guid);
  RegistryKey typeLibKey;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_QUERY_VALUE, typeLibKey.put()) != ERROR_SUCCESS) return;
  char named[kGuidTextSize] = {};
  DWORD size = sizeof(named);
  DWORD type = REG_NONE;
  LONG rc = RegQueryValueExA(typeLibKey.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(named), &size);
  typeLibKey.reset();
  if (rc != ERROR_SUCCESS || type != REG_SZ || lstrcmpiA(named, libraryId) != 0) return;
  wsprintfA(name, "Interface\\%s", guid);
  DeleteKeyTree(HKEY_CLASSES_ROOT, name);
}

}  // namespace

HRESULT LoadModuleTypeLibrary(const ModuleState* state, BSTR* path, ITypeLib** typeLib) {
  if (path) *path = nullptr;
  if (typeLib) *typeLib = nullptr;
  if (!path || !typeLib) return E_POINTER;

  char file[kPathBufferSize] = {};
  GetModuleFileNameA(state->typeLibInstance, file, MAX_PATH);
  file[MAX_PATH - 1] = '\0';
  WCHAR wide[kPathBufferSize];
  WidenPath(file, wide);
  HRESULT hr = oleaut::LoadTypeLib(wide, typeLib);
  if (SUCCEEDED(hr)) return KeepPath(wide, hr, path, typeLib);

  // The module file holds none: try the same path with the extension ".tlb", the last "." of
  // the whole path starting the extension; without one, ".tlb" is appended.
  LPSTR extension = file + lstrlenA(file);
  for (LPSTR at = file; *at; at = CharNextA(at)) {
    if (*at == '.') extension = at;
  }
  lstrcpyA(extension, ".tlb");
  WidenPath(file, wide);
  hr = oleaut::LoadTypeLib(wide, typeLib);
  if (FAILED(hr)) return hr;
  return KeepPath(wide, hr, path, typeLib);
}

int HelpDirectoryLength(LPCWSTR path) {
  int length = 0;
  for (int i = 0; path[i]; ++i) {
    if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') length = i + 1;
  }
  return length;
}

HRESULT RegisterModuleTypeLibrary(const ModuleState* state) {
  Bstr path;
  InterfacePtr<ITypeLib> typeLib;
  HRESULT hr = LoadModuleTypeLibrary(state, path.put(), typeLib.put());
  if (FAILED(hr)) return hr;
  // The path came from a buffer of kPathBufferSize units, so its directory fits in one too.
  WCHAR helpDirectory[kPathBufferSize] = {};
  int length = HelpDirectoryLength(path.get());
  for (int i = 0; i < length && i < kPathBufferSize - 1; ++i) helpDirectory[i] = path.get()[i];
  return oleaut::RegisterTypeLib(typeLib.get(), path.get(), helpDirectory);
}

namespace {

typedef void (*RemoveRegistrationFunction)(ITypeLib* typeLib, const TLIBATTR& attributes);

// Loads the module's type library and hands it with its attributes to `remove`: only a library
// that cannot be loaded or read is reported.
HRESULT RemoveRegistration(const ModuleState* state, RemoveRegistrationFunction remove) {
  Bstr path;
  InterfacePtr<ITypeLib> typeLib;
  HRESULT hr = LoadModuleTypeLibrary(state, path.put(), typeLib.put());
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  HRESULT attributesResult = typeLib->GetLibAttr(&attributes);
  if (FAILED(attributesResult)) return attributesResult;
  remove(typeLib.get(), *attributes);
  typeLib->ReleaseTLibAttr(attributes);
  return hr;
}

void RemoveWholeRegistration(ITypeLib*, const TLIBATTR& attributes) {
  // Its result is not reported: the registration may already be gone, and an oleaut32 without
  // the export (a binding failure) still lets the rest unregister.
  oleaut::UnRegisterTypeLib(attributes.guid, attributes.wMajorVerNum, attributes.wMinorVerNum, attributes.lcid,
                            attributes.syskind);
}

void RemoveViewRegistration(ITypeLib* typeLib, const TLIBATTR& attributes) {
  char libraryId[kGuidTextSize];
  if (!GuidText(attributes.guid, libraryId)) return;
  char name[128];
  wsprintfA(name, "TypeLib\\%s\\%x.%x\\%lx\\%s", libraryId, attributes.wMajorVerNum, attributes.wMinorVerNum,
            static_cast<unsigned long>(attributes.lcid), PlatformKeyName(attributes.syskind));
  DeleteKeyTree(HKEY_CLASSES_ROOT, name);
  for (UINT index = 0; index < typeLib->GetTypeInfoCount(); ++index) {
    TYPEKIND kind = TKIND_MAX;
    if (FAILED(typeLib->GetTypeInfoType(index, &kind)) || (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH)) continue;
    InterfacePtr<ITypeInfo> info;
    if (FAILED(typeLib->GetTypeInfo(index, info.put()))) continue;
    TYPEATTR* typeAttributes = nullptr;
    if (FAILED(info->GetTypeAttr(&typeAttributes))) continue;
    GUID interfaceId = typeAttributes->guid;
    info->ReleaseTypeAttr(typeAttributes);
    RemoveInterfaceKey(interfaceId, libraryId);
  }
}

}  // namespace

HRESULT UnregisterModuleTypeLibrary(const ModuleState* state) { return RemoveRegistration(state, RemoveWholeRegistration); }

HRESULT UnregisterModuleTypeLibraryOfView(const ModuleState* state) {
  return RemoveRegistration(state, RemoveViewRegistration);
}
