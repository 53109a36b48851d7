#include "Capture.h"

#include <set>
#include <string>
#include <vector>

#include "../../module/Holders.h"
#include "CaptureKey.h"
#include "ReadBack.h"
#include "RealRegistryWatch.h"
#include "RegistrationChild.h"

namespace {

// The registry view of HKEY_CLASSES_ROOT that is not this process's own: the 32-bit one from a
// 64-bit process, the 64-bit one from a 32-bit process of a 64-bit Windows; 0 in a 32-bit Windows,
// which has one view.
REGSAM OtherView() {
  if (sizeof(void*) == 8) return KEY_WOW64_32KEY;
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) return KEY_WOW64_64KEY;
  return 0;
}

// In a 64-bit Windows oleaut32 may record a type library's interfaces in the other view as well
// (Wine's does), and that write does not follow the redirected roots: it lands in the real
// registry. The other view's Interface keys are listed before the registration; those the
// registration added there are removed after it.
class OtherViewInterfaces {
 public:
  OtherViewInterfaces() = default;
  OtherViewInterfaces(const OtherViewInterfaces&) = delete;
  OtherViewInterfaces& operator=(const OtherViewInterfaces&) = delete;

  void List() {
    view_ = OtherView();
    if (!view_) return;
    RegistryKey interfaces;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Interface", 0, KEY_READ | view_, interfaces.put()) != ERROR_SUCCESS) return;
    WCHAR name[256];
    for (DWORD index = 0;; ++index) {
      DWORD length = ARRAYSIZE(name);
      if (RegEnumKeyExW(interfaces.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      before_.insert(Lowered(name));
    }
    listed_ = true;
  }

  // Removes from the other view each Interface key of `hkcr` (the captured classes root, its paths
  // relative to the root) that was not there before.
  void RemoveAdded(const CapturedTree& hkcr) {
    if (!listed_) return;
    static const std::wstring kPrefix = L"Interface\\";
    RegistryKey interfaces;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Interface", 0, KEY_ALL_ACCESS | view_, interfaces.put()) != ERROR_SUCCESS)
      return;
    for (const CapturedKey& key : hkcr) {
      if (key.path.compare(0, kPrefix.size(), kPrefix) != 0) continue;
      std::wstring name = key.path.substr(kPrefix.size());
      if (name.empty() || name.find(L'\\') != std::wstring::npos) continue;
      if (before_.count(Lowered(name))) continue;
      RegDeleteTreeW(interfaces.get(), name.c_str());
    }
  }

 private:
  static std::wstring Lowered(std::wstring name) {
    CharLowerBuffW(&name[0], static_cast<DWORD>(name.size()));
    return name;
  }

  REGSAM view_ = 0;
  bool listed_ = false;
  std::set<std::wstring> before_;
};

CaptureResult Failed(CaptureResult result, CaptureStep step, HRESULT code) {
  result.failedStep = step;
  result.code = code;
  return result;
}

}  // namespace

CaptureResult CaptureRegistration(const std::wstring& dllPath) {
  CaptureResult result;
  result.dllPath = dllPath;
  CaptureKey key;
  LONG rc = key.Create();
  if (rc != ERROR_SUCCESS) return Failed(std::move(result), CaptureStep::kCaptureKey, rc);
  OtherViewInterfaces otherView;
  otherView.List();
  // Watched from before the child starts to after it has ended, however it ends.
  RealRegistryWatch realRegistry;
  rc = realRegistry.Start();
  if (rc != ERROR_SUCCESS) return Failed(std::move(result), CaptureStep::kWatch, rc);

  ChildReport report;
  bool reported = false;
  DWORD exitCode = 0;
  rc = RunRegistrationChild(dllPath, &report, &reported, &exitCode);
  if (rc != ERROR_SUCCESS) return Failed(std::move(result), CaptureStep::kChild, rc);
  if (!report.dllPath.empty()) result.dllPath = report.dllPath;
  result.changedRealKey = realRegistry.Changed();
  CapturedTree* trees[] = {&result.hkcr, &result.hklm, &result.hkcu, &result.hku};
  for (int i = 0; i < kCaptureRootCount && rc == ERROR_SUCCESS; ++i)
    rc = ReadKeyTree(key.root(static_cast<CaptureRoot>(i)), trees[i]);
  otherView.RemoveAdded(result.hkcr);

  // A change beyond the redirection comes first: the real registry is no longer as it was.
  if (!result.changedRealKey.empty()) return Failed(std::move(result), CaptureStep::kRealRegistryChanged, S_OK);
  if (!reported) return Failed(std::move(result), CaptureStep::kEnded, exitCode);
  switch (report.outcome) {
    case ChildOutcome::kSetupFailed: return Failed(std::move(result), CaptureStep::kChild, report.code);
    case ChildOutcome::kLoadFailed: return Failed(std::move(result), CaptureStep::kLoad, report.code);
    case ChildOutcome::kNoEntryPoint: return Failed(std::move(result), CaptureStep::kEntryPoint, report.code);
    case ChildOutcome::kCrashed: return Failed(std::move(result), CaptureStep::kCrashed, report.code);
    case ChildOutcome::kRegistered: break;
  }
  HRESULT hr = static_cast<HRESULT>(report.code);
  if (FAILED(hr)) return Failed(std::move(result), CaptureStep::kRegistration, hr);
  if (rc != ERROR_SUCCESS) return Failed(std::move(result), CaptureStep::kReadBack, rc);
  if (!result.hku.empty()) return Failed(std::move(result), CaptureStep::kUsersWritten, S_OK);
  if (result.hkcr.empty() && result.hklm.empty() && result.hkcu.empty())
    return Failed(std::move(result), CaptureStep::kNothingRegistered, S_OK);
  return result;
}
