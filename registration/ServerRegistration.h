// Self-registration: the two exports and the walks over the class table beneath them.
#pragma once

#include "../module/ModuleState.h"
#include "../platform/win32.h"

// Registers every class of the table and then the type library: S_OK or the first failure.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer();
// Removes what DllRegisterServer wrote, going on past every failure: always S_OK.
extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer();

// Applies each row's registry script and categories, rows whose description gives a text passed
// over; stops at the first failure. Then, if asked, registers the type library and returns its
// result. E_INVALIDARG without a record. Every row must supply updateRegistry.
HRESULT RegisterClassTable(const ModuleState* state, BOOL registerTypeLibrary);
// The flag of both walks that takes the type library with the classes.
constexpr BOOL kWithTypeLibrary = TRUE;
constexpr BOOL kClassesOnly = FALSE;
// The same walk in removal mode, ignoring every failure: S_OK, E_INVALIDARG without a record.
HRESULT UnregisterClassTable(const ModuleState* state, BOOL unregisterTypeLibrary);
