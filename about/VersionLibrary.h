// VERSION, bound on first use from the system directory rather than imported: VERSION is no
// known DLL, so an import would be found through the loading program's search order, which
// starts in the program's own folder. Each function keeps the platform's name and signature;
// when version.dll or the function cannot be bound, it answers as for a file without a version
// block (0 or FALSE, with the loader's last error).
#pragma once

#include "../module/SystemLibrary.h"
#include "../platform/win32.h"

namespace version {

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);

}  // namespace version

// The binding of version.dll: its module is null until the first call.
extern SystemLibrary versionLibrary;

// Forgets every bound function at process detach; version.dll stays loaded for the process.
void UnbindVersion();
