// An instance that stands alone: the class's object followed by its reference count. The class
// supplies its interface table and every method beyond IUnknown; this supplies IUnknown on every
// interface (the compiler's thunks find the object's start from a second interface).
#pragma once

#include <new>

#include "InterfaceTable.h"
#include "ModuleState.h"

template <class Class>
class StandaloneObject final : public Class {
 public:
  // Every instance holds the library loaded from construction to destruction.
  StandaloneObject() { InterlockedIncrement(&activeModule->lockCount); }
  ~StandaloneObject() { InterlockedDecrement(&activeModule->lockCount); }
  StandaloneObject(const StandaloneObject&) = delete;
  StandaloneObject& operator=(const StandaloneObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    return QueryFromTable(static_cast<Class*>(this), Class::interfaceTable, iid, out);
  }
  // Plain counts: the class lives in a single-threaded apartment.
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refCount); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG count = --refCount;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

 private:
  LONG refCount = 0;
};

// A new standalone instance asked for `iid`; one that cannot answer is destroyed at once.
template <class Class>
HRESULT CreateStandalone(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  StandaloneObject<Class>* object = new (std::nothrow) StandaloneObject<Class>;
  if (!object) return E_OUTOFMEMORY;
  object->AddRef();
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}
