// The library's one conversion of a failed Windows call into an HRESULT.
#pragma once

#include "../platform/win32.h"

// 0x80070000 | (code & 0xFFFF) for the thread's last error code; S_OK when that code is 0.
// Not HRESULT_FROM_WIN32, which hands a code with its high bit set back unchanged.
inline HRESULT HResultFromLastError() {
  DWORD code = GetLastError();
  return code == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}
