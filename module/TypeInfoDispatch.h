// IDispatch of a dual interface, served from the registered type library. The type information
// is loaded on first use, kept with a table of member names until the library detaches, and
// released through the module's termination list.
#pragma once

#include "../platform/win32.h"

struct NameCacheEntry {
  BSTR name;     // owned; null for an entry whose name was not fetched, which never matches
  UINT length;   // SysStringLen(name)
  DISPID dispid;
};

struct TypeInfoCache {
  const IID* interfaceId;
  const GUID* libraryId;
  WORD majorVersion;
  WORD minorVersion;
  ITypeInfo* typeInfo;  // one reference once loaded; published only after the name table is complete
  NameCacheEntry* names;
  LONG nameCount;
};

// Loads the type information once, under moduleLock; the first caller's LCID decides. Once it is
// loaded, S_OK at once and without the lock. Every call that finds it not yet loaded adds one
// termination node, whatever the outcome.
HRESULT LoadTypeInfo(TypeInfoCache* cache, LCID lcid);
// Fills the name table from the functions of `info`; any failure only leaves names out.
void BuildNameCache(TypeInfoCache* cache, ITypeInfo* info);
// The termination function: releases the type information and the name table. Idempotent.
void ReleaseTypeInfoCache(void* cache);

// The four IDispatch methods; a null out pointer (or name array) is E_POINTER. `instance` is the
// interface on which Invoke was called.
HRESULT DispatchGetTypeInfoCount(UINT* count);
HRESULT DispatchGetTypeInfo(TypeInfoCache* cache, UINT index, LCID lcid, ITypeInfo** out);
HRESULT DispatchGetIDsOfNames(TypeInfoCache* cache, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids);
HRESULT DispatchInvoke(TypeInfoCache* cache, IDispatch* instance, DISPID dispid, LCID lcid, WORD flags,
                       DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT* argumentError);
