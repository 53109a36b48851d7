#include "OleAut.h"

#include "LastError.h"
#include "SystemLibrary.h"

namespace {

SystemLibrary oleAut = {"oleaut32.dll", nullptr};

template <class Function>
Function BindAs(FARPROC volatile* slot, const char* name) {
  return BindSystemFunctionAs<Function>(&oleAut, slot, name);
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
  FARPROC volatile UnRegisterTypeLib;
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

HRESULT UnRegisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID locale, SYSKIND sysKind) {
  typedef HRESULT(WINAPI * Function)(REFGUID, WORD, WORD, LCID, SYSKIND);
  Function function = BindAs<Function>(&bound.UnRegisterTypeLib, "UnRegisterTypeLib");
  if (!function) return BindFailure();
  return function(libId, major, minor, locale, sysKind);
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
  ForgetSystemLibrary(&oleAut);
}
