#include "TextBuilder.h"

#include <new>

#include "../module/Holders.h"
#include "../module/LastError.h"
#include "AnsiText.h"

HRESULT TextBuilder::Start(DWORD capacity) {
  if (capacity == 0) capacity = 1;
  bytes_ = static_cast<LPSTR>(CoTaskMemAlloc(capacity));
  if (!bytes_) return E_OUTOFMEMORY;
  capacity_ = capacity;
  count_ = 0;
  return S_OK;
}

HRESULT TextBuilder::Grow(DWORD size) {
  DWORD grown = capacity_;
  while (count_ + size > grown) {
    if (grown > 0x7FFFFFFF) return E_OUTOFMEMORY;
    grown *= 2;
  }
  LPSTR larger = static_cast<LPSTR>(CoTaskMemRealloc(bytes_, grown));
  if (!larger) return E_OUTOFMEMORY;
  bytes_ = larger;
  capacity_ = grown;
  return S_OK;
}

HRESULT TextBuilder::AppendText(LPCWSTR value) {
  int size = AnsiBufferBytes(value);
  HeapArray<char> converted(new (std::nothrow) char[size]);
  if (!converted) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  if (!WideCharToMultiByte(CP_ACP, 0, value, -1, converted.get(), size, nullptr, nullptr)) {
    // A value that cannot be converted is never written in part.
    hr = HResultFromLastError();
    if (SUCCEEDED(hr)) hr = E_FAIL;
  }
  for (LPCSTR p = converted.get(); SUCCEEDED(hr) && *p; p += CharacterBytes(p)) hr = AppendChar(p);
  return hr;
}

LPSTR TextBuilder::Release() {
  LPSTR text = bytes_;
  bytes_ = nullptr;
  count_ = capacity_ = 0;
  return text;
}
