// The registration of a DLL captured in a private key: HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE,
// HKEY_CURRENT_USER and HKEY_USERS are redirected to fresh subkeys of
//   HKCU\Software\Varnholt\ZAVAbout\Capture\<process id>
// in a child process that loads the DLL and calls its DllRegisterServer, so that a DLL that crashes
// or ends its process cannot take the capture with it; the capture key is deleted again however it
// ends.
#pragma once

#include <windows.h>

#include <string>

#include "CapturedTree.h"

enum class CaptureStep {
  kDone,
  kCaptureKey,
  kWatch,               // the real registry beyond the redirection could not be watched
  kChild,               // the child could not start, or could not set up its redirection
  kLoad,
  kEntryPoint,
  kCrashed,             // `code` is the exception code
  kEnded,               // the child ended without its report; `code` is its exit code
  kRealRegistryChanged, // `changedRealKey` names the real key that changed while the child ran
  kRegistration,
  kUsersWritten,        // the registration wrote beneath HKEY_USERS, which no installer carries
  kReadBack,
  kNothingRegistered,
};

struct CaptureResult {
  CaptureStep failedStep = CaptureStep::kDone;
  HRESULT code = S_OK;       // the HRESULT, or the Win32 error code for the key, load and read steps
  std::wstring dllPath;      // the DLL's full path as the loader gives it
  std::wstring changedRealKey;
  CapturedTree hkcr, hklm, hkcu, hku;  // paths relative to each root
};

// Loads `dllPath` in a child process, calls its DllRegisterServer into the redirected roots and
// reads back what it wrote. On return the capture key is gone.
CaptureResult CaptureRegistration(const std::wstring& dllPath);
