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

// Where the compiler put the Interface base inside Class, measured as the platform's own
// QueryInterface tables measure it: on a non-null address, since a cast of null stays null.
// The probe is no object, so the sanitizers' alignment and dynamic-type checks are off here;
// it is aligned for any class.
template <class Class, class Interface>
__attribute__((no_sanitize("alignment", "vptr"))) DWORD InterfacePosition() {
  const ULONG_PTR probe = 0x1000;
  return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(static_cast<Interface*>(reinterpret_cast<Class*>(probe))) -
                            probe);
}
