// The type library in the library's own file (or in the ".tlb" file beside it), recorded with
// the platform at registration and removed again at unregistration.
#pragma once

#include "../module/ModuleState.h"
#include "../platform/win32.h"

// Loads the type library of the file of `state->typeLibInstance`, else of the same path with
// the extension ".tlb". On success *path is the file that was loaded (the caller frees it with
// SysFreeString) and *typeLib the library; on failure both are null.
HRESULT LoadModuleTypeLibrary(const ModuleState* state, BSTR* path, ITypeLib** typeLib);
// Records the module's type library with its file and the directory of that file.
HRESULT RegisterModuleTypeLibrary(const ModuleState* state);
// Removes the module's type-library registration through oleaut32's UnRegisterTypeLib when that
// export exists; only a library that cannot be loaded or read is reported.
HRESULT UnregisterModuleTypeLibrary(const ModuleState* state);
// Removes what of the type library's registration is this registry view's alone, for a library
// whose build of the other bitness is still registered: the path key of its platform
// (TypeLib\{LIBID}\<version>\<lcid>\win32 or win64) and, in this view, the Interface keys of its
// interfaces that name this library. The keys both views share (the library's name, FLAGS,
// HELPDIR) stay for the other build. Only a library that cannot be loaded or read is reported.
HRESULT UnregisterModuleTypeLibraryOfView(const ModuleState* state);
// The UTF-16 units of `path` up to and including its last "\", "/" or ":"; 0 without one.
int HelpDirectoryLength(LPCWSTR path);
