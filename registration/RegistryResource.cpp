#include "RegistryResource.h"

#include <cstring>

#include "../module/Holders.h"
#include "../module/LastError.h"
#include "RegistryScript.h"

namespace {

// The HRESULT of a resource call that failed: a call that left no error code behind still fails,
// so that nothing unread is ever reported as registered.
HRESULT ResourceFailure() {
  HRESULT hr = HResultFromLastError();
  return FAILED(hr) ? hr : E_FAIL;
}

}  // namespace

HRESULT ApplyRegistryResource(const ModuleState* state, WORD resourceId, BOOL registering) {
  ReplacementMap replacements;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(state->instance, path, MAX_PATH);
  path[MAX_PATH - 1] = '\0';
  // The path goes ANSI -> UTF-16 -> ANSI on purpose: the module's name comes in ANSI, the
  // replacement map and RunRegistryResource take UTF-16 as their other callers hand it, and both
  // RunRegistryResource's data-file load and the expanded script (the map's value turned into ANSI
  // once more) are ANSI. Each step is the interface's own; a name that the ANSI code page wrote
  // comes back from UTF-16 as it was.
  WCHAR widePath[MAX_PATH] = {};
  MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH);
  // The script puts %MODULE% between single quotes, where the interpreter reads '' as one quote.
  WCHAR quotedPath[2 * MAX_PATH + 1];
  DoubleSingleQuotes(widePath, quotedPath);
  // A pair that could not be added makes the script fail where it names %MODULE%.
  replacements.Add(L"Module", quotedPath);
  HRESULT hr = RunRegistryResource(replacements, widePath, resourceId, L"REGISTRY", registering);
  replacements.Clear();
  replacements.Destroy();
  return hr;
}

void DoubleSingleQuotes(LPCWSTR text, LPWSTR quoted) {
  for (; *text; ++text) {
    if (*text == L'\'') *quoted++ = L'\'';
    *quoted++ = *text;
  }
  *quoted = L'\0';
}

HRESULT RunRegistryResource(const ReplacementMap& replacements, LPCWSTR modulePath, WORD resourceId,
                            LPCWSTR typeName, BOOL registering) {
  char type[MAX_PATH] = {};
  WideCharToMultiByte(CP_ACP, 0, typeName, -1, type, MAX_PATH, nullptr, nullptr);
  type[MAX_PATH - 1] = '\0';
  char path[MAX_PATH] = {};
  WideCharToMultiByte(CP_ACP, 0, modulePath, -1, path, MAX_PATH, nullptr, nullptr);
  path[MAX_PATH - 1] = '\0';

  // As data only: the library's own code is not mapped a second time and nothing of it runs.
  LibraryModule data(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!data.get()) return ResourceFailure();
  HRSRC found = FindResourceA(data.get(), MAKEINTRESOURCEA(resourceId), type);
  if (!found) return ResourceFailure();
  HGLOBAL loaded = LoadResource(data.get(), found);
  if (!loaded) return ResourceFailure();
  DWORD size = SizeofResource(data.get(), found);
  // SizeofResource answers 0 when it fails; an empty script would register nothing.
  if (size == 0) return ResourceFailure();
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(loaded));
  if (!bytes) return ResourceFailure();

  // The resource carries no terminator: the interpreter gets the bytes and one zero byte.
  TaskMemory<char> text(static_cast<char*>(CoTaskMemAlloc(static_cast<SIZE_T>(size) + 1)));
  if (!text.get()) return E_OUTOFMEMORY;
  std::memcpy(text.get(), bytes, size);
  text.get()[size] = '\0';

  RegistryScript script(&replacements);
  return script.Run(text.get(), registering);
}
