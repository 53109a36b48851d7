#include "ReplacementMap.h"

#include <new>

#include "AnsiText.h"

namespace {

LPWSTR CopyToTaskMemory(LPCWSTR text, int length) {
  LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc((static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  if (copy) lstrcpyW(copy, text);
  return copy;
}

void FreeEntry(ReplacementEntry* entry) {
  CoTaskMemFree(entry->value);
  CoTaskMemFree(entry->name);
  delete entry;
}

}  // namespace

ReplacementMap::ReplacementMap() {
  entries_ = new (std::nothrow) ReplacementEntry*[10];
  if (entries_) capacity_ = 10;
}

ReplacementMap::~ReplacementMap() { Destroy(); }

HRESULT ReplacementMap::Add(LPCWSTR name, LPCWSTR value) {
  ReplacementEntry* entry = new (std::nothrow) ReplacementEntry{nullptr, nullptr};
  if (!entry) return E_OUTOFMEMORY;
  entry->name = CopyToTaskMemory(name, lstrlenW(name));
  entry->value = CopyToTaskMemory(value, lstrlenW(value));
  if (!entry->name || !entry->value || !entries_) {
    FreeEntry(entry);
    return E_OUTOFMEMORY;
  }
  if (count_ == capacity_) {
    int grown = capacity_ * 2;
    ReplacementEntry** larger = new (std::nothrow) ReplacementEntry*[grown];
    if (!larger) {
      FreeEntry(entry);
      return E_OUTOFMEMORY;
    }
    for (int i = 0; i < count_; ++i) larger[i] = entries_[i];
    delete[] entries_;
    entries_ = larger;
    capacity_ = grown;
  }
  entries_[count_++] = entry;
  return S_OK;
}

HRESULT ReplacementMap::Find(LPCSTR name, LPCWSTR* value) const {
  *value = nullptr;
  for (int i = 0; i < count_; ++i) {
    const ReplacementEntry* entry = entries_[i];
    int size = AnsiBufferBytes(entry->name);
    char* converted = new (std::nothrow) char[size];
    if (!converted) return E_OUTOFMEMORY;
    // A name that cannot be converted matches nothing.
    bool same = WideCharToMultiByte(CP_ACP, 0, entry->name, -1, converted, size, nullptr, nullptr) > 0 &&
                lstrcmpiA(converted, name) == 0;
    delete[] converted;
    if (same) {
      *value = entry->value;
      return S_OK;
    }
  }
  return S_OK;
}

LPCWSTR ReplacementMap::Lookup(LPCSTR name) const {
  LPCWSTR value = nullptr;
  Find(name, &value);
  return value;
}

HRESULT ReplacementMap::Clear() {
  for (int i = 0; i < count_; ++i) FreeEntry(entries_[i]);
  count_ = 0;
  return S_OK;
}

void ReplacementMap::Destroy() {
  Clear();
  delete[] entries_;
  entries_ = nullptr;
  capacity_ = 0;
}
