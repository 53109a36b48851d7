// The growing output of a script expansion: ANSI text in COM task memory, appended one whole
// character at a time.
#pragma once

#include "../platform/win32.h"

class TextBuilder {
 public:
  TextBuilder() = default;
  ~TextBuilder() { CoTaskMemFree(bytes_); }
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  // Allocates `capacity` bytes (at least one, so that an empty text still has room for its NUL).
  HRESULT Start(DWORD capacity);
  // Appends the character at p, both bytes of a double-byte character. E_OUTOFMEMORY when the
  // buffer cannot grow; the text so far is kept. Inline: it runs once for every byte of a script.
  inline HRESULT AppendChar(LPCSTR p);
  // Appends a UTF-16 text converted to the ANSI code page, without its terminator.
  HRESULT AppendText(LPCWSTR value);
  // Hands the text over: the caller frees it with CoTaskMemFree.
  LPSTR Release();

  DWORD count() const { return count_; }
  DWORD capacity() const { return capacity_; }

 private:
  // Doubles the capacity until `size` more bytes fit.
  HRESULT Grow(DWORD size);

  DWORD count_ = 0;
  DWORD capacity_ = 0;
  LPSTR bytes_ = nullptr;
};

// The bytes of the character at p, as CharNextA steps over it: the callers walk their text with
// CharNextA, so a character is copied exactly as far as the walk moves (two bytes after a lead
// byte of a double-byte code page, a whole character of UTF-8 where CharNextA steps over it
// whole). The terminator is one byte.
inline int CharacterBytes(LPCSTR p) { return *p ? static_cast<int>(CharNextA(p) - p) : 1; }

HRESULT TextBuilder::AppendChar(LPCSTR p) {
  DWORD size = static_cast<DWORD>(CharacterBytes(p));
  if (count_ + size > capacity_) {
    HRESULT hr = Grow(size);
    if (FAILED(hr)) return hr;
  }
  for (DWORD i = 0; i < size; ++i) bytes_[count_++] = p[i];
  return S_OK;
}
