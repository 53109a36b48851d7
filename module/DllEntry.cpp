/*
 * Sets up the DLL's single module record at process attach, tears it down at detach, and answers
 * both COM exports from it.
 */
#include "DllEntry.h"

#include "ClassTable.h"
#include "ModuleState.h"
#include "OleAut.h"

namespace {
ModuleState moduleState;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    activeModule = &moduleState;
    moduleState.size = kModuleStateSize;
    InitModule(&moduleState, objectMap, instance);
    // Thread attach and detach have no branch above, so their notifications are switched off.
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    // The termination list releases type information, which still needs oleaut32.
    TermModule(&moduleState);
    UnbindOleAut();
  }
  return TRUE;
}

// A single extra factory reference makes the count 1 and the answer S_FALSE.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return ReadLockCount(&moduleState) == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  return GetModuleClassObject(&moduleState, clsid, iid, out);
}
