// OLE32 for the native build: the COM interfaces the library implements or calls, the apartment
// calls, CoCreateInstance through the registry, and task memory.
#pragma once

#include "base.h"

#define interface struct
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

extern "C" const GUID GUID_NULL;
#define IID_NULL GUID_NULL
extern "C" const IID IID_IUnknown;
extern "C" const IID IID_IClassFactory;
extern "C" const IID IID_IDispatch;

struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void** object) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) PURE;
  STDMETHOD(LockServer)(BOOL lock) PURE;
};

#define CLSCTX_INPROC_SERVER 0x1

typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)();

// The apartment of the calling thread: CoInitialize answers S_OK the first time, S_FALSE when the
// thread is already initialised; each success is balanced by one CoUninitialize.
extern "C" HRESULT WINAPI CoInitialize(LPVOID reserved);
extern "C" void WINAPI CoUninitialize();
// Resolves HKCR\CLSID\{clsid}\InprocServer32 and loads that module through the layer's table.
extern "C" HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                           LPVOID* object);

// Task memory, counted (testhooks.h).
extern "C" LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
extern "C" LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T size);
extern "C" void WINAPI CoTaskMemFree(LPVOID block);

extern "C" HRESULT WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int maxChars);
