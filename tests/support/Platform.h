// What a test may need to know about the platform it runs on.
#pragma once

#include "platform/win32.h"

// True in a Windows program running under Wine (ntdll exports wine_get_version).
inline bool RunningUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}
