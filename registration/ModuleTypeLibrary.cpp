#include "ModuleTypeLibrary.h"

#include "../module/Holders.h"
#include "../module/OleAut.h"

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

HRESULT UnregisterModuleTypeLibrary(const ModuleState* state) {
  Bstr path;
  InterfacePtr<ITypeLib> typeLib;
  HRESULT hr = LoadModuleTypeLibrary(state, path.put(), typeLib.put());
  if (FAILED(hr)) return hr;
  TLIBATTR* attributes = nullptr;
  HRESULT attributesResult = typeLib->GetLibAttr(&attributes);
  if (FAILED(attributesResult)) return attributesResult;

  // Its result is not reported: the registration may already be gone, and an oleaut32 without
  // the export (a binding failure) still lets the rest unregister.
  oleaut::UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                            attributes->syskind);
  typeLib->ReleaseTLibAttr(attributes);
  return hr;
}
