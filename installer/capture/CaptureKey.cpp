#include "CaptureKey.h"

#include <cwchar>

#include "ObjectHandle.h"

const wchar_t* const kCaptureParents[] = {L"Software", L"Varnholt", L"ZAVAbout", L"Capture"};
const wchar_t* const kCaptureRootNames[kCaptureRootCount] = {L"HKCR", L"HKLM", L"HKCU", L"HKU"};

namespace {

constexpr int kCompanyLevel = 1;
constexpr int kProductLevel = 2;
constexpr int kCaptureLevel = 3;
// A value of the Capture key: set by a capture that had to create HKCU\Software\Varnholt, so that
// whichever capture ends last removes that key too when it is empty. A key someone else made stays.
const wchar_t kMadeCompanyKeyValue[] = L"MadeCompanyKey";
// A value of each capture key: the creation time of the process that made it, which tells its key
// from one that an earlier process of the same id left behind.
const wchar_t kStartedValue[] = L"Started";
// Another capture may delete the empty Capture parent between our opening it and creating our key
// in it; we then make the parent again. A few rounds outlast any number of captures ending at once.
constexpr int kCreateRounds = 16;

ULONGLONG CreationTime(HANDLE process) {
  FILETIME created = {}, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// True when the capture that made `name` beneath `capture` has ended: no process of that id runs,
// or the one that does started at another time than the capture recorded. A key without its time
// whose process runs may be one that is being made, and stays.
bool CaptureHasEnded(HKEY capture, const wchar_t* name) {
  wchar_t* end = nullptr;
  unsigned long id = std::wcstoul(name, &end, 10);
  if (!*name || *end) return false;  // no key of a capture
  if (id == GetCurrentProcessId()) return true;
  ObjectHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD exitCode = 0;
  if (GetExitCodeProcess(process.get(), &exitCode) && exitCode != STILL_ACTIVE) return true;
  ULONGLONG recorded = 0;
  DWORD size = sizeof(recorded);
  if (RegGetValueW(capture, name, kStartedValue, RRF_RT_REG_QWORD, nullptr, &recorded, &size) != ERROR_SUCCESS)
    return false;
  return recorded != CreationTime(process.get());
}

void SweepEndedCaptures(HKEY capture) {
  WCHAR name[256];
  for (DWORD index = 0;;) {
    DWORD length = ARRAYSIZE(name);
    if (RegEnumKeyExW(capture, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // After a deletion the next key has this index.
    if (!(CaptureHasEnded(capture, name) && RegDeleteTreeW(capture, name) == ERROR_SUCCESS)) ++index;
  }
}

bool IsEmpty(HKEY key) {
  DWORD subkeys = 0, values = 0;
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                          nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

}  // namespace

std::wstring CaptureKeyPath(DWORD processId) {
  std::wstring path;
  for (const wchar_t* name : kCaptureParents) path += std::wstring(name) + L"\\";
  return path + std::to_wstring(processId);
}

LONG CaptureKey::Create() {
  LONG rc = ERROR_KEY_DELETED;
  for (int round = 0; round < kCreateRounds && rc == ERROR_KEY_DELETED; ++round) rc = CreateOnce();
  return rc;
}

LONG CaptureKey::CreateOnce() {
  HKEY parent = HKEY_CURRENT_USER;
  for (int level = 0; level < kCaptureParentCount; ++level) {
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExW(parent, kCaptureParents[level], 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, parents_[level].put(), &disposition);
    if (rc != ERROR_SUCCESS) return rc;
    if (level == kCompanyLevel && disposition == REG_CREATED_NEW_KEY) madeCompanyKey_ = true;
    parent = parents_[level].get();
  }
  HKEY capture = parents_[kCaptureLevel].get();
  if (madeCompanyKey_) {
    DWORD made = 1;
    LONG rc = RegSetValueExW(capture, kMadeCompanyKeyValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&made),
                             sizeof(made));
    if (rc != ERROR_SUCCESS) return rc;
  }
  SweepEndedCaptures(capture);
  std::wstring name = std::to_wstring(GetCurrentProcessId());
  LONG rc = RegCreateKeyExW(capture, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            processKey_.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  ULONGLONG started = CreationTime(GetCurrentProcess());
  rc = RegSetValueExW(processKey_.get(), kStartedValue, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&started),
                      sizeof(started));
  if (rc != ERROR_SUCCESS) return rc;
  for (int i = 0; i < kCaptureRootCount; ++i) {
    rc = RegCreateKeyExW(processKey_.get(), kCaptureRootNames[i], 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, roots_[i].put(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

void CaptureKey::Delete() {
  for (RegistryKey& root : roots_) root.reset();
  HKEY capture = parents_[kCaptureLevel].get();
  if (processKey_) {
    processKey_.reset();
    RegDeleteTreeW(capture, std::to_wstring(GetCurrentProcessId()).c_str());
  }
  if (!capture) return;
  // RegDeleteKey refuses a key with subkeys, so a capture that has made its key in the parent
  // meanwhile keeps it; one that opened the parent and has not yet made its key finds it deleted
  // and makes it again.
  bool madeCompanyKey = madeCompanyKey_;
  DWORD made = 0, size = sizeof(made);
  if (RegQueryValueExW(capture, kMadeCompanyKeyValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&made), &size) ==
          ERROR_SUCCESS &&
      made)
    madeCompanyKey = true;
  parents_[kCaptureLevel].reset();
  if (RegDeleteKeyW(parents_[kProductLevel].get(), kCaptureParents[kCaptureLevel]) != ERROR_SUCCESS) return;
  // HKCU\Software\Varnholt\ZAVAbout holds the captures alone; Varnholt goes only when a capture made it.
  if (!IsEmpty(parents_[kProductLevel].get()) ||
      RegDeleteKeyW(parents_[kCompanyLevel].get(), kCaptureParents[kProductLevel]) != ERROR_SUCCESS)
    return;
  if (madeCompanyKey && IsEmpty(parents_[kCompanyLevel].get()))
    RegDeleteKeyW(parents_[0].get(), kCaptureParents[kCompanyLevel]);
}
