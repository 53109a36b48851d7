#include "VersionLibrary.h"

SystemLibrary versionLibrary = {"version.dll", nullptr};

namespace {

// One slot per bound function, cleared together when the library detaches.
struct BoundFunctions {
  FARPROC volatile GetFileVersionInfoSizeA;
  FARPROC volatile GetFileVersionInfoA;
  FARPROC volatile VerQueryValueA;
};
BoundFunctions bound;

template <class Function>
Function BindAs(FARPROC volatile* slot, const char* name) {
  return BindSystemFunctionAs<Function>(&versionLibrary, slot, name);
}

}  // namespace

namespace version {

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  typedef DWORD(WINAPI * Function)(LPCSTR, LPDWORD);
  Function function = BindAs<Function>(&bound.GetFileVersionInfoSizeA, "GetFileVersionInfoSizeA");
  if (!function) {
    if (handle) *handle = 0;
    return 0;
  }
  return function(fileName, handle);
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data) {
  typedef BOOL(WINAPI * Function)(LPCSTR, DWORD, DWORD, LPVOID);
  Function function = BindAs<Function>(&bound.GetFileVersionInfoA, "GetFileVersionInfoA");
  return function ? function(fileName, handle, size, data) : FALSE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  typedef BOOL(WINAPI * Function)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  Function function = BindAs<Function>(&bound.VerQueryValueA, "VerQueryValueA");
  return function ? function(block, subBlock, buffer, length) : FALSE;
}

}  // namespace version

void UnbindVersion() {
  bound = BoundFunctions();
  ForgetSystemLibrary(&versionLibrary);
}
