// The private capture key of one capture, HKCU\Software\Varnholt\ZAVAbout\Capture\<process id>,
// with a root key for each redirected root. Capture keys that their process left behind (killed,
// or crashed) are swept away when the next capture starts; the Capture parent goes when the last
// capture under it ends, whichever capture made it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "../../module/Holders.h"

// The capture's keys beneath HKEY_CURRENT_USER, innermost last; the registration's child opens
// its roots through them.
extern const wchar_t* const kCaptureParents[];
constexpr int kCaptureParentCount = 4;  // Software, Varnholt, ZAVAbout, Capture

// The redirected roots, in the order of their keys under the capture key.
enum CaptureRoot { kClassesRoot, kLocalMachine, kCurrentUser, kUsers, kCaptureRootCount };
extern const wchar_t* const kCaptureRootNames[kCaptureRootCount];

// HKCU\Software\Varnholt\ZAVAbout\Capture\<process id>, relative to HKEY_CURRENT_USER.
std::wstring CaptureKeyPath(DWORD processId);

class CaptureKey {
 public:
  CaptureKey() = default;
  ~CaptureKey() { Delete(); }
  CaptureKey(const CaptureKey&) = delete;
  CaptureKey& operator=(const CaptureKey&) = delete;

  // Sweeps away the keys of captures whose process is gone and creates this process's key afresh
  // with its root keys. Returns the Win32 error code.
  LONG Create();

  HKEY root(CaptureRoot root) const { return roots_[root].get(); }

 private:
  LONG CreateOnce();
  void Delete();

  // Software, Varnholt, ZAVAbout, Capture, open while the capture runs.
  RegistryKey parents_[kCaptureParentCount];
  bool madeCompanyKey_ = false;
  RegistryKey processKey_;
  RegistryKey roots_[kCaptureRootCount];
};
