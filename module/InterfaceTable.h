// The table-driven QueryInterface of every object of the library: a static array of interface
// identifier, position and kind, ended by a row of kind 0. The first row is the identity.
#pragma once

#include "../platform/win32.h"

constexpr DWORD kEndOfTable = 0;
constexpr DWORD kInterfaceAtPosition = 1;  // the interface pointer lies at `position`

struct InterfaceTableEntry {
  const IID* iid;
  DWORD position;  // bytes from the object's start to the interface pointer
  DWORD kind;
};

// IID_IUnknown answers the first row's interface; otherwise the first row whose iid equals `iid`.
// E_POINTER for a null out, E_NOINTERFACE (with *out null) for an interface the table lacks.
HRESULT QueryFromTable(void* object, const InterfaceTableEntry* table, REFIID iid, void** out);

// Where the compiler put the Interface base inside `object`, measured on a real object, so that
// no position is ever written by hand.
template <class Interface, class Class>
DWORD InterfacePositionOf(const Class& object) {
  return static_cast<DWORD>(reinterpret_cast<const char*>(static_cast<const Interface*>(&object)) -
                            reinterpret_cast<const char*>(&object));
}

// The same for a class part whose IUnknown the object wrappers supply: measured on a trivial
// final class that completes it.
template <class Class, class Interface>
DWORD InterfacePosition() {
  struct Probe final : Class {
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
  };
  const Probe probe;
  return InterfacePositionOf<Interface, Class>(probe);
}
