#include "ModuleState.h"

#include <new>

ModuleState* activeModule = nullptr;

HRESULT InitModule(ModuleState* state, ObjectMapEntry* objectMap, HINSTANCE instance) {
  state->objectMap = objectMap;
  state->lockCount = 0;
  state->instance = instance;
  state->typeLibInstance = instance;
  InitializeCriticalSection(&state->moduleLock);
  InitializeCriticalSection(&state->classObjectLock);
  state->termList = nullptr;
  for (ObjectMapEntry* row = state->objectMap; row->classId; ++row) row->classInitTerm(kStarting);
  return S_OK;
}

HRESULT TermModule(ModuleState* state) {
  for (ObjectMapEntry* row = state->objectMap; row->classId; ++row) {
    if (row->classObject) row->classObject->Release();
    row->classObject = nullptr;
    row->classInitTerm(kEnding);
  }
  DeleteCriticalSection(&state->moduleLock);
  DeleteCriticalSection(&state->classObjectLock);
  TermFunctionNode* node = state->termList;
  while (node) {
    TermFunctionNode* next = node->next;
    node->function(node->argument);
    delete node;
    node = next;
  }
  state->termList = nullptr;
  return S_OK;
}

HRESULT AddTermFunction(ModuleState* state, TermFunction function, void* argument) {
  TermFunctionNode* node = new (std::nothrow) TermFunctionNode;
  if (!node) return E_OUTOFMEMORY;
  node->function = function;
  node->argument = argument;
  EnterCriticalSection(&state->moduleLock);
  node->next = state->termList;
  state->termList = node;
  LeaveCriticalSection(&state->moduleLock);
  return S_OK;
}

namespace {

// The cached class object, read without the lock: the pointer is published atomically.
IUnknown* CachedClassObject(ObjectMapEntry* row) {
  return static_cast<IUnknown*>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&row->classObject), nullptr, nullptr));
}

}  // namespace

HRESULT GetModuleClassObject(ModuleState* state, REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HRESULT hr = S_OK;
  ObjectMapEntry* row = state->objectMap;
  for (; row->classId; ++row) {
    if (row->classObjectCreator && IsEqualCLSID(*row->classId, clsid)) break;
  }
  if (row->classId) {
    if (!CachedClassObject(row)) {
      EnterCriticalSection(&state->classObjectLock);
      if (!CachedClassObject(row)) {
        IUnknown* created = nullptr;
        hr = row->classObjectCreator(row->instanceCreator, IID_IUnknown, reinterpret_cast<void**>(&created));
        if (created) InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&row->classObject), created);
      }
      LeaveCriticalSection(&state->classObjectLock);
    }
    IUnknown* classObject = CachedClassObject(row);
    if (classObject) hr = classObject->QueryInterface(iid, out);
  }
  if (!*out && hr == S_OK) return CLASS_E_CLASSNOTAVAILABLE;
  return hr;
}

LONG ReadLockCount(const ModuleState* state) {
  return InterlockedCompareExchange(const_cast<LONG volatile*>(&state->lockCount), 0, 0);
}
