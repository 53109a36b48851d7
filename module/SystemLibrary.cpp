#include "SystemLibrary.h"

namespace {

// By the full path in the system directory: a bare name, even with LOAD_LIBRARY_SEARCH_SYSTEM32,
// answers with any loaded module of the same base name, wherever it was loaded from. The flag
// still keeps the module's own dependencies in the system directory; a loader that predates it
// (Vista and 7 without their loader update) rejects it with ERROR_INVALID_PARAMETER, and only
// then is the path loaded without it.
HMODULE LoadFromSystemDirectory(const char* fileName) {
  char path[MAX_PATH];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (!length) return nullptr;  // with the call's own error
  // The directory, a backslash, the name and the terminator must fit.
  if (length + 1 + lstrlenA(fileName) >= MAX_PATH) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
  path[length] = '\\';
  lstrcpyA(path + length + 1, fileName);
  HMODULE loaded = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (loaded || GetLastError() != ERROR_INVALID_PARAMETER) return loaded;
  return LoadLibraryExA(path, nullptr, 0);
}

typedef BOOL(WINAPI* GetModuleHandleExFunction)(DWORD, LPCSTR, HMODULE*);

// Pins the module for the life of the process, so that its reference count no longer matters.
// GetModuleHandleExA is looked up at run time: where kernel32 lacks it, false, and the caller
// keeps the load's reference instead.
bool PinForTheProcess(HMODULE module) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");  // in every process
  GetModuleHandleExFunction getModuleHandleEx = reinterpret_cast<GetModuleHandleExFunction>(
      reinterpret_cast<void (*)()>(kernel ? GetProcAddress(kernel, "GetModuleHandleExA") : nullptr));
  if (!getModuleHandleEx) return false;
  HMODULE pinned = nullptr;
  // By address, so that the module pinned is the one just loaded and not another of its name.
  return getModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(module), &pinned) != FALSE;
}

HMODULE BoundModule(SystemLibrary* library) {
  return static_cast<HMODULE>(
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&library->module), nullptr, nullptr));
}

}  // namespace

HMODULE BindSystemLibrary(SystemLibrary* library) {
  HMODULE bound = BoundModule(library);
  if (bound) return bound;
  HMODULE loaded = LoadFromSystemDirectory(library->fileName);
  if (!loaded) return nullptr;
  const bool pinned = PinForTheProcess(loaded);
  PVOID previous =
      InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&library->module), loaded, nullptr);
  // A pinned module needs no reference of its own, so the load's goes back at once: however often
  // the library comes and goes, the module's count stays the same. Unpinned, the first binding
  // keeps its reference for the process, and a thread that lost the race gives back its own.
  if (pinned || previous) FreeLibrary(loaded);
  return previous ? static_cast<HMODULE>(previous) : loaded;
}

FARPROC BindSystemFunction(SystemLibrary* library, FARPROC volatile* slot, const char* name) {
  FARPROC function = *slot;
  if (function) return function;
  HMODULE module = BindSystemLibrary(library);
  if (!module) return nullptr;
  function = GetProcAddress(module, name);
  if (function) InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(slot), reinterpret_cast<PVOID>(function));
  return function;
}

void ForgetSystemLibrary(SystemLibrary* library) {
  // The module is not given back, not even at a dynamic unload: what the library handed out may
  // still live in it, and FreeLibrary inside DllMain is unsafe besides.
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&library->module), nullptr);
}
