// An instance inside an aggregate: a shell with its own non-delegating IUnknown and count, and
// the class's object, whose IUnknown on every interface delegates to the outer object.
#pragma once

#include <new>

#include "InterfaceTable.h"
#include "ModuleState.h"

// The class's object with the outer object's IUnknown in its one slot.
template <class Class>
class ContainedObject final : public Class {
 public:
  explicit ContainedObject(IUnknown* outer) : outer(outer) {}
  ContainedObject(const ContainedObject&) = delete;
  ContainedObject& operator=(const ContainedObject&) = delete;

  // The outer object answers first; what it refuses and the class lists is still answered here.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    HRESULT hr = outer->QueryInterface(iid, out);
    if (SUCCEEDED(hr) || outer == FirstInterface()) return hr;
    return QueryFromTable(static_cast<Class*>(this), Class::interfaceTable, iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return outer->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return outer->Release(); }

 private:
  IUnknown* FirstInterface() {
    return reinterpret_cast<IUnknown*>(reinterpret_cast<char*>(static_cast<Class*>(this)) +
                                       Class::interfaceTable[0].position);
  }

  IUnknown* outer;  // not AddRef'd: the outer object owns the shell, not the other way round
};

template <class Class>
class AggregatedObject final : public IUnknown {
 public:
  // The shell holds the library loaded from construction to destruction.
  explicit AggregatedObject(IUnknown* outer) : contained(outer) { InterlockedIncrement(&activeModule->lockCount); }
  ~AggregatedObject() { InterlockedDecrement(&activeModule->lockCount); }
  AggregatedObject(const AggregatedObject&) = delete;
  AggregatedObject& operator=(const AggregatedObject&) = delete;

  // IUnknown is the shell itself; every other interface is the contained object's.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!IsEqualIID(iid, IID_IUnknown))
      return QueryFromTable(static_cast<Class*>(&contained), Class::interfaceTable, iid, out);
    if (!out) return E_POINTER;
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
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
  ContainedObject<Class> contained;
};

// A new shell for `outer`, asked for `iid`. Only IUnknown can be handed out: any other interface
// counts on the outer object, so the shell would go with the creator's own reference.
template <class Class>
HRESULT CreateAggregated(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  AggregatedObject<Class>* shell = new (std::nothrow) AggregatedObject<Class>(outer);
  if (!shell) return E_OUTOFMEMORY;
  shell->AddRef();
  HRESULT hr = shell->QueryInterface(iid, out);
  shell->Release();
  return hr;
}
