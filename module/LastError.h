// The library's one conversion of a failed Windows call into an HRESULT.
#pragma once

#include "../platform/win32.h"

// 0x80070000 | (code & 0xFFFF) for the thread's last error code; S_OK when that code is 0.
// A code that has the high bit set (an HRESULT or NTSTATUS left behind) is folded the same way.
inline HRESULT HResultFromLastError() {
  DWORD code = GetLastError();
  return code ? static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu)) : S_OK;
}
