// A kernel object from CreateEvent, CreatePipe, CreateProcess or OpenProcess, whose failure value is
// null, closed with CloseHandle.
#pragma once

#include <windows.h>

#include "../../module/Holders.h"

struct ObjectHandlePolicy {
  typedef HANDLE Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle object) { CloseHandle(object); }
};
typedef UniqueHandle<ObjectHandlePolicy> ObjectHandle;
