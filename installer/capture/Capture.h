// The registration of a DLL captured in a private key: HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER of this process are redirected to fresh subkeys of
//   HKCU\Software\Varnholt\ZAVAbout\Capture\<process id>
// while the DLL's DllRegisterServer runs, and the capture key is deleted again however it ends.
#pragma once

#include <windows.h>

#include <string>

#include "CapturedTree.h"

enum class CaptureStep { kDone, kCaptureKey, kLoad, kEntryPoint, kRegistration, kReadBack };

struct CaptureResult {
  CaptureStep failedStep = CaptureStep::kDone;
  HRESULT code = S_OK;       // the HRESULT, or the Win32 error code for the key, load and read steps
  std::wstring dllPath;      // the DLL's full path as the loader gives it
  CapturedTree hkcr, hklm, hkcu;  // paths relative to each root
};

// Loads `dllPath`, calls its DllRegisterServer into the redirected roots and reads back what it
// wrote. On return the roots are the real ones again and the capture key is gone.
CaptureResult CaptureRegistration(const std::wstring& dllPath);
