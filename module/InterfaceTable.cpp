#include "InterfaceTable.h"

namespace {

// The interface whose pointer lies at the row's position: its address is the interface pointer.
IUnknown* InterfaceAt(void* object, const InterfaceTableEntry& row) {
  return reinterpret_cast<IUnknown*>(static_cast<char*>(object) + row.position);
}

HRESULT Hand(IUnknown* found, void** out) {
  found->AddRef();
  *out = found;
  return S_OK;
}

}  // namespace

HRESULT QueryFromTable(void* object, const InterfaceTableEntry* table, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The identity: the first row's interface, whatever that row's own identifier.
  if (IsEqualIID(iid, IID_IUnknown)) return Hand(InterfaceAt(object, table[0]), out);
  for (const InterfaceTableEntry* row = table; row->kind != kEndOfTable; ++row) {
    if (IsEqualIID(*row->iid, iid)) return Hand(InterfaceAt(object, *row), out);
  }
  return E_NOINTERFACE;
}
