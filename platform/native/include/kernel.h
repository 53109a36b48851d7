// KERNEL32 and the text routines of USER32 for the native build: interlocked counters, critical
// sections, the last error, strings and code pages, modules and resources.
#pragma once

#include "base.h"

// Interlocked counters.
extern "C" LONG WINAPI InterlockedIncrement(LONG volatile* addend);
extern "C" LONG WINAPI InterlockedDecrement(LONG volatile* addend);
extern "C" LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
extern "C" PVOID WINAPI InterlockedExchangePointer(PVOID volatile* target, PVOID value);
extern "C" PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                                          PVOID comparand);

// Critical sections: recursive, as on Windows. The storage lives inside the structure, so
// initialisation allocates nothing and cannot fail.
struct CRITICAL_SECTION {
  alignas(16) unsigned char opaque[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);

// The thread's last error.
extern "C" DWORD WINAPI GetLastError();
extern "C" void WINAPI SetLastError(DWORD code);

// Strings.
extern "C" int WINAPI lstrlenA(LPCSTR text);
extern "C" int WINAPI lstrlenW(LPCWSTR text);
extern "C" LPSTR WINAPI lstrcpyA(LPSTR destination, LPCSTR source);
extern "C" LPWSTR WINAPI lstrcpyW(LPWSTR destination, LPCWSTR source);
extern "C" LPSTR WINAPI lstrcpynA(LPSTR destination, LPCSTR source, int maxCount);
extern "C" LPSTR WINAPI lstrcatA(LPSTR destination, LPCSTR source);
extern "C" int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
extern "C" int WINAPIV wsprintfA(LPSTR destination, LPCSTR format, ...);

// Code pages. CP_ACP is the settable ANSI code page (1252 unless a test chose 932 or 65001),
// CP_OEMCP the OEM code page beside it.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
extern "C" UINT WINAPI GetACP();
extern "C" UINT WINAPI GetOEMCP();
extern "C" BOOL WINAPI IsDBCSLeadByte(BYTE testChar);
extern "C" LPSTR WINAPI CharNextA(LPCSTR current);
extern "C" LPSTR WINAPI CharLowerA(LPSTR text);
// The conversions' flags; any other bit is ERROR_INVALID_FLAGS, as are MB_PRECOMPOSED with
// MB_COMPOSITE and, for UTF-8, every flag but the invalid-characters one.
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes,
                                          LPWSTR destination, int destinationChars);
extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars,
                                          LPSTR destination, int destinationBytes, LPCSTR defaultChar,
                                          LPBOOL usedDefaultChar);

// Modules. A module handle points at a module of the layer's table (see testhooks.h).
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
extern "C" HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
extern "C" BOOL WINAPI FreeLibrary(HMODULE module);
extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
// The layer's kernel32.dll, always loaded, exports GetModuleHandleExA, which the library looks up
// at run time. A module of the layer has no code of its own, so FROM_ADDRESS knows it by its handle.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
extern "C" BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);
extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
extern "C" BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);
extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);

// The layer runs as a 64-bit process, never under WoW64: IsWow64Process answers FALSE for it.
extern "C" HANDLE WINAPI GetCurrentProcess();
extern "C" BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64);

// Resources, served from the module's compiled .res file.
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)
extern "C" HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
extern "C" HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
extern "C" LPVOID WINAPI LockResource(HGLOBAL data);
extern "C" DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
extern "C" int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

// Global memory, as the clipboard takes it: a movable block is locked for its address.
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
extern "C" HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
extern "C" LPVOID WINAPI GlobalLock(HGLOBAL block);
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL block);
extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL block);
// Null when the block was freed; the block itself when it is no block.
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL block);
extern "C" void WINAPI CopyMemory(PVOID destination, const void* source, SIZE_T bytes);
