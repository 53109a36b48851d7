#include "OleAut.h"

#include "LastError.h"

namespace {

HMODULE volatile module = nullptr;

// From the system directory only, never from the directory of the program that loaded us. A
// loader that predates LOAD_LIBRARY_SEARCH_SYSTEM32 (Vista and 7 without their loader update)
// rejects the flag with ERROR_INVALID_PARAMETER; only then is the file named by its full path in
// the system directory. Any other failure is the answer.
HMODULE LoadFromSystemDirectory() {
  static const char kFileName[] = "\\oleaut32.dll";
  HMODULE loaded = LoadLibraryExA(kFileName + 1, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (loaded || GetLastError() != ERROR_INVALID_PARAMETER) return loaded;
  char path[MAX_PATH + sizeof(kFileName)];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  lstrcpyA(path + length, kFileName);
  return LoadLibraryA(path);
}

// Loads oleaut32.dll on the first call and keeps that reference for the life of the process.
HMODULE OleAutModule() {
  HMODULE loaded = module;
  if (loaded) return loaded;
  loaded = LoadFromSystemDirectory();
  if (!loaded) return nullptr;
  // A thread that lost the race drops its own reference; both handles name the same module.
  PVOID previous = InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&module), loaded, nullptr);
  if (previous) {
    FreeLibrary(loaded);
    return static_cast<HMODULE>(previous);
  }
  return loaded;
}

// The address of one export, looked up once; null with the loader's last error when missing.
FARPROC Bind(FARPROC volatile* slot, const char* name) {
  FARPROC function = *slot;
  if (function) return function;
  HMODULE module = OleAutModule();
  if (!module) return nullptr;
  function = GetProcAddress(module, name);
  if (function) InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(slot), reinterpret_cast<PVOID>(function));
  return function;
}

template <class Function>
Function BindAs(FARPROC volatile* slot, const char* name) {
  // Through void (*)(), the one function type that every other converts to without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(Bind(slot, name)));
}

// The loader's error, never S_OK: a missing module or export is a failure even when the loader
// left no code behind.
HRESULT BindFailure() {
  HRESULT hr = HResultFromLastError();
  return FAILED(hr) ? hr : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

// One slot per bound function, cleared together when the library detaches.
struct BoundFunctions {
  FARPROC volatile LoadRegTypeLib;
  FARPROC volatile LoadTypeLib;
  FARPROC volatile RegisterTypeLib;
  FARPROC volatile VarUI4FromStr;
  FARPROC volatile SysAllocString;
  FARPROC volatile SysFreeString;
  FARPROC volatile SysStringLen;
};
BoundFunctions bound;

}  // namespace

namespace oleaut {

HRESULT LoadRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID locale, ITypeLib** out) {
  typedef HRESULT(WINAPI * Function)(REFGUID, WORD, WORD, LCID, ITypeLib**);
  Function function = BindAs<Function>(&bound.LoadRegTypeLib, "LoadRegTypeLib");
  if (!function) {
    if (out) *out = nullptr;
    return BindFailure();
  }
  return function(libId, major, minor, locale, out);
}

HRESULT LoadTypeLib(LPCOLESTR fileName, ITypeLib** out) {
  typedef HRESULT(WINAPI * Function)(LPCOLESTR, ITypeLib**);
  Function function = BindAs<Function>(&bound.LoadTypeLib, "LoadTypeLib");
  if (!function) {
    if (out) *out = nullptr;
    return BindFailure();
  }
  return function(fileName, out);
}

HRESULT RegisterTypeLib(ITypeLib* typeLib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
  typedef HRESULT(WINAPI * Function)(ITypeLib*, LPCOLESTR, LPCOLESTR);
  Function function = BindAs<Function>(&bound.RegisterTypeLib, "RegisterTypeLib");
  if (!function) return BindFailure();
  return function(typeLib, fullPath, helpDir);
}

HRESULT VarUI4FromStr(LPCOLESTR text, LCID locale, ULONG flags, ULONG* out) {
  typedef HRESULT(WINAPI * Function)(LPCOLESTR, LCID, ULONG, ULONG*);
  Function function = BindAs<Function>(&bound.VarUI4FromStr, "VarUI4FromStr");
  if (!function) return BindFailure();
  return function(text, locale, flags, out);
}

BSTR SysAllocString(const OLECHAR* text) {
  typedef BSTR(WINAPI * Function)(const OLECHAR*);
  Function function = BindAs<Function>(&bound.SysAllocString, "SysAllocString");
  return function ? function(text) : nullptr;
}

void SysFreeString(BSTR text) {
  if (!text) return;
  typedef void(WINAPI * Function)(BSTR);
  // A BSTR exists only if the binding once succeeded, so the function is bound by now.
  Function function = BindAs<Function>(&bound.SysFreeString, "SysFreeString");
  if (function) function(text);
}

UINT SysStringLen(BSTR text) {
  typedef UINT(WINAPI * Function)(BSTR);
  Function function = BindAs<Function>(&bound.SysStringLen, "SysStringLen");
  return function ? function(text) : 0;
}

}  // namespace oleaut

void UnbindOleAut() {
  bound = BoundFunctions();
  // The reference is not given back, not even at a dynamic unload: an ITypeInfo that a client
  // still holds lives in oleaut32.dll, and FreeLibrary inside DllMain is unsafe besides.
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&module), nullptr);
}
