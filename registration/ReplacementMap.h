// The replacement values of a registry script: an ordered list of UTF-16 name/value pairs,
// looked up by an ANSI name without regard to case.
#pragma once

#include "../module/Holders.h"
#include "../platform/win32.h"

struct ReplacementEntry {
  LPWSTR name;   // task memory, owned by the entry
  LPWSTR value;  // task memory, owned by the entry
};

class ReplacementMap {
 public:
  ReplacementMap();   // count 0, capacity 10, the array already allocated
  ~ReplacementMap();  // Destroy
  ReplacementMap(const ReplacementMap&) = delete;
  ReplacementMap& operator=(const ReplacementMap&) = delete;

  // Keeps copies of both strings. E_OUTOFMEMORY leaves the map as it was.
  HRESULT Add(LPCWSTR name, LPCWSTR value);
  // The value of the first pair whose name equals `name` (lstrcmpiA), or null. Valid until Clear.
  LPCWSTR Lookup(LPCSTR name) const;
  // As Lookup, but tells a missing name (S_OK, null) from a lookup that could not be made.
  HRESULT Find(LPCSTR name, LPCWSTR* value) const;
  // Frees every pair; the array and its capacity are kept.
  HRESULT Clear();
  // Clear, then frees the array; the map answers every Add with E_OUTOFMEMORY afterwards.
  void Destroy();

  int count() const { return count_; }
  int capacity() const { return capacity_; }

 private:
  HeapArray<ReplacementEntry*> entries_;  // ordinary heap memory
  int count_ = 0;
  int capacity_ = 0;
};
