#include "Capture.h"

#include <set>
#include <string>
#include <vector>

#include "../../module/Holders.h"
#include "ReadBack.h"

namespace {

const HKEY kRedirectedRoots[] = {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
const wchar_t* const kRootKeyNames[] = {L"HKCR", L"HKLM", L"HKCU"};
constexpr int kRootCount = 3;

// The private capture key of this process and its three root keys. Whatever path the capture
// takes, the destructor deletes the process's key and those of its parents it created that are
// empty again, so the real registry is left as it was.
class CaptureKey {
 public:
  CaptureKey() = default;
  ~CaptureKey() { Delete(); }
  CaptureKey(const CaptureKey&) = delete;
  CaptureKey& operator=(const CaptureKey&) = delete;

  // Creates HKCU\Software\Varnholt\ZAVAbout\Capture\<process id> afresh with its three root keys.
  // Returns the Win32 error code.
  LONG Create() {
    static const wchar_t* const kParents[] = {L"Varnholt", L"ZAVAbout", L"Capture"};
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &software_);
    if (rc != ERROR_SUCCESS) return rc;
    HKEY parent = software_;
    for (const wchar_t* name : kParents) {
      Level level;
      level.name = name;
      DWORD disposition = 0;
      rc = RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &level.key,
                           &disposition);
      if (rc != ERROR_SUCCESS) return rc;
      level.created = disposition == REG_CREATED_NEW_KEY;
      parents_.push_back(level);
      parent = level.key;
    }
    processKeyName_ = std::to_wstring(GetCurrentProcessId());
    // A key of this name left by an earlier process of the same id that did not end normally.
    RegDeleteTreeW(parent, processKeyName_.c_str());
    rc = RegCreateKeyExW(parent, processKeyName_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &processKey_, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    for (int i = 0; i < kRootCount; ++i) {
      rc = RegCreateKeyExW(processKey_, kRootKeyNames[i], 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &roots_[i], nullptr);
      if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
  }

  HKEY root(int i) const { return roots_[i]; }

 private:
  struct Level {
    const wchar_t* name = nullptr;
    HKEY key = nullptr;
    bool created = false;
  };

  static bool IsEmpty(HKEY key) {
    DWORD subkeys = 0, values = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
  }

  void Delete() {
    for (HKEY& root : roots_) {
      if (root) RegCloseKey(root);
      root = nullptr;
    }
    if (processKey_) RegCloseKey(processKey_);
    processKey_ = nullptr;
    if (!parents_.empty() && !processKeyName_.empty()) RegDeleteTreeW(parents_.back().key, processKeyName_.c_str());
    // Innermost first; a parent that holds anything else (another process's capture) stays.
    for (size_t i = parents_.size(); i-- > 0;) {
      Level& level = parents_[i];
      bool remove = level.created && IsEmpty(level.key);
      RegCloseKey(level.key);
      HKEY outer = i > 0 ? parents_[i - 1].key : software_;
      if (remove) RegDeleteKeyW(outer, level.name);
    }
    parents_.clear();
    if (software_) RegCloseKey(software_);
    software_ = nullptr;
  }

  HKEY software_ = nullptr;
  std::vector<Level> parents_;
  std::wstring processKeyName_;
  HKEY processKey_ = nullptr;
  HKEY roots_[kRootCount] = {};
};

// The three predefined roots of this process redirected into the capture key, until Restore or
// the end of the holder.
class RootRedirection {
 public:
  RootRedirection() = default;
  ~RootRedirection() { Restore(); }
  RootRedirection(const RootRedirection&) = delete;
  RootRedirection& operator=(const RootRedirection&) = delete;

  // Returns the Win32 error code; on failure the roots redirected so far are restored.
  LONG Redirect(const CaptureKey& key) {
    for (int i = 0; i < kRootCount; ++i) {
      LONG rc = RegOverridePredefKey(kRedirectedRoots[i], key.root(i));
      if (rc != ERROR_SUCCESS) {
        Restore();
        return rc;
      }
      redirected_ = i + 1;
    }
    return ERROR_SUCCESS;
  }

  void Restore() {
    for (int i = 0; i < redirected_; ++i) RegOverridePredefKey(kRedirectedRoots[i], nullptr);
    redirected_ = 0;
  }

 private:
  int redirected_ = 0;
};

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

std::wstring ModulePath(HMODULE module) {
  std::vector<WCHAR> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

// The DLL by its full path, with what it imports taken from the system directory only (after the
// side-by-side choices of this process), never from the folder of this program or of the DLL.
// A loader that predates LOAD_LIBRARY_SEARCH_SYSTEM32 rejects it with ERROR_INVALID_PARAMETER:
// there the DLL is loaded as regsvr32 loads it, its own folder searched first.
HMODULE LoadForRegistration(const std::wstring& dllPath) {
  std::vector<WCHAR> full(MAX_PATH);
  for (;;) {
    DWORD length = GetFullPathNameW(dllPath.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return nullptr;
    if (length < full.size()) break;
    full.resize(length);
  }
  HMODULE dll = LoadLibraryExW(full.data(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dll || GetLastError() != ERROR_INVALID_PARAMETER) return dll;
  return LoadLibraryExW(full.data(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

typedef HRESULT(STDAPICALLTYPE* DllRegisterServerFunction)();

CaptureResult Failed(CaptureResult result, CaptureStep step, HRESULT code) {
  result.failedStep = step;
  result.code = code;
  return result;
}

}  // namespace

CaptureResult CaptureRegistration(const std::wstring& dllPath) {
  CaptureResult result;
  result.dllPath = dllPath;
  // Declared in this order so that the roots are restored before the DLL is freed, and the
  // capture key is deleted last.
  CaptureKey key;
  LONG rc = key.Create();
  if (rc != ERROR_SUCCESS) return Failed(std::move(result), CaptureStep::kCaptureKey, rc);
  OtherViewInterfaces otherView;
  otherView.List();
  LibraryModule dll;
  RootRedirection redirection;
  rc = redirection.Redirect(key);
  if (rc != ERROR_SUCCESS) return Failed(std::move(result), CaptureStep::kCaptureKey, rc);

  dll.reset(LoadForRegistration(dllPath));
  if (!dll) return Failed(std::move(result), CaptureStep::kLoad, GetLastError());
  result.dllPath = ModulePath(dll.get());
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(dll.get(), "DllRegisterServer")));
  if (!registerServer) return Failed(std::move(result), CaptureStep::kEntryPoint, GetLastError());
  HRESULT hr = registerServer();
  redirection.Restore();
  CapturedTree* trees[] = {&result.hkcr, &result.hklm, &result.hkcu};
  for (int i = 0; i < kRootCount; ++i) {
    rc = ReadKeyTree(key.root(i), trees[i]);
    if (rc != ERROR_SUCCESS) break;
  }
  otherView.RemoveAdded(result.hkcr);
  if (FAILED(hr)) return Failed(std::move(result), CaptureStep::kRegistration, hr);
  if (rc != ERROR_SUCCESS) return Failed(std::move(result), CaptureStep::kReadBack, rc);
  return result;
}
