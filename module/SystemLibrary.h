// A DLL of the system directory that the library binds at run time instead of importing it: loaded
// on first use by its full path there, so that no file of that name elsewhere can stand in for it,
// and kept for the life of the process. Its functions are looked up once each.
#pragma once

#include "../platform/win32.h"

struct SystemLibrary {
  const char* fileName;     // the file's name in the system directory, such as "oleaut32.dll"
  HMODULE volatile module;  // null until bound; forgotten at detach while the module stays
};

// The module, loaded on the first call; null with the loader's last error.
HMODULE BindSystemLibrary(SystemLibrary* library);
// The address of one export, looked up once into `slot`; null with the loader's last error.
FARPROC BindSystemFunction(SystemLibrary* library, FARPROC volatile* slot, const char* name);
// Forgets the module at detach. The module itself stays loaded for the process.
void ForgetSystemLibrary(SystemLibrary* library);

template <class Function>
Function BindSystemFunctionAs(SystemLibrary* library, FARPROC volatile* slot, const char* name) {
  // Through void (*)(), the one function type that every other converts to without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(BindSystemFunction(library, slot, name)));
}
