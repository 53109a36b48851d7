#include "RealRegistryWatch.h"

#include <sddl.h>

#include <algorithm>

#include "CaptureKey.h"

namespace {

constexpr DWORD kChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
// HKEY_USERS, the user's hive, and Software, Varnholt and ZAVAbout above the Capture key.
constexpr int kPathKeyCount = 5;

// The string form of this process's user SID: the name of its hive beneath HKEY_USERS.
LONG UserSid(std::wstring* sid) {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return GetLastError();
  ObjectHandle token(rawToken);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size ? size : 1);
  if (!GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return GetLastError();
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) return GetLastError();
  sid->assign(text);
  LocalFree(text);
  return ERROR_SUCCESS;
}

// Names as the registry compares them: without case, ordinal.
bool NameBefore(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_LESS_THAN;
}

// The names of the subkeys of `key`, sorted.
LONG SubkeyNames(HKEY key, std::vector<std::wstring>* names) {
  names->clear();
  WCHAR name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = ARRAYSIZE(name);
    LONG rc = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;
    names->emplace_back(name, length);
  }
  std::sort(names->begin(), names->end(), NameBefore);
  return ERROR_SUCCESS;
}

bool SameName(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

LONG RealRegistryWatch::Start() {
  std::wstring sid;
  LONG rc = UserSid(&sid);
  if (rc != ERROR_SUCCESS) return rc;
  const wchar_t* const path[kPathKeyCount] = {sid.c_str(), kCaptureParents[0], kCaptureParents[1],
                                              kCaptureParents[2], kCaptureParents[3]};
  pathKeys_.resize(kPathKeyCount);
  constexpr REGSAM kAccess = KEY_NOTIFY | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
  rc = RegOpenKeyExW(HKEY_USERS, nullptr, 0, kAccess, pathKeys_[0].key.put());
  pathKeys_[0].path = L"HKEY_USERS";
  for (int level = 0; rc == ERROR_SUCCESS; ++level) {
    PathKey& key = pathKeys_[level];
    key.spared = path[level];
    rc = WatchPathKey(&key);
    if (rc != ERROR_SUCCESS || level + 1 == kPathKeyCount) break;
    PathKey& next = pathKeys_[level + 1];
    next.path = key.path + L"\\" + path[level];
    rc = RegOpenKeyExW(key.key.get(), path[level], 0, kAccess, next.key.put());
  }
  return rc;
}

LONG RealRegistryWatch::WatchPathKey(PathKey* level) {
  LONG rc = SubkeyNames(level->key.get(), &level->subkeys);
  if (rc != ERROR_SUCCESS) return rc;
  // Its own values by notification; its subkeys by name, since a key made through its full path
  // does not always notify its parent (Wine 8 does not).
  RegistryKey own;
  rc = RegOpenKeyExW(level->key.get(), nullptr, 0, KEY_NOTIFY, own.put());
  if (rc != ERROR_SUCCESS) return rc;
  rc = Watch(own.get(), level->path, false);
  if (rc != ERROR_SUCCESS) return rc;
  watched_.back().key = std::move(own);
  for (const std::wstring& name : level->subkeys) {
    if (SameName(name, level->spared)) continue;
    RegistryKey subkey;
    // A hive this user may not open is one the DLL, running as this user, cannot change either.
    if (RegOpenKeyExW(level->key.get(), name.c_str(), 0, KEY_NOTIFY, subkey.put()) != ERROR_SUCCESS) continue;
    rc = Watch(subkey.get(), level->path + L"\\" + name, true);
    if (rc != ERROR_SUCCESS) return rc;
    watched_.back().key = std::move(subkey);
  }
  return ERROR_SUCCESS;
}

LONG RealRegistryWatch::Watch(HKEY key, const std::wstring& path, bool subtree) {
  Watched watch;
  watch.changed.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!watch.changed) return GetLastError();
  LONG rc = RegNotifyChangeKeyValue(key, subtree ? TRUE : FALSE, kChanges, watch.changed.get(), TRUE);
  if (rc != ERROR_SUCCESS) return rc;
  watch.path = path;
  watched_.push_back(std::move(watch));
  return ERROR_SUCCESS;
}

std::wstring RealRegistryWatch::Changed() const {
  for (const PathKey& level : pathKeys_) {
    std::vector<std::wstring> now;
    if (SubkeyNames(level.key.get(), &now) != ERROR_SUCCESS) return level.path;
    std::vector<std::wstring> differing;
    std::set_symmetric_difference(level.subkeys.begin(), level.subkeys.end(), now.begin(), now.end(),
                                  std::back_inserter(differing), NameBefore);
    if (!differing.empty()) return level.path + L"\\" + differing.front();
  }
  for (const Watched& watch : watched_) {
    if (WaitForSingleObject(watch.changed.get(), 0) == WAIT_OBJECT_0) return watch.path;
  }
  return std::wstring();
}
