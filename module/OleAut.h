// OLEAUT32, bound on first use rather than at load: the DLL imports nothing from it, so a process
// that never asks for type information or a number conversion never loads it. Each function
// keeps the platform's name and signature; when oleaut32.dll or the function cannot be found,
// the HRESULT functions answer the loader's error and the BSTR functions behave as for null.
#pragma once

#include "../platform/win32.h"
#include "Holders.h"

namespace oleaut {

HRESULT LoadRegTypeLib(REFGUID libId, WORD major, WORD minor, LCID locale, ITypeLib** out);
HRESULT LoadTypeLib(LPCOLESTR fileName, ITypeLib** out);
HRESULT RegisterTypeLib(ITypeLib* typeLib, LPCOLESTR fullPath, LPCOLESTR helpDir);
HRESULT UnRegisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID locale, SYSKIND sysKind);
HRESULT VarUI4FromStr(LPCOLESTR text, LCID locale, ULONG flags, ULONG* out);
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

}  // namespace oleaut

// One BSTR, freed through the library's own binding of oleaut32.
struct BstrPolicy {
  typedef BSTR Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle text) { oleaut::SysFreeString(text); }
};
typedef UniqueHandle<BstrPolicy> Bstr;

// Forgets every bound function at process detach. oleaut32.dll stays loaded for the life of the
// process (pinned, or by the library's first reference where the platform cannot pin), also
// when the library itself is unloaded while the process goes on: the
// type information handed to clients lives in oleaut32.dll and holds no lock on this library, so
// COM may unload the library while a client still calls it.
void UnbindOleAut();

