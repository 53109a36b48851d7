/*
 * Makes instances through the creator function given at construction and ties the module lock
 * count to the references held on the factory. CreateClassFactory starts from a count of 0, which
 * the first successful QueryInterface raises to 1. A second reference takes one module lock, and
 * falling back to 1 gives it up.
 */
#include "ClassFactory.h"

#include <new>

const InterfaceTableEntry ClassFactory::interfaceTable[] = {
    {&IID_IClassFactory, InterfacePosition<ClassFactory, IClassFactory>(), kInterfaceAtPosition},
    {nullptr, 0, kEndOfTable},
};

ClassFactory::ClassFactory(InstanceCreatorFunction instanceCreator) : instanceCreator(instanceCreator) {
  InitializeCriticalSection(&lock);
}

ClassFactory::~ClassFactory() { DeleteCriticalSection(&lock); }

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** out) {
  return QueryFromTable(this, interfaceTable, iid, out);
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() {
  EnterCriticalSection(&lock);
  LONG count = InterlockedIncrement(&refCount);
  // Going from 2 to 3 adds nothing here, so a factory contributes one module lock however many
  // further references it has.
  if (count == 2) InterlockedIncrement(&activeModule->lockCount);
  LeaveCriticalSection(&lock);
  return static_cast<ULONG>(count);
}

STDMETHODIMP_(ULONG) ClassFactory::Release() {
  EnterCriticalSection(&lock);
  LONG count = InterlockedDecrement(&refCount);
  if (count == 1) InterlockedDecrement(&activeModule->lockCount);
  LeaveCriticalSection(&lock);
  // The lock is part of the object, so it is left before the object goes.
  if (count == 0) delete this;
  // `count` is a local copy, since the member may have gone with the object by now.
  return static_cast<ULONG>(count);
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  return instanceCreator(outer, iid, out);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    // The parameter hides the critical section of the same name, so the interlocked call alone
    // makes this change atomic.
    InterlockedIncrement(&activeModule->lockCount);
  } else {
    InterlockedDecrement(&activeModule->lockCount);
  }
  return S_OK;
}

HRESULT CreateClassFactory(InstanceCreatorFunction instanceCreator, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ClassFactory* factory = new (std::nothrow) ClassFactory(instanceCreator);
  if (!factory) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(iid, out);
  // Never referenced when its first QueryInterface fails: destroyed at once.
  if (FAILED(hr)) delete factory;
  return hr;
}
