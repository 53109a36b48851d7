// What the registration's child process tells the capture, as records on an inherited pipe. The
// child writes one record when its registration ends, or when its DLL crashes; a child that ends
// without one was ended by its DLL (ExitProcess, or a crash that no filter saw).
#pragma once

#include <windows.h>

#include <string>

enum class ChildOutcome : DWORD {
  kRegistered = 1,  // DllRegisterServer returned: `code` is its HRESULT
  kSetupFailed,     // the child could not redirect its roots into the capture key: a Win32 code
  kLoadFailed,      // the DLL did not load: a Win32 code
  kNoEntryPoint,    // the DLL has no DllRegisterServer: a Win32 code
  kCrashed,         // an exception no one handled: `code` is the exception code
};

struct ChildReport {
  ChildOutcome outcome = ChildOutcome::kRegistered;
  DWORD code = 0;
  std::wstring dllPath;  // the DLL's full path as the loader gives it, once loaded
};

// Writes one record; it makes no allocation, so that an exception filter may call it.
bool WriteChildReport(HANDLE pipe, ChildOutcome outcome, DWORD code, const wchar_t* dllPath = L"");

// The last whole record in `bytes`, everything the child wrote; false when there is none.
bool LastChildReport(const std::string& bytes, ChildReport* report);
