// The COM runtime: apartments per thread, in-process activation through the registry, task
// memory with counters, and GUID texts.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "../../testhooks.h"
#include "../include/com.h"
#include "../include/kernel.h"
#include "../faults/layer.h"
#include "../include/registry.h"

extern "C" const GUID GUID_NULL = {0x00000000, 0x0000, 0x0000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
extern "C" const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
extern "C" const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

thread_local int t_apartmentInits = 0;
// Counted for the benchmarks of buffers that are meant never to grow.
std::atomic<long> g_taskReallocations{0};

struct Activation {
  std::mutex lock;
  int initialisedThreads = 0;
  std::vector<HMODULE> servers;  // in-process servers that COM loaded, each held once
};

Activation& TheActivation() {
  static Activation* activation = new Activation;
  return *activation;
}

// The last CoUninitialize of the process frees every server that COM loaded.
void FreeServers() {
  Activation& activation = TheActivation();
  std::vector<HMODULE> toFree;
  {
    std::lock_guard<std::mutex> guard(activation.lock);
    toFree.swap(activation.servers);
  }
  for (HMODULE module : toFree) FreeLibrary(module);
}

std::atomic<DWORD> g_lastCreationContext{0};

const native::ResetRegistration g_resetCom([] {
  g_lastCreationContext = 0;
  Activation& activation = TheActivation();
  std::lock_guard<std::mutex> guard(activation.lock);
  activation.servers.clear();
  activation.initialisedThreads = 0;
  t_apartmentInits = 0;
});

// Finds the server of a class: HKCR\CLSID\{clsid}\InprocServer32, default value.
HRESULT InprocServerPath(REFCLSID clsid, char* path, DWORD size) {
  WCHAR wide[40];
  char text[40];
  StringFromGUID2(clsid, wide, 40);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
  char keyName[80];
  std::snprintf(keyName, sizeof(keyName), "CLSID\\%s\\InprocServer32", text);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return REGDB_E_CLASSNOTREG;
  DWORD type = 0;
  DWORD bytes = size - 1;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(path), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || bytes == 0) return REGDB_E_CLASSNOTREG;
  path[bytes] = '\0';
  return S_OK;
}

// The class object of an in-process server, loaded once and held until COM frees it; faults
// count as CoGetClassObject's, the call that does this on the platform.
HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (t_apartmentInits == 0) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (native::CallFails("CoGetClassObject")) return E_OUTOFMEMORY;
  char path[MAX_PATH + 1];
  HRESULT hr = InprocServerPath(clsid, path, sizeof(path));
  if (FAILED(hr)) return hr;
  HMODULE module = LoadLibraryA(path);
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  hr = getClassObject(clsid, riid, object);
  bool heldAlready = false;
  {
    Activation& activation = TheActivation();
    std::lock_guard<std::mutex> guard(activation.lock);
    for (HMODULE held : activation.servers) heldAlready = heldAlready || held == module;
    if (!heldAlready) activation.servers.push_back(module);
  }
  if (heldAlready) FreeLibrary(module);  // COM holds each server once
  return hr;
}

}  // namespace

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID) {
  if (native::CallFails("CoInitialize")) return E_OUTOFMEMORY;
  if (t_apartmentInits++ > 0) return S_FALSE;
  Activation& activation = TheActivation();
  std::lock_guard<std::mutex> guard(activation.lock);
  ++activation.initialisedThreads;
  return S_OK;
}

void WINAPI CoUninitialize() {
  if (t_apartmentInits == 0) return;
  if (--t_apartmentInits > 0) return;
  bool last;
  {
    Activation& activation = TheActivation();
    std::lock_guard<std::mutex> guard(activation.lock);
    last = --activation.initialisedThreads <= 0;
    if (last) activation.initialisedThreads = 0;
  }
  if (last) FreeServers();
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object) {
  g_lastCreationContext = context;
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = GetClassObject(clsid, context, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  return hr;
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) {
  if (native::AllocationFails("CoTaskMemAlloc")) return nullptr;
  void* block = std::malloc(size ? size : 1);
  if (block) ++native::Counters().taskBlocks;
  return block;
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T size) {
  if (!block) return CoTaskMemAlloc(size);
  if (size == 0) {
    CoTaskMemFree(block);
    return nullptr;
  }
  if (native::AllocationFails("CoTaskMemRealloc")) return nullptr;
  ++g_taskReallocations;
  return std::realloc(block, size);
}

void WINAPI CoTaskMemFree(LPVOID block) {
  if (!block) return;
  --native::Counters().taskBlocks;
  std::free(block);
}

HRESULT WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int maxChars) {
  if (maxChars < 39) return 0;
  char ascii[40];
  std::snprintf(ascii, sizeof(ascii), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  for (int i = 0; i < 39; ++i) text[i] = static_cast<WCHAR>(ascii[i]);
  return 39;
}

}  // extern "C"

long testhooks::TaskMemReallocations() { return g_taskReallocations.load(); }

DWORD testhooks::LastCreationContext() { return g_lastCreationContext; }
