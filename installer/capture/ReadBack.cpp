#include "ReadBack.h"

#include <algorithm>
#include <map>

#include "../../module/Holders.h"

namespace {

// Key names are at most 255 characters; value names at most 16,383.
constexpr DWORD kMaxKeyName = 256;
constexpr DWORD kMaxValueName = 16384;

LONG ReadValues(HKEY key, std::vector<CapturedValue>* values) {
  DWORD count = 0, longestData = 0;
  LONG rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                             &longestData, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<WCHAR> name(kMaxValueName);
  for (DWORD index = 0; index < count; ++index) {
    CapturedValue value;
    value.data.resize(longestData + 2);
    DWORD nameLength = kMaxValueName, dataSize = static_cast<DWORD>(value.data.size());
    rc = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &value.type, value.data.data(), &dataSize);
    if (rc != ERROR_SUCCESS) return rc;
    value.name.assign(name.data(), nameLength);
    value.data.resize(dataSize);
    values->push_back(std::move(value));
  }
  return ERROR_SUCCESS;
}

LONG ReadBeneath(HKEY key, const std::wstring& prefix, CapturedTree* tree) {
  WCHAR name[kMaxKeyName];
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxKeyName;
    LONG rc = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    RegistryKey subkey;
    rc = RegOpenKeyExW(key, name, 0, KEY_READ, subkey.put());
    if (rc != ERROR_SUCCESS) return rc;
    CapturedKey captured;
    captured.path = prefix + std::wstring(name, length);
    rc = ReadValues(subkey.get(), &captured.values);
    if (rc != ERROR_SUCCESS) return rc;
    DWORD subkeys = 0;
    rc = RegQueryInfoKeyW(subkey.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    captured.hasSubkeys = subkeys != 0;
    std::wstring path = captured.path;
    tree->push_back(std::move(captured));
    rc = ReadBeneath(subkey.get(), path + L"\\", tree);
    if (rc != ERROR_SUCCESS) return rc;
  }
}

// The registry compares names by their upper-case forms, one path component at a time; a key comes
// before its subkeys.
bool ComesBefore(const std::wstring& a, const std::wstring& b) {
  size_t aAt = 0, bAt = 0;
  for (;;) {
    size_t aEnd = a.find(L'\\', aAt), bEnd = b.find(L'\\', bAt);
    if (aEnd == std::wstring::npos) aEnd = a.size();
    if (bEnd == std::wstring::npos) bEnd = b.size();
    int order = CompareStringOrdinal(a.c_str() + aAt, static_cast<int>(aEnd - aAt), b.c_str() + bAt,
                                     static_cast<int>(bEnd - bAt), TRUE);
    if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
    bool aLast = aEnd == a.size(), bLast = bEnd == b.size();
    if (aLast || bLast) return aLast && !bLast;
    aAt = aEnd + 1;
    bAt = bEnd + 1;
  }
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool StartsWithWithoutCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() &&
         CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// Adds `key` under `path`; a key already there (written through both HKCR and HKLM\Software\Classes)
// takes the values it lacks.
void Merge(std::map<std::wstring, size_t>* index, CapturedTree* tree, CapturedKey key, const std::wstring& path) {
  std::wstring upper = path;
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  auto found = index->find(upper);
  if (found == index->end()) {
    key.path = path;
    index->emplace(upper, tree->size());
    tree->push_back(std::move(key));
    return;
  }
  CapturedKey& there = (*tree)[found->second];
  there.hasSubkeys = there.hasSubkeys || key.hasSubkeys;
  for (CapturedValue& value : key.values) {
    bool present = std::any_of(there.values.begin(), there.values.end(), [&](const CapturedValue& other) {
      return SameName(other.name, value.name);
    });
    if (!present) there.values.push_back(std::move(value));
  }
}

}  // namespace

bool ValueText(const CapturedValue& value, std::wstring* text) {
  if (value.data.size() % 2 != 0 || value.data.size() < 2) return false;
  size_t units = value.data.size() / 2;
  const WCHAR* data = reinterpret_cast<const WCHAR*>(value.data.data());
  if (data[units - 1] != L'\0') return false;
  for (size_t i = 0; i + 1 < units; ++i) {
    if (data[i] == L'\0' || data[i] == L'\r' || data[i] == L'\n') return false;
  }
  text->assign(data, units - 1);
  return true;
}

LONG ReadKeyTree(HKEY key, CapturedTree* tree) {
  tree->clear();
  LONG rc = ReadBeneath(key, L"", tree);
  if (rc == ERROR_SUCCESS) SortAsRegistryEditor(tree);
  return rc;
}

void SortAsRegistryEditor(CapturedTree* tree) {
  std::stable_sort(tree->begin(), tree->end(),
                   [](const CapturedKey& a, const CapturedKey& b) { return ComesBefore(a.path, b.path); });
}

CapturedTree ArrangeUnderRoots(const CaptureResult& capture, ClassesScope scope) {
  const std::wstring classesRoot =
      scope == ClassesScope::kUser ? L"HKEY_CURRENT_USER\\Software\\Classes" : L"HKEY_CLASSES_ROOT";
  const std::wstring machineClasses = L"Software\\Classes";
  CapturedTree tree;
  std::map<std::wstring, size_t> index;
  for (const CapturedKey& key : capture.hkcr) Merge(&index, &tree, key, classesRoot + L"\\" + key.path);
  for (const CapturedKey& key : capture.hklm) {
    // The containers Software and Software\Classes themselves are no part of the registration.
    if (StartsWithWithoutCase(key.path, machineClasses + L"\\")) {
      Merge(&index, &tree, key, classesRoot + key.path.substr(machineClasses.size()));
    } else if (!key.values.empty() || !(SameName(key.path, L"Software") || SameName(key.path, machineClasses))) {
      Merge(&index, &tree, key, L"HKEY_LOCAL_MACHINE\\" + key.path);
    }
  }
  for (const CapturedKey& key : capture.hkcu) Merge(&index, &tree, key, L"HKEY_CURRENT_USER\\" + key.path);
  SortAsRegistryEditor(&tree);
  return tree;
}
