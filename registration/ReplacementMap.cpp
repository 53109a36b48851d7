#include "ReplacementMap.h"

#include <new>
#include <utility>

#include "../module/Holders.h"

#include "AnsiText.h"

namespace {

LPWSTR CopyToTaskMemory(LPCWSTR text, int length) {
  LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc((static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  if (copy) lstrcpyW(copy, text);
  return copy;
}

// One pair with its two strings, freed together.
struct EntryPolicy {
  typedef ReplacementEntry* Handle;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle entry) {
    CoTaskMemFree(entry->value);
    CoTaskMemFree(entry->name);
    delete entry;
  }
};
typedef UniqueHandle<EntryPolicy> Entry;

}  // namespace

ReplacementMap::ReplacementMap() {
  entries_.reset(new (std::nothrow) ReplacementEntry*[10]);
  if (entries_) capacity_ = 10;
}

ReplacementMap::~ReplacementMap() { Destroy(); }

HRESULT ReplacementMap::Add(LPCWSTR name, LPCWSTR value) {
  Entry entry(new (std::nothrow) ReplacementEntry{nullptr, nullptr});
  if (!entry) return E_OUTOFMEMORY;
  entry->name = CopyToTaskMemory(name, lstrlenW(name));
  entry->value = CopyToTaskMemory(value, lstrlenW(value));
  if (!entry->name || !entry->value || !entries_) return E_OUTOFMEMORY;
  if (count_ == capacity_) {
    int grown = capacity_ * 2;
    HeapArray<ReplacementEntry*> larger(new (std::nothrow) ReplacementEntry*[grown]);
    if (!larger) return E_OUTOFMEMORY;
    for (int i = 0; i < count_; ++i) larger.get()[i] = entries_.get()[i];
    entries_ = std::move(larger);
    capacity_ = grown;
  }
  entries_.get()[count_++] = entry.release();
  return S_OK;
}

HRESULT ReplacementMap::Find(LPCSTR name, LPCWSTR* value) const {
  *value = nullptr;
  for (int i = 0; i < count_; ++i) {
    const ReplacementEntry* entry = entries_.get()[i];
    int size = AnsiBufferBytes(entry->name);
    HeapArray<char> converted(new (std::nothrow) char[size]);
    if (!converted) return E_OUTOFMEMORY;
    // A name that cannot be converted matches nothing.
    bool same = WideCharToMultiByte(CP_ACP, 0, entry->name, -1, converted.get(), size, nullptr, nullptr) > 0 &&
                lstrcmpiA(converted.get(), name) == 0;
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
  for (int i = 0; i < count_; ++i) EntryPolicy::Close(entries_.get()[i]);
  count_ = 0;
  return S_OK;
}

void ReplacementMap::Destroy() {
  Clear();
  entries_.reset();
  capacity_ = 0;
}
