/* Someone else's version.dll, planted beside a program: its file-version functions answer "no
   version" for every file, and it counts the narrow calls, which only a caller that took this
   copy for VERSION makes. The wide ones are there because Wine's user32 imports them. */
#include <windows.h>

static LONG narrowCalls;

__declspec(dllexport) LONG WINAPI PlantedNarrowCalls(void) { return narrowCalls; }

__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR name, LPDWORD handle) {
  InterlockedIncrement(&narrowCalls);
  if (handle) *handle = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoA(LPCSTR name, DWORD handle, DWORD size, LPVOID data) {
  InterlockedIncrement(&narrowCalls);
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  InterlockedIncrement(&narrowCalls);
  return FALSE;
}
__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle) {
  if (handle) *handle = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoW(LPCWSTR name, DWORD handle, DWORD size, LPVOID data) {
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
  return FALSE;
}
