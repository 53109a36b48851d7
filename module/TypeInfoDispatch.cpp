#include "TypeInfoDispatch.h"

#include <cstring>
#include <new>

#include "Holders.h"
#include "ModuleState.h"
#include "OleAut.h"

namespace {

// The dispatch methods test the pointer without the lock; it is published atomically after the
// name table is complete, so a reader that sees it also sees the table.
ITypeInfo* LoadedTypeInfo(TypeInfoCache* cache) {
  return static_cast<ITypeInfo*>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&cache->typeInfo), nullptr, nullptr));
}

HRESULT LoadUnderLock(TypeInfoCache* cache, LCID lcid) {
  InterfacePtr<ITypeLib> library;
  HRESULT hr = oleaut::LoadRegTypeLib(*cache->libraryId, cache->majorVersion, cache->minorVersion, lcid,
                                      library.put());
  if (FAILED(hr)) return hr;
  InterfacePtr<ITypeInfo> info;
  hr = library->GetTypeInfoOfGuid(*cache->interfaceId, info.put());
  if (FAILED(hr)) return hr;
  // The ITypeInfo2 form stands in for the plain one when the platform offers it; it is used only
  // through its ITypeInfo methods.
  ITypeInfo* info2 = nullptr;
  if (SUCCEEDED(info->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(&info2)))) *info.put() = info2;
  BuildNameCache(cache, info.get());
  info->AddRef();  // the cache's own reference, taken before any reader can see the pointer
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&cache->typeInfo), info.get());
  return S_OK;
}

}  // namespace

HRESULT LoadTypeInfo(TypeInfoCache* cache, LCID lcid) {
  if (LoadedTypeInfo(cache)) return S_OK;
  HRESULT hr = S_OK;
  EnterCriticalSection(&activeModule->moduleLock);
  if (!LoadedTypeInfo(cache)) hr = LoadUnderLock(cache, lcid);
  LeaveCriticalSection(&activeModule->moduleLock);
  // One node per call that got this far, loaded or not; each run at detach is harmless.
  AddTermFunction(activeModule, ReleaseTypeInfoCache, cache);
  return hr;
}

void BuildNameCache(TypeInfoCache* cache, ITypeInfo* info) {
  TYPEATTR* attributes = nullptr;
  if (FAILED(info->GetTypeAttr(&attributes))) return;
  LONG count = attributes->cFuncs;
  cache->nameCount = count;
  if (count > 0) {
    cache->names = new (std::nothrow) NameCacheEntry[count]();  // all empty
    if (!cache->names) cache->nameCount = 0;
  }
  for (LONG i = 0; i < cache->nameCount; ++i) {
    NameCacheEntry& entry = cache->names[i];
    FUNCDESC* function = nullptr;
    if (FAILED(info->GetFuncDesc(static_cast<UINT>(i), &function))) continue;
    Bstr name;
    if (SUCCEEDED(info->GetDocumentation(function->memid, name.put(), nullptr, nullptr, nullptr)) && name.get()) {
      entry.length = oleaut::SysStringLen(name.get());
      entry.dispid = function->memid;
      entry.name = name.release();
    }
    info->ReleaseFuncDesc(function);
  }
  info->ReleaseTypeAttr(attributes);
}

void ReleaseTypeInfoCache(void* argument) {
  TypeInfoCache* cache = static_cast<TypeInfoCache*>(argument);
  ITypeInfo* info = static_cast<ITypeInfo*>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&cache->typeInfo), nullptr));
  if (info) info->Release();
  if (cache->names) {
    for (LONG i = 0; i < cache->nameCount; ++i) oleaut::SysFreeString(cache->names[i].name);
    delete[] cache->names;
    cache->names = nullptr;
  }
  cache->nameCount = 0;
}

HRESULT DispatchGetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT DispatchGetTypeInfo(TypeInfoCache* cache, UINT index, LCID lcid, ITypeInfo** out) {
  if (!out) return E_POINTER;
  // LoadTypeInfo answers S_OK at once when the type information is there.
  HRESULT hr = LoadTypeInfo(cache, lcid);
  // Every index gives the one type information there is.
  ITypeInfo* info = LoadedTypeInfo(cache);
  *out = info;
  if (!info) return hr;
  info->AddRef();
  return S_OK;
}

HRESULT DispatchGetIDsOfNames(TypeInfoCache* cache, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids) {
  if (count > 0 && (!names || !dispids)) return E_POINTER;
  HRESULT hr = LoadTypeInfo(cache, lcid);
  ITypeInfo* info = LoadedTypeInfo(cache);
  if (!info) return hr;
  for (UINT i = 0; i < count; ++i) {
    int length = lstrlenW(names[i]);
    bool found = false;
    // Exact case only: the bytes are compared; any other spelling goes to the type information.
    for (LONG e = cache->nameCount - 1; e >= 0 && !found; --e) {
      const NameCacheEntry& entry = cache->names[e];
      if (entry.name && entry.length == static_cast<UINT>(length) &&
          std::memcmp(entry.name, names[i], static_cast<size_t>(length) * sizeof(OLECHAR)) == 0) {
        dispids[i] = entry.dispid;
        found = true;
      }
    }
    if (!found) {
      hr = info->GetIDsOfNames(names, count, dispids);
      if (FAILED(hr)) return hr;
    }
  }
  return hr;
}

HRESULT DispatchInvoke(TypeInfoCache* cache, IDispatch* instance, DISPID dispid, LCID lcid, WORD flags,
                       DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  HRESULT hr = LoadTypeInfo(cache, lcid);
  ITypeInfo* info = LoadedTypeInfo(cache);
  if (!info) return hr;
  return info->Invoke(instance, dispid, flags, parameters, result, exception, argumentError);
}
