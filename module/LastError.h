// The library's one conversion of a failed Windows call into an HRESULT.
#pragma once

#include "../platform/win32.h"

// 0x80070000 | (code & 0xFFFF) for the thread's last error code; S_OK when that code is 0.
inline HRESULT HResultFromLastError() { return HRESULT_FROM_WIN32(GetLastError()); }
