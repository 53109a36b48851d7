// The class object of a class-table row: IClassFactory over the row's instance creator. Its own
// count and the module lock count move together, so that only references beyond the class
// table's own one hold the library loaded.
#pragma once

#include "InterfaceTable.h"
#include "ModuleState.h"

class ClassFactory final : public IClassFactory {
 public:
  static const InterfaceTableEntry interfaceTable[];

  explicit ClassFactory(InstanceCreatorFunction instanceCreator);
  ~ClassFactory();
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  // The rise to 2 raises the module lock count; the fall to 1 lowers it.
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // CLASS_E_NOAGGREGATION for an outer object with any interface but IUnknown.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  // Raises or lowers the module lock count, with no lower bound; always S_OK.
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  LONG refCount = 0;
  InstanceCreatorFunction instanceCreator;
  CRITICAL_SECTION lock;  // each change of refCount and of lockCount is one step
};

// The classObjectCreator of a class-table row: a new ClassFactory asked for `iid`.
HRESULT CreateClassFactory(InstanceCreatorFunction instanceCreator, REFIID iid, void** out);
